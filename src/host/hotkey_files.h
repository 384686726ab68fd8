#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/core/host_error.h"
#include "host/image/picture.h"
#include "host/outputs/scan_out_output.h"
#include "host/playback/watching.h"

// The watcher's files natively: the scan-out shown saved as trails-NNNNN.png, or recorded from
// it to trails-NNNNN.mp4, in the capture folder (the current one unless named). A file that cannot
// be made is said, and the show goes on: the watcher asked for it, not the command line.
struct HotkeyFileSettings {
    Ratio aspect{4, 3};
    std::optional<PixelSize> picture_size; // of the screenshots
    bool square_pixels = false;
    bool crt = false;      // of the recordings
    std::string directory; // where they go; empty: the current folder
};

class HotkeyFiles final : public WatchingFiles {
  public:
    explicit HotkeyFiles(HotkeyFileSettings settings) : settings_(std::move(settings)) {}
    ~HotkeyFiles() override;

    void save_screenshot(int64_t index, const Picture& picture) override;
    void toggle_recording(int64_t index, const Picture& picture) override;
    void take(const ScanOut& picture) override;
    // The run keeps its files: completes a recording still going and gives it its name. One
    // that fails is said; it fails no more than itself.
    void finish() override;
    bool recording() const override { return recording_ != nullptr; }
    std::string take_note() override { return std::exchange(note_, {}); }

  private:
    static void say_failure(const HostError& failure, const char* outcome);

    HotkeyFileSettings settings_;
    std::unique_ptr<ScanOutOutput> recording_;
    std::string recording_path_;
    std::string note_; // what the last picture saved was named
};
