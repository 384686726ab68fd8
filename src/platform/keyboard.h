#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

// The BIOS keyboard buffer as DOS sees it: struck keys wait here until a program reads them.
// Asking for the status never removes one.
class Keyboard {
  public:
    static constexpr size_t CAPACITY = 15; // the BIOS ring of 16 words holds 15 keys

    // `code` is the BIOS word: scan code in the high byte, character (or 0) in the low byte.
    void strike(uint16_t code);
    bool waiting() const { return !buffer_.empty(); }
    uint16_t read(); // removes the oldest key; 0 when none waits
    size_t count() const { return buffer_.size(); }
    // Every key struck so far, read or not, kept or dropped by a full buffer.
    int64_t struck() const { return struck_; }

  private:
    std::deque<uint16_t> buffer_;
    int64_t struck_ = 0;
};
