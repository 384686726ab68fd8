#include "support/fuzzed_video_bios.h"

#include <algorithm>
#include <cstring>

#include "driver/start_up_state.h"
#include "platform/pc.h"
#include "platform/program_storage.h"
#include "scenes/fractal.h"
#include "vbe/vbe.h"
#include "video/frame_buffer.h"
#include "video/presentation.h"

namespace {
// The input, read front to back; past its end every read gives zeros.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }
    void bytes(uint8_t* to, size_t count) {
        const size_t available = std::min(count, size_ - at_);
        std::memcpy(to, data_ + at_, available);
        at_ += available;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Each call takes a control byte: bit 0 answers success (else AX comes from the input), bit 1
// gives BX, bit 2 CX and DX, bit 3 writes bytes into the call's block (an offset, a length,
// then the bytes), bit 4 sets the carry flag.
void answer(Machine& machine, Input& input, CpuRegisters& r) {
    const uint8_t control = input.byte();
    uint32_t block_bytes = 0;
    if (r.ax() == 0x4F00) {
        block_bytes = 512;
    } else if (r.ax() == 0x4F01) {
        block_bytes = 256;
    } else if (r.ax() == 0x1017) {
        block_bytes = std::min<uint32_t>(r.cx() * 3u, 4096);
    }
    r.set_ax((control & 0x01) != 0 ? 0x004F : input.word());
    if ((control & 0x02) != 0) {
        r.set_bx(input.word());
    }
    if ((control & 0x04) != 0) {
        r.set_cx(input.word());
        r.set_dx(input.word());
    }
    if ((control & 0x08) != 0 && block_bytes > 0) {
        const uint32_t offset = input.byte();
        const uint32_t length = input.byte();
        const uint32_t start = std::min(offset, block_bytes);
        const uint32_t count = std::min(length, block_bytes - start);
        uint8_t* block = machine.physical_view(uint32_t{r.es} * 16 + r.di(), block_bytes);
        if (block == nullptr) {
            machine.fault("fuzzed BIOS: the caller's block is not in conventional memory");
        }
        input.bytes(block + start, count);
    }
    r.set_carry((control & 0x10) != 0);
}

uint8_t dac_block[768];
PROGRAM_STORAGE(dac_block);
} // namespace

void run_show_start_on_fuzzed_bios(const uint8_t* data, size_t size) {
    Input input(data, size);
    // The key comes after a number of polls, so that the fractal stops within a few rows.
    const int polls_before_key = input.byte() & 0x1F;
    // One PC serves every run, started afresh each time: building its memories anew would cost
    // more than the run itself.
    static const std::unique_ptr<Machine> machine = make_pc(standard_card());
    Machine& pc = *machine;
    std::memset(pc.conventional(), 0, Machine::CONVENTIONAL_BYTES);
    pc.card().set_mode(nullptr, false, false);
    install_dpmi_host(pc);
    pc.set_interrupt(0x10, [&pc, &input](CpuRegisters& r) { answer(pc, input, r); });
    int polls = 0;
    pc.set_interrupt(0x21, [&polls, polls_before_key](CpuRegisters& r) {
        if (r.ah() == 0x0B) {
            r.set_al(polls++ >= polls_before_key ? 0xFF : 0x00);
        }
    });
    MachineScope scope(pc);
    restore_start_up_state();
    try {
        if (!vbe_detect()) {
            return;
        }
        if (!vbe_init_mode(vbe_find_mode(320, 200, 32))) {
            set_text_mode(3);
            return;
        }
        render_fractal(32, 500, -2.0f, 2.0f, -1.0f, 1.0f, 0.777f, 0.166f);
        present_frame(FRAME_BYTES);
        vbe_set_dac_width_8();
        vbe_set_dac_width_6();
        const int first = input.byte();
        const int count = static_cast<int16_t>(input.word());
        vga_set_dac_block(first, count, dac_block);
        vga_get_dac_block(first, count, dac_block);
        vbe_set_display_start(input.word(), input.word());
        set_text_mode(3);
    } catch (const ProgramExit&) {
        // A fatal error of the display or DPMI layer: the show's own way out.
    }
}
