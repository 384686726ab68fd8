#pragma once
#include <cstdint>

#include "dpmi/real_mode.h"
#include "platform/runtime.h"

// One procedure per DPMI function of interrupt 31h. Each returns the host's verdict, 0 when it
// succeeded and -1 when it set the carry flag, and writes its out-arguments whatever the verdict.
// Selectors are passed as 32-bit integers of which the low 16 bits count. A block passed by
// address is read or written by the host through ES (or DS), the program's data segment.

// A physical range to map (0800h), or the linear address of one to release (0801h).
struct PhysicalMapping {
    uint32_t linear_address;
    uint32_t size;
    uint32_t address;
};

#pragma pack(push, 1)
struct DpmiVersionRaw {
    uint8_t major;
    uint8_t minor;
    uint16_t host_flags;
    uint8_t processor;
};

// Function 0500h's answer; -1 in a field means the host does not know it.
struct DpmiFreeMemoryInformation {
    uint32_t largest_available_block_bytes;
    uint32_t maximum_unlocked_page_allocation;
    uint32_t maximum_locked_page_allocation;
    uint32_t linear_address_space_pages;
    uint32_t total_unlocked_pages;
    uint32_t free_pages;
    uint32_t total_physical_pages;
    uint32_t free_linear_address_space_pages;
    uint32_t paging_file_pages;
    uint8_t reserved[12];
};
#pragma pack(pop)
static_assert(sizeof(DpmiVersionRaw) == 5);
static_assert(sizeof(DpmiFreeMemoryInformation) == 48);

// A linear memory block of functions 0501h to 0503h and 050Ah.
struct DpmiMemoryBlock {
    uint32_t handle;
    uint32_t size;
    uint32_t address;
};

// A real-mode segment:offset or a protected-mode selector:offset.
struct DpmiFarAddress {
    uint32_t selector;
    uint32_t offset;
};

// The real-mode segment of the block that dpmi_allocate_dos_memory_block allocated last.
extern uint32_t last_dos_segment;

// Descriptors.
int dpmi_allocate_ldt_descriptors(int count); // the first selector; failure is fatal
int dpmi_free_ldt_descriptor(int selector);
int dpmi_segment_to_descriptor(int segment, int* selector);
int dpmi_get_selector_increment_value(int* increment);
int dpmi_get_segment_base_address(int selector, uint32_t* base);
int dpmi_set_segment_base_address(int selector, uint32_t base);
int dpmi_set_segment_limit(int selector, uint32_t limit);
int dpmi_set_descriptor_access_rights(int selector, int rights);
int dpmi_create_alias_descriptor(int selector, int* alias);
int dpmi_get_descriptor(int selector, uint8_t descriptor[8]);
int dpmi_set_descriptor(int selector, const uint8_t descriptor[8]);
int dpmi_allocate_specific_ldt_descriptor(int selector);
// `table` holds `count` entries of a 16-bit selector followed by its 8-byte descriptor; on a
// failure `done` is the number of entries handled.
int dpmi_get_multiple_descriptors(int count, uint8_t* table, int* done);
int dpmi_set_multiple_descriptors(int count, const uint8_t* table, int* done);

// DOS memory.
int dpmi_allocate_dos_memory_block(int bytes, uint32_t* selector);
int dpmi_free_dos_memory_block(uint32_t selector);
int dpmi_resize_dos_memory_block(uint32_t selector, int bytes, int* largest_paragraphs);

// Interrupt and exception vectors.
int dpmi_get_real_mode_interrupt_vector(int interrupt, DpmiFarAddress* vector);
int dpmi_set_real_mode_interrupt_vector(int interrupt, const DpmiFarAddress* vector);
int dpmi_get_processor_exception_handler_vector(int exception, DpmiFarAddress* handler);
int dpmi_set_processor_exception_handler_vector(int exception, const DpmiFarAddress* handler);
int dpmi_get_protected_mode_interrupt_vector(int interrupt, DpmiFarAddress* vector);
int dpmi_set_protected_mode_interrupt_vector(int interrupt, const DpmiFarAddress* vector);
int dpmi_get_extended_protected_mode_exception_handler(int exception, DpmiFarAddress* handler);
int dpmi_get_extended_real_mode_exception_handler(int exception, DpmiFarAddress* handler);
int dpmi_set_extended_protected_mode_exception_handler(int exception,
                                                       const DpmiFarAddress* handler);
int dpmi_set_extended_real_mode_exception_handler(int exception, const DpmiFarAddress* handler);

// Real-mode procedures and callbacks. `regs` is read and written by the host in place.
int dpmi_call_real_mode_procedure_far(RealModeRegisters* regs, int stack_words);
int dpmi_call_real_mode_procedure_iret(RealModeRegisters* regs, int stack_words);
int dpmi_allocate_real_mode_callback(const DpmiFarAddress* procedure, RealModeRegisters* regs,
                                     DpmiFarAddress* callback);
int dpmi_free_real_mode_callback(const DpmiFarAddress* callback);
int dpmi_get_state_save_restore_addresses(int* buffer_bytes, DpmiFarAddress* real_mode,
                                          DpmiFarAddress* protected_mode);
int dpmi_get_raw_mode_switch_addresses(DpmiFarAddress* real_to_protected,
                                       DpmiFarAddress* protected_to_real);

// The host.
int dpmi_get_version(DpmiVersionRaw* version);
int dpmi_get_capabilities(int* capabilities, uint8_t vendor[128]);
int dpmi_get_free_memory_information(DpmiFreeMemoryInformation* block);
int dpmi_get_memory_information(uint8_t information[128]);

// Linear memory blocks and pages.
int dpmi_allocate_memory_block(DpmiMemoryBlock* block);
int dpmi_free_memory_block(uint32_t handle);
int dpmi_resize_memory_block(DpmiMemoryBlock* block);
int dpmi_allocate_linear_memory_block(DpmiMemoryBlock* block, int committed);
int dpmi_resize_linear_memory_block(DpmiMemoryBlock* block, int flags, uint16_t* selectors,
                                    int selector_count);
int dpmi_get_page_attributes(uint32_t handle, uint32_t offset, int pages, uint16_t* attributes);
int dpmi_set_page_attributes(uint32_t handle, uint32_t offset, int pages,
                             const uint16_t* attributes);
int dpmi_map_device_in_memory_block(uint32_t handle, uint32_t offset, int pages,
                                    uint32_t physical_address);
int dpmi_map_conventional_memory_in_memory_block(uint32_t handle, uint32_t offset, int pages,
                                                 uint32_t linear_address);
int dpmi_get_memory_block_size_and_base(DpmiMemoryBlock* block);
int dpmi_lock_linear_region(uint32_t address, uint32_t size);
int dpmi_unlock_linear_region(uint32_t address, uint32_t size);
int dpmi_mark_real_mode_region_pageable(uint32_t address, uint32_t size);
int dpmi_relock_real_mode_region(uint32_t address, uint32_t size);
int dpmi_get_page_size(uint32_t* size);
int dpmi_mark_page_demand_paging_candidate(uint32_t address, uint32_t size);
int dpmi_discard_page_contents(uint32_t address, uint32_t size);

// Physical address mapping.
int dpmi_physical_address_mapping(PhysicalMapping* mapping);
int dpmi_free_physical_address_mapping(PhysicalMapping* mapping);

// Virtual interrupt state; `previous` is 1 when interrupts were enabled.
int dpmi_get_and_disable_virtual_interrupt_state(int* previous);
int dpmi_get_and_enable_virtual_interrupt_state(int* previous);
int dpmi_get_virtual_interrupt_state(int* state);

// Vendor extensions, debugging, residency, shared memory, coprocessor.
int dpmi_get_vendor_specific_api_entry_point(const char* vendor, DpmiFarAddress* entry);
// `type`: 0 execute, 1 write, 2 read or write; `size`: 1, 2 or 4 bytes.
int dpmi_set_debug_watchpoint(uint32_t address, int size, int type, int* handle);
int dpmi_clear_debug_watchpoint(int handle);
int dpmi_get_state_of_debug_watchpoint(int handle, int* triggered);
int dpmi_reset_debug_watchpoint(int handle);
int dpmi_install_resident_service_provider_callback(uint8_t* structure);
int dpmi_terminate_and_stay_resident(int return_code, uint32_t paragraphs);
int dpmi_allocate_shared_memory(uint8_t* request);
int dpmi_free_shared_memory(uint32_t handle);
int dpmi_serialize_on_shared_memory(uint32_t handle, int flags);
int dpmi_free_serialization_on_shared_memory(uint32_t handle, int flags);
int dpmi_get_coprocessor_status(int* status);
int dpmi_set_coprocessor_emulation(int bits);
// Function EEFFh, which no DPMI host defines: the extender's own identification.
int dpmi_get_extender_information(RegisterImage* answer);

// Multiplex interrupt 2Fh, AX = 1680h: gives up the rest of the time slice. Returns EAX.
uint32_t release_time_slice();
