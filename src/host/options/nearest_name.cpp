/*
 * Guesses the name a mistyped word stood for, first as an unfinished beginning and then by edit
 * distance. The distance comes from a table filled row by row, with neighbour swaps counted as one
 * edit.
 */
#include "host/options/nearest_name.h"

#include <algorithm>

namespace {
// Edits from `a` to `b`, counting a swap of neighbours as one.
size_t edits_between(const std::string& a, const std::string& b) {
    // d[i][j] holds the edits from the first i characters of a to the first j of b; the first row
    // and column are pure insertions and deletions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // A swap builds on the entry two back on both sides, so "laod" is one edit from "load"
            // and not two.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}
} // namespace

std::string nearest_name(const std::string& word, const std::vector<std::string>& names) {
    constexpr size_t SHORTEST_START = 3;
    std::vector<std::string> begun;
    for (const std::string& name : names) {
        if (word.size() >= SHORTEST_START && name.size() > word.size() &&
            name.compare(0, word.size(), word) == 0) {
            begun.push_back(name);
        }
    }
    // Several names with this beginning settle nothing, so the choice falls to the edit count.
    if (begun.size() == 1) {
        return begun.front();
    }
    // Two slips in a long name, one in a short one: more is another word.
    const size_t most = word.size() >= 6 ? 2 : 1;
    std::string nearest;
    // Starting one above the limit leaves the result empty when no name is near enough. On a tie
    // the earlier name stays.
    size_t fewest = most + 1;
    for (const std::string& name : names) {
        const size_t edits = edits_between(word, name);
        if (edits < fewest) {
            fewest = edits;
            nearest = name;
        }
    }
    return nearest;
}
