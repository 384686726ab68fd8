#include "host/run.h"

int main(int argc, char** argv) {
    return run_trails(argc, argv);
}
