#pragma once
#include "host/host_error.h"
#include "host/options.h"
#include "platform/video_card.h"

// A file, or a set of files, that a run makes from its scan-outs. A write that fails throws
// HostError (status 74); an output destroyed before `finish` leaves nothing behind.
class ScanOutOutput {
  public:
    virtual ~ScanOutOutput() = default;
    virtual void take(const ScanOut& picture) = 0;
    // The show is over: completes what was written.
    virtual void finish() = 0;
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
