#include "platform/keyboard.h"

void Keyboard::strike(uint16_t code) {
    ++struck_;
    // A full buffer drops the key (the real BIOS beeps).
    if (buffer_.size() < CAPACITY) {
        buffer_.push_back(code);
    }
}

uint16_t Keyboard::read() {
    if (buffer_.empty()) {
        return 0;
    }
    const uint16_t code = buffer_.front();
    buffer_.pop_front();
    return code;
}
