#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/image/picture.h"
#include "host/outputs/output_file.h"
#include "host/outputs/scan_out_output.h"
#include "host/outputs/screenshot.h"
#include "host/png/new_folders.h"

// --screenshot: chosen scan-outs as PNG files. Every file is created with the output, before
// the show, so that a path that cannot be written is reported at once (HostError, 73); a
// folder it goes in that is not there is made, as --png-dir makes its own.
class Screenshots final : public ScanOutOutput {
  public:
    Screenshots(std::vector<Screenshot> wanted, std::optional<PixelSize> size, Ratio aspect,
                NewFolders& folders);
    void take(const ScanOut& picture) override;
    std::string missing(int64_t scan_outs) const override;
    void finish() override;
    void stage(AllOrNone& all) override;

  private:
    struct Pending {
        Screenshot wanted;
        std::unique_ptr<OutputFile> file;
        bool taken = false;
    };
    std::vector<Pending> pending_;
    std::optional<PixelSize> size_;
    Ratio aspect_;
};

// --png-dir: every scan-out as DIR/NNNNN.png. DIR is made when it is not there; when it is,
// the pictures of this run replace those of an earlier one once the run keeps its outputs, and
// the user is told. Only what a run writes goes: regular files under the exact names of the
// scan-outs of one whole show (or of this run, when it made more), never a link nor a file
// named otherwise. Until then the pictures wait in a work folder inside DIR.
class PngDirectory final : public ScanOutOutput {
  public:
    // Throws HostError (73) when DIR or its work folder cannot be made, or when a picture's
    // name there is taken by something that cannot be replaced (a folder, another user's file
    // in a sticky DIR).
    PngDirectory(std::string directory, std::optional<PixelSize> size, Ratio aspect,
                 NewFolders& folders);
    ~PngDirectory() override { work_.remove(); } // the work folder, with what is in it
    void take(const ScanOut& picture) override;
    std::string missing(int64_t) const override { return {}; }
    void finish() override {}
    void stage(AllOrNone& all) override;

  private:
    std::string directory_;
    Stray work_; // the work folder, taken away with what is in it
    std::optional<PixelSize> size_;
    Ratio aspect_;
    std::vector<std::string> names_; // of the pictures in the work folder
};

// Whether `name` is one of the names --png-dir gives its pictures: NNNNN.png (five digits or
// more).
bool is_picture_name(const std::string& name);
// The name --png-dir gives scan-out `index`, and whether `name` is exactly that of a scan-out
// before `count`.
std::string picture_name(int64_t index);
bool is_picture_before(const std::string& name, int64_t count);

// The picture at the size asked for (nearest neighbour), or as the card made it, and the
// shape of its pixels when it fills the display aspect.
Picture picture_at_size(const ScanOut& picture, std::optional<PixelSize> size);

// One scan-out as a PNG, as --screenshot writes it; throws HostError (73, 74).
void write_screenshot(OutputFile& file, const ScanOut& picture, std::optional<PixelSize> size,
                      Ratio aspect);
void save_screenshot(const std::string& path, const ScanOut& picture, std::optional<PixelSize> size,
                     Ratio aspect);
