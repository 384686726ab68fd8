#include "host/frame_hash_log.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Frames in the ring per worker: one being hashed, the others waiting or hashed and not yet
// written out.
constexpr int FRAMES_PER_WORKER = 3;
// A sleeping worker is woken once this many frames wait for one: a worker that finishes a hash
// then mostly finds the next frame waiting, and the show's thread rarely has to wake one, which
// costs it more than copying a picture.
constexpr int64_t FRAMES_TO_WAKE_A_WORKER = 3;

// The copy is read once, by a worker on another processor: stores that bypass the caches write
// it without first fetching the lines a worker last read, and leave the show's own data in this
// processor's caches.
void copy_picture(uint32_t* to, const uint32_t* from, size_t words) {
#if defined(__SSE2__)
    if (reinterpret_cast<uintptr_t>(to) % 16 == 0 && words % 4 == 0) {
        auto* target = reinterpret_cast<__m128i*>(to);
        const auto* source = reinterpret_cast<const __m128i*>(from);
        for (size_t i = 0; i < words / 4; ++i) {
            _mm_stream_si128(target + i, _mm_loadu_si128(source + i));
        }
        _mm_sfence();
        return;
    }
#endif
    std::memcpy(to, from, words * sizeof(uint32_t));
}
} // namespace

FrameHashLog::FrameHashLog(const std::string& path, int workers)
    : file_(path), ring_(static_cast<size_t>(FRAMES_PER_WORKER * std::max(1, workers))) {
    for (int i = 0; i < std::max(1, workers); ++i) {
        workers_.emplace_back([this] { hash_frames(); });
    }
}

FrameHashLog::~FrameHashLog() {
    stop_workers();
}

int FrameHashLog::default_workers() {
    const auto processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors - 1, 1, 8);
}

void FrameHashLog::record(const ScanOut& picture) {
    std::unique_lock lock(mutex_);
    std::string lines = take_hashed_lines();
    const auto size = static_cast<int64_t>(ring_.size());
    while (recorded_ - written_ == size) {
        waiting_frame_.notify_all();
        hashed_frame_.wait(lock,
                           [&] { return ring_[static_cast<size_t>(written_ % size)].hashed; });
        lines += take_hashed_lines();
    }
    // The frame is this thread's until it is counted as recorded: no worker looks at it.
    Frame& frame = ring_[static_cast<size_t>(recorded_ % size)];
    lock.unlock();
    if (!lines.empty()) {
        file_.write(lines.data(), lines.size());
    }
    const size_t words = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    frame.index = picture.index;
    frame.width = picture.width;
    frame.height = picture.height;
    frame.pixels.resize(words);
    copy_picture(frame.pixels.data(), picture.pixels, words);
    lock.lock();
    ++recorded_;
    const bool wake = recorded_ - taken_ >= FRAMES_TO_WAKE_A_WORKER;
    lock.unlock();
    if (wake) {
        waiting_frame_.notify_one();
    }
}

void FrameHashLog::finish() {
    waiting_frame_.notify_all();
    {
        std::unique_lock lock(mutex_);
        const auto size = static_cast<int64_t>(ring_.size());
        while (written_ < recorded_) {
            hashed_frame_.wait(lock,
                               [&] { return ring_[static_cast<size_t>(written_ % size)].hashed; });
            const std::string lines = take_hashed_lines();
            lock.unlock();
            file_.write(lines.data(), lines.size());
            lock.lock();
        }
    }
    stop_workers();
    file_.finish();
}

std::string FrameHashLog::take_hashed_lines() {
    std::string lines;
    const auto size = static_cast<int64_t>(ring_.size());
    while (written_ < recorded_) {
        Frame& frame = ring_[static_cast<size_t>(written_ % size)];
        if (!frame.hashed) {
            break;
        }
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%" PRId64 " %016" PRIx64 "\n",
                                         frame.index, frame.hash);
        lines.append(line, static_cast<size_t>(length));
        frame.hashed = false;
        ++written_;
    }
    return lines;
}

void FrameHashLog::hash_frames() {
    std::unique_lock lock(mutex_);
    for (;;) {
        waiting_frame_.wait(lock, [&] { return stopping_ || taken_ < recorded_; });
        if (taken_ == recorded_) {
            return;
        }
        Frame& frame = ring_[static_cast<size_t>(taken_ % static_cast<int64_t>(ring_.size()))];
        ++taken_;
        lock.unlock();
        const uint64_t hash =
            frame_hash(ScanOut{frame.index, frame.width, frame.height, frame.pixels.data()});
        lock.lock();
        frame.hash = hash;
        frame.hashed = true;
        hashed_frame_.notify_one();
    }
}

void FrameHashLog::stop_workers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    waiting_frame_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}
