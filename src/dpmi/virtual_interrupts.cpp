/*
 * Wraps DPMI functions 0900h to 0902h, which read the virtual interrupt state, the first two also
 * changing it. One shared call returns the status and stores AL as the state.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"

namespace {
int state_call(uint32_t function, int* state) {
    RegisterImage image{};
    image.eax = function;
    const int status = dpmi_call(&image);
    *state = static_cast<int>(image.eax & 0xFF);
    return status;
}
} // namespace

int dpmi_get_and_disable_virtual_interrupt_state(int* previous) {
    return state_call(0x0900, previous);
}
int dpmi_get_and_enable_virtual_interrupt_state(int* previous) {
    return state_call(0x0901, previous);
}
int dpmi_get_virtual_interrupt_state(int* state) {
    return state_call(0x0902, state);
}
