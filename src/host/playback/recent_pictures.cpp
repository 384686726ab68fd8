#include "host/playback/recent_pictures.h"

#include <algorithm>
#include <utility>

RecentPictures::RecentPictures(int capacity) : slots_(static_cast<size_t>(std::max(capacity, 0))) {}

void RecentPictures::keep(const ScanOut& picture) {
    if (slots_.empty() || picture.index < 0) {
        return;
    }
    Slot& slot = slots_[static_cast<size_t>(picture.index % capacity())];
    copy_picture(picture, slot.picture);
    slot.index = picture.index;
}

void RecentPictures::keep_swapped(int64_t index, Picture& picture) {
    if (slots_.empty() || index < 0) {
        return;
    }
    Slot& slot = slots_[static_cast<size_t>(index % capacity())];
    slot.picture.pixels.swap(picture.pixels);
    std::swap(slot.picture.width, picture.width);
    std::swap(slot.picture.height, picture.height);
    slot.index = index;
}

const Picture* RecentPictures::find(int64_t index) const {
    if (slots_.empty() || index < 0) {
        return nullptr;
    }
    const Slot& slot = slots_[static_cast<size_t>(index % capacity())];
    return slot.index == index ? &slot.picture : nullptr;
}
