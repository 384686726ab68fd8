#pragma once

// The whole program: options, the emulated PC, the front ends, the show. Returns the exit status.
int run_trails(int argc, char** argv);
