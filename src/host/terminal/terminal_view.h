#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/core/thread_failure.h"
#include "host/image/picture.h"
#include "host/input/hotkeys.h"
#include "host/playback/view.h"
#include "host/terminal/terminal_picture.h"
#include "platform/video_card.h"

// The show in the terminal, in real time, in the colours it takes (24-bit, or the 256-colour
// palette). The show's thread only hands each scan-out over; a
// thread of the view turns the newest one into characters and writes them as fast as the
// terminal takes them. A slow terminal therefore loses frames, never slows the show.
class TerminalView final : public View {
  public:
    ~TerminalView() override;
    // Throws HostError (69) when standard output is not a terminal.
    static std::unique_ptr<TerminalView> open(Ratio aspect);

    // Throws what the writer's thread threw since the last call, that thread stopped.
    void show(const ScanOut& picture) override;
    // Keys typed since the last call, Ctrl+P and '.' as hotkeys (pause and step); a change of
    // the terminal's size is taken up. Throws as `show` does.
    void take_events(std::vector<ViewEvent>& events) override;
    // None for the key list, which would be too small to read in character cells.
    std::span<const Hotkey> hotkeys() const override { return {}; }
    void mode_changed(bool graphics) override;
    // Playback's status and the timeline, as text on the bottom row.
    bool shows_status() const override { return true; }
    void show_status(const PlaybackStatus& status) override;
    // The card went back to text mode: the terminal's own screen returns, so that what the
    // program writes now stays to be read.
    void leave_picture();
    // A graphics mode again (the next pass of a looping run): pictures are shown again.
    void return_to_picture();

  private:
    TerminalView() = default;
    void start_writer();
    void stop_writer();
    void suspend();
    void write_frames();
    void rethrow_writer_failure();
    bool write_out(const std::string& bytes);
    CellLayout current_layout();

    Ratio aspect_;
    TerminalColours colours_ = TerminalColours::direct;
    std::thread writer_;
    ThreadFailure writer_failure_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_: the newest picture not yet taken by the writer.
    std::vector<uint32_t> newest_;
    int newest_width_ = 0;
    int newest_height_ = 0;
    CellLayout newest_layout_;
    PixelSize newest_screen_; // in cells
    PlaybackStatus newest_status_;
    bool fresh_ = false;
    bool status_fresh_ = false;
    bool stopping_ = false;

    CellLayout layout_;
    PixelSize screen_; // the terminal's columns and rows
    bool layout_known_ = false;
    bool showing_ = false;
    bool input_closed_ = false;
    bool keys_from_terminal_ = false;
};
