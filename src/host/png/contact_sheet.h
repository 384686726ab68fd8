#pragma once
#include <string>
#include <vector>

#include "host/image/picture.h"
#include "host/outputs/output_file.h"
#include "host/outputs/scan_out_output.h"
#include "host/png/new_folders.h"

// One PNG that shows the whole show at a glance: a thumbnail of the first scan-out of every
// second, labelled with its time and its scan-out number (for --screenshot). A run longer than
// a show (a looping one) keeps as many as a show has: each time there would be more, every
// other one goes and the thumbnails come half as often, so the sheet still spans the run.
class ContactSheet final : public ScanOutOutput {
  public:
    ContactSheet(const std::string& path, Ratio aspect, NewFolders& folders);
    void take(const ScanOut& picture) override;
    std::string missing(int64_t scan_outs) const override;
    void finish() override;
    void stage(AllOrNone& all) override { file_.stage(all); }

    // The sheet of the thumbnails taken so far.
    Picture compose() const;

  private:
    struct Thumbnail {
        int64_t scan_out;
        Picture picture;
    };

    PixelSize thumbnail_size_;
    OutputFile file_;
    std::vector<Thumbnail> thumbnails_;
    int64_t scan_outs_ = 0;
    int64_t interval_; // scan-outs from one thumbnail to the next
};
