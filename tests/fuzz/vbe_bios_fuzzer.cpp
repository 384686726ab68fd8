/*
 * Passes each libFuzzer input to run_show_start_on_fuzzed_bios(); returning 0 lets the input join
 * the corpus.
 */
#include <cstddef>
#include <cstdint>

#include "support/fuzzed_video_bios.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run_show_start_on_fuzzed_bios(data, size);
    return 0;
}
