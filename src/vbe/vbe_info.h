/*
 * Lays out the controller block byte for byte, so that the BIOS answer can be copied straight into
 * vbe_info.
 */
#pragma once
#include <cstddef>
#include <cstdint>

// The VBE 2.0 controller information block, as function 4F00h fills it.
#pragma pack(push, 1)
struct VbeInfoBlock {
    char VbeSignature[4];
    int16_t VbeVersion;
    uint32_t OemStringPtr;
    uint8_t Capabilities[4];
    uint32_t VideoModePtr;
    int16_t TotalMemory;
    int16_t OemSoftwareRev;
    uint32_t OemVendorNamePtr;
    uint32_t OemProductNamePtr;
    uint32_t OemProductRevPtr;
    uint8_t Reserved[222];
    uint8_t OemData[256];
};
#pragma pack(pop)

static_assert(sizeof(VbeInfoBlock) == 512);
static_assert(offsetof(VbeInfoBlock, VbeVersion) == 4);
// Packing gives 4 + 2 + 4 + 4 = 14; default alignment would move this field to 16.
static_assert(offsetof(VbeInfoBlock, VideoModePtr) == 14);
static_assert(offsetof(VbeInfoBlock, OemData) == 256);

extern VbeInfoBlock vbe_info;
