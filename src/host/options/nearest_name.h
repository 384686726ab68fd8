#pragma once
#include <string>
#include <vector>

// The one of `names` that `word` was most likely meant to be: one that it begins (when only
// one does), or the nearest by edits of a character (an insertion, a deletion, a change or two
// neighbours swapped), when that is near enough to be a slip; empty when none is.
std::string nearest_name(const std::string& word, const std::vector<std::string>& names);
