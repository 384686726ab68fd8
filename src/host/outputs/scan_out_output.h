#pragma once
#include <string>

#include "host/core/host_error.h"
#include "host/core/scan_out_range.h"
#include "host/outputs/all_or_none.h"
#include "platform/video_card.h"

// A file, or a set of files, that a run makes from its scan-outs. A write that fails throws
// HostError (status 74); an output destroyed before `commit` leaves nothing behind, and what
// was there under its names stays as it was.
class ScanOutOutput {
  public:
    virtual ~ScanOutOutput() = default;
    virtual void take(const ScanOut& picture) = 0;
    // Why the output cannot be made from the `scan_outs` the show made (a scan-out it did not
    // reach), in a line for the user; empty when it can.
    virtual std::string missing(int64_t scan_outs) const = 0;
    // The show is over: completes what was written, still under temporary names. An output
    // that got nothing to make leaves nothing.
    virtual void finish() = 0;
    // The run keeps its outputs: every file is handed to `all`, which gives them their names
    // together with the run's other outputs, all or none.
    virtual void stage(AllOrNone& all) = 0;
    // This output alone keeps its files: all of them or none (HostError as AllOrNone::commit).
    void commit();
};

// Which scan-outs a recording takes: those of a range, every `step`-th from its first.
struct ScanOutSelection {
    ScanOutRange range;
    int64_t step = 1;

    bool wants(int64_t index) const {
        return index >= range.first && index <= range.last && (index - range.first) % step == 0;
    }
    bool over(int64_t index) const { return index > range.last; }
};

// Why a recording of `selection` got no frame from the `scan_outs` a show made.
std::string missing_range(const std::string& path, const ScanOutSelection& selection,
                          int64_t scan_outs);
