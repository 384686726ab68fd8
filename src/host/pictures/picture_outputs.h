#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "host/picture.h"
#include "host/scan_out_output.h"

// --screenshot: chosen scan-outs as PNG files. Every file is created with the output, before
// the show, so that a path that cannot be written is reported at once (HostError, 73).
class Screenshots final : public ScanOutOutput {
  public:
    Screenshots(std::vector<Screenshot> wanted, std::optional<PixelSize> size, Ratio aspect);
    void take(const ScanOut& picture) override;
    void finish() override;

  private:
    struct Pending {
        Screenshot wanted;
        std::unique_ptr<OutputFile> file;
    };
    std::vector<Pending> pending_;
    std::optional<PixelSize> size_;
    Ratio aspect_;
    int64_t scan_outs_ = 0;
};

// --png-dir: every scan-out as DIR/NNNNN.png. The directory is made, or checked to be
// writable, with the output (HostError, 73).
class PngDirectory final : public ScanOutOutput {
  public:
    PngDirectory(std::string directory, std::optional<PixelSize> size, Ratio aspect);
    void take(const ScanOut& picture) override;
    void finish() override {}

  private:
    std::string directory_;
    std::optional<PixelSize> size_;
    Ratio aspect_;
};

// The picture at the size asked for (nearest neighbour), or as the card made it, and the
// shape of its pixels when it fills the display aspect.
Picture picture_at_size(const ScanOut& picture, std::optional<PixelSize> size);
