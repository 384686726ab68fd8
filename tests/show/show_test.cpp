#include "show/show_test.h"

#include <cstring>

#include "dpmi/dpmi.h"
#include "dpmi/transfer_buffer.h"
#include "vbe/vbe.h"
#include "video/frame_buffer.h"
#include "video/presentation.h"

void reset_show_state() {
    std::memset(&mode_info, 0, sizeof mode_info);
    std::memset(&vbe_info, 0, sizeof vbe_info);
    vbe_status = 0;
    granularity_shift = 0;
    linear_presentation = 0;
    linear_buffer_mapped = 0;
    linear_buffer_base = 0;
    linear_buffer_selector = 0;
    linear_buffer_record = LinearBufferRecord{0, 0};
    DosTransferBuffer = TransferBuffer{4096, 0, 0, 0, 0};
    last_dos_segment = 0;
    std::memset(FrameBuffer, 0, sizeof FrameBuffer);
}

Machine& ShowTest::use(std::unique_ptr<Machine> machine) {
    scope_.reset();
    machine_ = std::move(machine);
    scope_.emplace(*machine_);
    return *machine_;
}

Machine& ShowTest::use_pc(const CardProfile& card, DpmiHostSettings dpmi) {
    return use(make_pc(card, ClockKind::virtual_time, std::move(dpmi)));
}

Machine& ShowTest::use_bare_machine(const CardProfile& card, DpmiHostSettings dpmi) {
    auto machine = std::make_unique<Machine>(card, std::make_unique<VirtualClock>());
    install_dpmi_host(*machine, std::move(dpmi));
    return use(std::move(machine));
}
