#pragma once
#include <cstdint>
#include <vector>

#include "host/image/picture.h"
#include "platform/video_card.h"

// The pictures of the latest scan-outs, by number, so that a seek back to one of them is shown
// at once, while the machine is played again to it: every play gives the same picture.
class RecentPictures {
  public:
    explicit RecentPictures(int capacity);

    int capacity() const { return static_cast<int>(slots_.size()); }
    void keep(const ScanOut& picture);
    // Keeps `picture` as scan-out `index` by swapping storage with its slot: `picture` is left
    // holding the slot's former pixels, to be overwritten.
    void keep_swapped(int64_t index, Picture& picture);
    // Scan-out `index`'s picture, or null when it is not kept.
    const Picture* find(int64_t index) const;

  private:
    struct Slot {
        int64_t index = -1;
        Picture picture;
    };
    std::vector<Slot> slots_; // scan-out i in slot i % capacity
};
