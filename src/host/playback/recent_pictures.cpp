/*
 * Keeps pictures in a ring of slots, reusing their buffers as scan-outs come round.
 */
#include "host/playback/recent_pictures.h"

#include <algorithm>

RecentPictures::RecentPictures(int capacity) : slots_(static_cast<size_t>(std::max(capacity, 1))) {}

const Picture* RecentPictures::keep(const ScanOut& picture, const Picture*& held) {
    Slot& slot = slots_[static_cast<size_t>(picture.index % capacity())];
    if (held == &slot.picture) {
        aside_.width = slot.picture.width;
        aside_.height = slot.picture.height;
        aside_.pixels.swap(slot.picture.pixels);
        held = &aside_;
    }
    copy_picture(picture, slot.picture);
    slot.index = picture.index;
    return &slot.picture;
}

const Picture* RecentPictures::find(int64_t index) const {
    // An empty slot has index -1, and a negative remainder would make a huge subscript, so
    // negative numbers are turned away first.
    if (index < 0) {
        return nullptr;
    }
    const Slot& slot = slots_[static_cast<size_t>(index % capacity())];
    return slot.index == index ? &slot.picture : nullptr;
}
