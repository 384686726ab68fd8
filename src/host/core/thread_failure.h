#pragma once
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

// What a thread's own code threw, kept for the thread that owns it: an exception must not leave
// a thread's body (that ends the process at once, the temporaries left), so the body stops, and
// its owner rethrows the failure at its next natural point, where the run winds down as usual.
class ThreadFailure {
  public:
    // Runs `body`, keeping whatever it throws; true when it returned.
    template <class Body> bool run(Body&& body) noexcept {
        try {
            std::forward<Body>(body)();
            return true;
        } catch (...) {
            keep(std::current_exception());
            return false;
        }
    }
    // A failure is kept: readable from any thread.
    bool failed() const noexcept { return failed_.load(); }
    // On the owner's thread: throws the kept failure, if there is one, as often as it is asked
    // (a thread that failed stays failed, whoever asks again).
    void rethrow() const {
        if (!failed_.load()) {
            return; // cheap enough for every frame
        }
        std::exception_ptr failure;
        {
            const std::lock_guard lock(mutex_);
            failure = failure_;
        }
        std::rethrow_exception(failure);
    }

  private:
    void keep(std::exception_ptr failure) noexcept {
        const std::lock_guard lock(mutex_);
        if (!failure_) {
            failure_ = std::move(failure); // the first is the cause
        }
        failed_.store(true);
    }

    mutable std::mutex mutex_;
    std::exception_ptr failure_; // guarded by mutex_
    std::atomic<bool> failed_{false};
};
