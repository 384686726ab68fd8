/*
 * Commits one output by itself through an AllOrNone of its own, and words the message for a range
 * that got no scan-out.
 */
#include "host/outputs/scan_out_output.h"

void ScanOutOutput::commit() {
    AllOrNone all;
    stage(all);
    all.commit();
}

std::string missing_range(const std::string& path, const ScanOutSelection& selection,
                          int64_t scan_outs) {
    const ScanOutRange& range = selection.range;
    // An open end stays blank: first 100 gives "100:", with last 200 "100:200".
    const std::string asked =
        std::to_string(range.first) + ":" +
        (range.last == ScanOutRange{}.last ? std::string() : std::to_string(range.last));
    return path + " not written: the show made " + std::to_string(scan_outs) +
           " scan-outs, none in the range " + asked;
}
