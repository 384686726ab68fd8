// A step back at the show's end, as the watcher meets it: paused at the last scan-out, one key,
// then the time until the view is shown the scan-out before, and until the fresh machine that
// plays to it stands there (the next key acts from there). Without kept pictures the two are
// one: the picture waits for the replay.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "host/core/show_length.h"
#include "host/input/keys.h"
#include "host/playback/show_passes.h"
#include "host/playback/watching.h"

namespace {
using Moment = std::chrono::steady_clock::time_point;

class BenchView final : public View {
  public:
    void show(const ScanOut& picture) override {
        if (picture.index == SHOW_SCAN_OUTS - 2 && !shown_at) {
            shown_at = std::chrono::steady_clock::now();
        }
    }
    void take_events(std::vector<ViewEvent>& events) override {
        events.insert(events.end(), waiting.begin(), waiting.end());
        waiting.clear();
    }
    std::span<const Hotkey> hotkeys() const override { return {}; }

    std::vector<ViewEvent> waiting;
    std::optional<Moment> shown_at;
};

// Paused at the end, it asks for a step back; paused again where that went, a key ends the show.
class StepBackHost final : public PassHost {
  public:
    explicit StepBackHost(int kept_pictures)
        : watching_(
              settings(kept_pictures), std::make_unique<VirtualClock>(), [this] { idle(); }, view_,
              nullptr) {}

    std::unique_ptr<Clock> clock_for_pass() override { return watching_.clock_for_pass(); }
    void attach(Machine& machine) override { keyboard_ = &machine.keyboard(); }
    void take(const ScanOut& picture) override { watching_.take(picture); }
    void hold_at_end() override { watching_.hold_at_end(); }
    void detach(Machine& /*machine*/) override { keyboard_ = nullptr; }

    Moment asked_at{};
    Moment replayed_at{};
    BenchView& view() { return view_; }

  private:
    static PlaybackSettings settings(int kept_pictures) {
        PlaybackSettings playback;
        playback.seek = SHOW_SCAN_OUTS - 1;
        playback.start_paused = true;
        playback.last_scan_out = SHOW_SCAN_OUTS - 1;
        playback.kept_pictures = kept_pictures;
        return playback;
    }

    void idle() {
        if (!asked_) {
            asked_ = true;
            view_.waiting.push_back({ViewEvent::Kind::hotkey, 0, Hotkey::step_back});
            asked_at = std::chrono::steady_clock::now();
        } else {
            replayed_at = std::chrono::steady_clock::now();
            view_.waiting.push_back({ViewEvent::Kind::key, BIOS_KEY_ESCAPE});
        }
        watching_.take_events(keyboard_);
    }

    BenchView view_;
    Watching watching_;
    Keyboard* keyboard_ = nullptr;
    bool asked_ = false;
};

double seconds_between(Moment from, Moment to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_step_back_at_the_end(benchmark::State& state) {
    double replayed = 0;
    for (auto _ : state) {
        StepBackHost host(static_cast<int>(state.range(0)));
        play_show_passes({}, host);
        if (!host.view().shown_at) {
            state.SkipWithError("the scan-out before the end was never shown");
            return;
        }
        state.SetIterationTime(seconds_between(host.asked_at, *host.view().shown_at));
        replayed += seconds_between(host.asked_at, host.replayed_at);
    }
    state.counters["replayed_ms"] =
        benchmark::Counter(replayed * 1000, benchmark::Counter::kAvgIterations);
}
// The argument: the pictures kept (72, the watcher's default; 0, none).
BENCHMARK(BM_step_back_at_the_end)
    ->Arg(72)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
} // namespace
