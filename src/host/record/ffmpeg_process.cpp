/*
 * Runs one ffmpeg child at a time and feeds it frames through a pipe from a second thread. The
 * caller's thread copies frames into a bounded queue; the feeder pops them, writes them to the
 * pipe and hands the emptied buffers back for reuse. Both sides share the queue and its flags
 * under one mutex and wake each other through one condition variable. A run goes from start
 * through any writes to finish, after which the object can be started again; kill cuts it short
 * from any state.
 */
#include "host/record/ffmpeg_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/record/program_start.h"

namespace {
// Half a second of frames: more than ffmpeg needs to start up.
constexpr size_t QUEUED_FRAMES = 35;
// After an interrupt: how long an encoder may take no frame (or, its input closed, not end)
// before it is stopped. Encoding the frames still queued takes well under a second.
constexpr auto STUCK_AFTER = std::chrono::seconds(5);
} // namespace

// The kill also joins the feeder: destroying a std::thread that is still joinable would terminate
// the program.
FfmpegProcess::~FfmpegProcess() {
    kill();
    if (messages_ != nullptr) {
        std::fclose(messages_);
    }
}

void FfmpegProcess::start(const std::vector<std::string>& arguments, bool reads_input, int output) {
    if (messages_ != nullptr) {
        std::fclose(messages_);
    }
    messages_ = make_messages_file();
    if (messages_ == nullptr) {
        fail(EXIT_WRITE_FAILED,
             std::string("cannot keep ffmpeg's messages: ") + std::strerror(errno));
    }
    int pipe_ends[2] = {-1, -1};
    if (reads_input && make_pipe(pipe_ends) != 0) {
        fail(EXIT_WRITE_FAILED,
             std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno));
    }
    std::vector<std::string> argv{"ffmpeg"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int result = 0;
    {
        const AtOnceHeld held; // started and registered in one step
        // Without an output descriptor, standard output lands in the messages file beside standard
        // error, so text printed on either makes `finish` report a failure.
        result = start_program(argv, reads_input ? pipe_ends[0] : -1,
                               output >= 0 ? output : fileno(messages_), fileno(messages_), pid_);
        if (result == 0) {
            group_ = Stray(pid_);
        }
    }
    // The read end must not stay open here: with a reader left in this process, a write after
    // ffmpeg's death could block on a full pipe instead of failing.
    if (reads_input) {
        ::close(pipe_ends[0]);
    }
    if (result != 0) {
        pid_ = -1;
        if (reads_input) {
            ::close(pipe_ends[1]);
        }
        if (result == ENOENT || result == EACCES) {
            fail(EXIT_NO_SERVICE,
                 "ffmpeg is needed for this recording and was not found (install ffmpeg)");
        }
        fail(EXIT_WRITE_FAILED, std::string("cannot start ffmpeg: ") + std::strerror(result));
    }
    if (reads_input) {
        input_ = pipe_ends[1];
        // Reset for each run, before the thread exists, so no lock is needed yet. Setting
        // last_taken_ to now gives a starting encoder the full STUCK_AFTER.
        closing_ = false;
        broken_ = false;
        fed_ = false;
        last_taken_ = std::chrono::steady_clock::now();
        feeder_ = std::thread([this] { feed(); });
    }
}

// A failure of the feeding itself ends the input as a broken pipe does; `finish` throws it.
void FfmpegProcess::feed() {
    if (!feeder_failure_.run([this] { feed_frames(); })) {
        std::lock_guard lock(mutex_);
        broken_ = true;
        queue_.clear();
    }
    ::close(input_);
    input_ = -1;
    {
        // Set only after the close, so `finish` sees fed_ once ffmpeg can reach the end of its
        // input. The fresh time starts a new STUCK_AFTER for the encoder's closing work.
        std::lock_guard lock(mutex_);
        fed_ = true;
        last_taken_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
}

void FfmpegProcess::feed_frames() {
    for (;;) {
        std::vector<uint8_t> frame;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            // Empty here means closing_ is set; frames still queued at closing are written first.
            if (queue_.empty()) {
                break;
            }
            frame = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        const uint8_t* at = frame.data();
        size_t left = frame.size();
        // A pipe may take part of a frame: if 65536 of 256000 bytes go in, the next round offers
        // the remaining 190464.
        while (left > 0) {
            const ssize_t written = ::write(input_, at, left);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                std::lock_guard lock(mutex_);
                broken_ = true;
                queue_.clear();
                break;
            }
            at += written;
            left -= static_cast<size_t>(written);
        }
        std::lock_guard lock(mutex_);
        // The break above leaves only the inner loop; this one ends the feeding.
        if (broken_) {
            break;
        }
        last_taken_ = std::chrono::steady_clock::now();
        spare_.push_back(std::move(frame));
    }
}

// Call without mutex_ held, as the feeder needs it to end. A repeated call does nothing, since the
// thread is no longer joinable.
void FfmpegProcess::stop_feeding() {
    if (feeder_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        feeder_.join();
    }
}

void FfmpegProcess::write(const void* data, size_t bytes) {
    std::unique_lock lock(mutex_);
    while (queue_.size() >= QUEUED_FRAMES && !broken_) {
        // Looking up now and then lets an interrupt stop a stalled encoder.
        changed_.wait_for(lock, std::chrono::milliseconds(50));
        stop_if_stuck(lock);
    }
    if (broken_) {
        // `finish` locks mutex_ itself. It normally throws with ffmpeg's own message; the line
        // after it serves an ffmpeg that ended quietly with status 0.
        lock.unlock();
        finish();
        fail(EXIT_WRITE_FAILED, "ffmpeg stopped reading its input");
    }
    std::vector<uint8_t> frame;
    if (!spare_.empty()) {
        frame = std::move(spare_.back());
        spare_.pop_back();
    }
    const auto* begin = static_cast<const uint8_t*>(data);
    // Copied, so the caller may reuse its data at once; a spare buffer of sufficient capacity
    // needs no allocation.
    frame.assign(begin, begin + bytes);
    queue_.push_back(std::move(frame));
    lock.unlock();
    changed_.notify_all();
}

void FfmpegProcess::finish() {
    if (feeder_.joinable()) {
        std::unique_lock lock(mutex_);
        closing_ = true;
        changed_.notify_all();
        while (!fed_) {
            changed_.wait_for(lock, std::chrono::milliseconds(50));
            stop_if_stuck(lock);
        }
    }
    // Read before the join, which makes joinable() false.
    const bool read_input = feeder_.joinable();
    stop_feeding();
    if (feeder_failure_.failed()) {
        kill();
        feeder_failure_.rethrow();
    }
    ProgramEnd end;
    for (;;) {
        if (read_input) {
            // Its input is closed: what is left is a moment's work, unless it is stuck.
            std::unique_lock lock(mutex_);
            stop_if_stuck(lock);
        } else {
            stop_if_asked();
        }
        if (!look_for_end(pid_, end)) {
            // The process is gone or unknown, so its number must not be signalled later: it could
            // belong to another process.
            group_.release();
            pid_ = -1;
            fail(EXIT_WRITE_FAILED, std::string("lost track of ffmpeg: ") + std::strerror(errno));
        }
        if (end.ended) {
            group_.release();
            break;
        }
        pause_briefly();
    }
    pid_ = -1;
    // At this log level ffmpeg says nothing unless something failed, and some failures (a
    // file that cannot be closed) still end with status 0.
    const std::string message = first_message();
    if (end.killed) {
        fail(EXIT_WRITE_FAILED, "ffmpeg was killed by signal " + std::to_string(end.signal) + " (" +
                                    end.signal_name + ")" +
                                    (message.empty() ? std::string() : ": " + message));
    }
    if (end.code != 0 || !message.empty()) {
        fail(EXIT_WRITE_FAILED,
             "ffmpeg failed" + (message.empty() ? std::string() : ": " + message));
    }
}

void FfmpegProcess::stop_if_stuck(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    stop_if_asked();
    lock.lock();
    if (interrupts_received() == 0) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (interrupt_seen_ == std::chrono::steady_clock::time_point{}) {
        interrupt_seen_ = now;
    }
    // Counts from the later of the two times: interrupt seen at 12 s and last frame at 10 s gives
    // until 17 s; a frame taken at 15 s moves that to 20 s.
    if (now - std::max(last_taken_, interrupt_seen_) < STUCK_AFTER) {
        return;
    }
    // `kill` takes mutex_ and joins the feeder, so holding the lock would deadlock.
    lock.unlock();
    kill();
    fail(EXIT_INTERRUPTED, "ffmpeg took nothing in for " +
                               std::to_string(std::chrono::seconds(STUCK_AFTER).count()) +
                               " seconds after the interrupt: stopped it, nothing written");
}

void FfmpegProcess::kill() {
    if (pid_ > 0) {
        // Killed first, so that a feeder blocked in a write is released; as a group, so that
        // nothing it started keeps the pipe open.
        kill_program(pid_);
    }
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
    }
    stop_feeding();
    if (pid_ > 0) {
        wait_for_killed(pid_);
        group_.release();
        pid_ = -1;
    }
}

std::string FfmpegProcess::first_message() const {
    if (messages_ == nullptr) {
        return {};
    }
    std::fflush(messages_);
    std::rewind(messages_);
    char line[1024];
    // Blank lines are skipped, and a line longer than 1023 characters is cut there.
    while (std::fgets(line, sizeof line, messages_) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (!text.empty()) {
            return text;
        }
    }
    return {};
}

void FfmpegProcess::fail(int status, const std::string& message) const {
    throw HostError{status, subject_.empty() ? message : subject_ + ": " + message};
}
