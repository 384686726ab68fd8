#pragma once
#include <string>

// "-" among the outputs' names: standard output, as most tools take it.
bool names_standard_output(const std::string& path);
// An output's name as messages give it: "standard output" for "-".
std::string shown_name(const std::string& path);

// A descriptor of standard output as the run found it, for the output that goes there (each
// call gives one of its own, to be closed). From the first call on, what else the process
// writes to standard output (the show's own words) goes to standard error, so that nothing
// mixes into the output. Throws HostError (73) when there is no standard output.
int take_standard_output();
