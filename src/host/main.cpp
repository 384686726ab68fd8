/*
 * Hands the command line to run_trails and returns its result as the exit status.
 */
#include "host/run.h"
#include "host/window/leak_suppressions.h"

int main(int argc, char** argv) {
    return run_trails(argc, argv);
}
