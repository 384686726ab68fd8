#pragma once
#include "host/options/options.h"

namespace CLI {
class App;
class Option;
} // namespace CLI

// The options of how the show is seen and of the files a run writes, each in its own group of
// --help. `headless` is the option they may conflict with.
void add_view_options(CLI::App& app, ViewOptions& view, CLI::Option* headless);
void add_output_options(CLI::App& app, OutputOptions& outputs);

// Checks that need every option at once; returns the complaint, or empty.
std::string check_option_combination(const Options& options);
