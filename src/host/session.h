#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/console/progress_bar.h"
#include "host/console/status_line.h"
#include "host/image/picture.h"
#include "host/options/options.h"
#include "host/outputs/scan_out_output.h"
#include "host/playback/show_passes.h"
#include "host/playback/view.h"
#include "host/png/new_folders.h"
#include "platform/clock.h"
#include "platform/machine.h"

class HotkeyFiles;
class RealClock;
class Watching;

// The host's side of one run: the view (window, terminal or none) and what the watcher's keys
// do there, the files the run writes, the progress line, and the handling of interrupts.
// Everything is opened before the show, so that a missing display or an unwritable path is
// reported before anything runs. A looping run plays the show on one machine after another:
// the files go on across them.
class Session : public PassHost {
  public:
    explicit Session(const Options& options);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the files and the view; throws HostError when one cannot be opened (what was
    // opened by then goes with the session, leaving nothing behind).
    void open();
    // The clock the next machine must run on for this view.
    std::unique_ptr<Clock> clock_for_pass() override;
    void attach(Machine& machine) override;
    // A scan-out, numbered across the run's machines.
    void take(const ScanOut& picture) override;
    // Paused at the show's end: the last picture stays until the watcher goes on.
    void hold_at_end() override;
    void detach(Machine& machine) override;

    // The show ended with `show_status`: closes the view and, when the show ran as it should,
    // completes every file and gives them their names, all or none. Returns the program's exit
    // status; throws HostError when an output cannot be made (73: a scan-out the show did not
    // reach) or completed (74). A show that failed leaves every file as it was, as does a
    // session that goes without `finish` (a HostError on the way).
    int finish(int show_status);

  private:
    void open_outputs();
    void open_view();
    void poll(Machine& machine);
    void idle();
    void close_view();
    void tell_how_to_stop_at_once();

    Options options_;
    Ratio aspect_;
    NewFolders folders_; // before the outputs, so that it goes after them
    std::vector<std::unique_ptr<ScanOutOutput>> outputs_;
    std::unique_ptr<View> view_; // none when headless
    std::unique_ptr<ProgressBar> progress_;
    StatusLine notice_;
    std::unique_ptr<HotkeyFiles> hotkey_files_;
    std::unique_ptr<Watching> watching_; // with a view
    Machine* machine_ = nullptr;
    int64_t scan_outs_ = 0;           // the run's, across its machines
    RealClock* real_clock_ = nullptr; // the machine's, when it runs on the wall clock
    bool interrupt_struck_ = false;
    bool told_how_to_stop_ = false;
    int64_t last_event_poll_ns_ = 0;
};
