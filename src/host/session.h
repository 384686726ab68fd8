#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frame_hash_log.h"
#include "host/host_error.h"
#include "host/options.h"
#include "host/picture.h"
#include "host/progress_bar.h"
#include "host/scan_out_output.h"
#include "platform/clock.h"
#include "platform/machine.h"

class SdlWindow;
class TerminalView;

// The host's side of one run: the view (window, terminal or none), the files the run writes,
// the progress line, and the handling of interrupts. Everything is opened before the show, so
// that a missing display or an unwritable path is reported before anything runs.
class Session {
  public:
    explicit Session(const Options& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Nullopt when everything is open; otherwise the exit status, its line already written.
    std::optional<int> open();
    // The clock the machine must run on for this view.
    std::unique_ptr<Clock> make_clock();
    void attach(Machine& machine);

    // The show ended with `show_status`: closes the view, completes every file. Returns the
    // program's exit status.
    int finish(int show_status);
    // The run stopped before its end: nothing is left half-written. Returns the exit status.
    int abort(const HostError& abort);
    int fail(int status, const std::string& message);

  private:
    std::optional<int> open_outputs();
    std::optional<int> open_view();
    void take(const ScanOut& picture);
    void poll(Machine& machine);
    void close_view();

    Options options_;
    Ratio aspect_;
    std::vector<std::unique_ptr<ScanOutOutput>> outputs_;
    std::unique_ptr<FrameHashLog> hashes_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<TerminalView> terminal_;
    std::unique_ptr<ProgressBar> progress_;
    bool interrupt_struck_ = false;
    int64_t last_event_poll_ns_ = 0;
};
