#pragma once
#include <cstdint>
#include <vector>

#include "host/image/picture.h"
#include "platform/video_card.h"

// The pictures of the latest scan-outs, by number, so that a seek back to one of them is shown
// at once, while the machine is played again to it: every play gives the same picture. They
// are given out by reference: the picture on the screen is one of them, not a copy.
class RecentPictures {
  public:
    explicit RecentPictures(int capacity); // at least one

    int capacity() const { return static_cast<int>(slots_.size()); }
    // Copies the scan-out over the one `capacity()` scan-outs before it and returns the copy.
    // `held`, a picture given out before, stays as it is: when its buffer comes round, it
    // moves aside (no copy) and `held` follows it.
    const Picture* keep(const ScanOut& picture, const Picture*& held);
    // Scan-out `index`'s picture, or null when it is not kept.
    const Picture* find(int64_t index) const;

  private:
    struct Slot {
        int64_t index = -1;
        Picture picture;
    };
    std::vector<Slot> slots_; // scan-out i in slot i % capacity
    Picture aside_;           // a held picture whose slot was written again
};
