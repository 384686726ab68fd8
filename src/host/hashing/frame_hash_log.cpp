#include "host/hashing/frame_hash_log.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {
// Frames a worker hashes side by side.
constexpr int FRAMES_PER_BATCH = 4;
// How long an idle worker looks for a batch before it sleeps: longer than the show takes to
// make one on the virtual clock. Waking a sleeping worker costs the recording thread more than
// a third of a frame here, so a worker asleep is the exception while the show runs unpaced.
constexpr int64_t WORKER_SPIN_NS = 500'000;
// How long the recording thread looks for the oldest frame's hash before it sleeps, when every
// frame of the ring is still being hashed: about as long as a batch takes.
constexpr int64_t RECORDER_SPIN_NS = 500'000;

} // namespace

FrameHashLog::FrameHashLog(const std::string& path, int workers)
    : file_(path), ring_size_(2 * FRAMES_PER_BATCH * std::max(1, workers)),
      ring_(std::make_unique<Frame[]>(static_cast<size_t>(ring_size_))) {
    try {
        for (int i = 0; i < std::max(1, workers); ++i) {
            workers_.emplace_back([this] {
                if (!worker_failure_.run([this] { hash_frames(); })) {
                    recorder_waiting_.notify_all(); // its frames will never be hashed
                }
            });
        }
    } catch (...) {
        // A worker that cannot start: those that did are stopped before the failure goes on.
        stop_workers();
        throw;
    }
}

FrameHashLog::~FrameHashLog() {
    stop_workers();
}

int FrameHashLog::default_workers() {
    const auto processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors - 1, 1, 2);
}

void FrameHashLog::record(const ScanOut& picture) {
    worker_failure_.rethrow();
    std::string lines = take_hashed_lines();
    const int64_t number = recorded_.load();
    if (number - written_ == ring_size_) {
        wait_for_oldest_hash();
        lines += take_hashed_lines();
    }
    // The frame is this thread's until it is counted as recorded: no worker looks at it.
    keep_picture(picture, frame_number(number).picture);
    recorded_.store(number + 1);
    // Wakes a sleeping worker only when fewer are looking for frames than batches are waiting.
    workers_waiting_.notify_one((number + 1 - taken_.load()) / FRAMES_PER_BATCH);
    if (!lines.empty()) {
        file_.write(lines.data(), lines.size());
    }
}

void FrameHashLog::finish() {
    while (written_ < recorded_.load()) {
        wait_for_oldest_hash();
        const std::string lines = take_hashed_lines();
        file_.write(lines.data(), lines.size());
    }
    stop_workers();
    worker_failure_.rethrow();
    file_.finish();
}

// The workers may have left the oldest frame waiting for a batch to fill: they take what there
// is meanwhile.
void FrameHashLog::wait_for_oldest_hash() {
    Frame& oldest = frame_number(written_);
    draining_.store(true);
    workers_waiting_.notify_one();
    recorder_waiting_.wait([&] { return oldest.hashed.load() || worker_failure_.failed(); },
                           RECORDER_SPIN_NS);
    draining_.store(false);
    worker_failure_.rethrow();
}

std::string FrameHashLog::take_hashed_lines() {
    std::string lines;
    const int64_t recorded = recorded_.load();
    while (written_ < recorded) {
        Frame& frame = frame_number(written_);
        if (!frame.hashed.load()) {
            break;
        }
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%" PRId64 " %016" PRIx64 "\n",
                                         frame.picture.index, frame.hash);
        lines.append(line, static_cast<size_t>(length));
        frame.hashed.store(false);
        ++written_;
    }
    return lines;
}

int FrameHashLog::batch_from(int64_t first) const {
    const int64_t waiting = recorded_.load() - first;
    if (waiting >= FRAMES_PER_BATCH) {
        return FRAMES_PER_BATCH;
    }
    return waiting > 0 && draining_.load() ? static_cast<int>(waiting) : 0;
}

// A worker takes the frames in the order they were recorded, each frame once, a batch at a
// time: a batch is hashed in a fraction of the time its frames take one by one.
void FrameHashLog::hash_frames() {
    for (;;) {
        int64_t first = taken_.load();
        if (const int count = batch_from(first); count > 0) {
            if (!taken_.compare_exchange_weak(first, first + count)) {
                continue; // another worker took them
            }
            const KeptPicture* pictures[FRAMES_PER_BATCH];
            uint64_t hashes[FRAMES_PER_BATCH];
            for (int k = 0; k < count; ++k) {
                pictures[k] = &frame_number(first + k).picture;
            }
            kept_picture_hashes(pictures, count, hashes);
            for (int k = 0; k < count; ++k) {
                Frame& frame = frame_number(first + k);
                frame.hash = hashes[k];
                frame.hashed.store(true);
            }
            recorder_waiting_.notify_one();
            continue;
        }
        if (stopping_.load()) {
            return;
        }
        workers_waiting_.wait([this] { return stopping_.load() || batch_from(taken_.load()) > 0; },
                              WORKER_SPIN_NS);
    }
}

void FrameHashLog::stop_workers() {
    stopping_.store(true);
    workers_waiting_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}
