// A seek back in the pass loop: the pass with the scan-out plays again on a fresh machine, its
// scan-outs numbered as before and each the picture it was the first time, the passes after it
// coming again as they came.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "host/core/show_length.h"
#include "host/hashing/frame_hash.h"
#include "host/playback/show_passes.h"

namespace {
// Throws ReplayFrom once, at `at`, back to `to`, and notes every scan-out's hash.
class ReplayingHost final : public PassHost {
  public:
    ReplayingHost(int64_t at, int64_t to) : at_(at), to_(to) {}
    std::unique_ptr<Clock> clock_for_pass() override { return std::make_unique<VirtualClock>(); }
    void attach(Machine& /*machine*/) override {}
    void take(const ScanOut& picture) override {
        indices.push_back(picture.index);
        const uint64_t hash = frame_hash(picture);
        if (const auto first = first_hash.find(picture.index); first != first_hash.end()) {
            mismatches += first->second != hash;
        } else {
            first_hash[picture.index] = hash;
        }
        if (!replayed_ && picture.index == at_) {
            replayed_ = true;
            throw ReplayFrom{to_};
        }
    }

    std::vector<int64_t> indices;
    std::map<int64_t, uint64_t> first_hash;
    int mismatches = 0;

  private:
    int64_t at_;
    int64_t to_;
    bool replayed_ = false;
};

TEST(Replay, PlaysThePassWithTheScanOutAgainWithTheSamePictures) {
    struct ReplayCase {
        const char* name;
        int64_t at;
        int64_t to;
        int64_t replayed_from; // the first scan-out of the pass played again
    };
    const ReplayCase cases[] = {
        {"WithinAPass", SHOW_SCAN_OUTS + 500, SHOW_SCAN_OUTS + 20, SHOW_SCAN_OUTS},
        {"IntoTheFirstPass", SHOW_SCAN_OUTS + 10, 2700, 0},
    };
    for (const ReplayCase& test : cases) {
        ShowPlan plan;
        plan.passes = 2;
        ReplayingHost host(test.at, test.to);
        EXPECT_EQ(play_show_passes(plan, host), 0) << test.name;
        // Up to the throw, then again from the replayed pass's start to the run's end.
        std::vector<int64_t> expected;
        for (int64_t i = 0; i <= test.at; ++i) {
            expected.push_back(i);
        }
        for (int64_t i = test.replayed_from; i < 2 * SHOW_SCAN_OUTS; ++i) {
            expected.push_back(i);
        }
        EXPECT_EQ(host.indices, expected) << test.name;
        EXPECT_EQ(host.mismatches, 0) << test.name;
    }
}
} // namespace
