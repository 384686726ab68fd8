#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/outputs/output_file.h"
#include "host/outputs/scan_out_output.h"

// --timing-log: when each scan-out reached the host, on the monotonic clock. The times are
// kept in memory and written at the end, so that measuring costs the run no I/O.
class TimingLog final : public ScanOutOutput {
  public:
    explicit TimingLog(const std::string& path);
    void take(const ScanOut& picture) override;
    std::string missing(int64_t) const override { return {}; }
    void finish() override;
    void stage(AllOrNone& all) override { file_.stage(all); }

  private:
    OutputFile file_;
    std::vector<std::pair<int64_t, int64_t>> times_;
};
