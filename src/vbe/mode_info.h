#pragma once
#include <cstddef>
#include <cstdint>

// One VBE 2.0 ModeInfoBlock, exactly as the BIOS fills it. 16-bit fields are read as signed
// numbers and 8-bit fields as unsigned, as the display layer always has.
#pragma pack(push, 1)
struct ModeInfoBlock {
    int16_t ModeAttributes;
    uint8_t WinAAttributes;
    uint8_t WinBAttributes;
    int16_t WinGranularity;
    int16_t WinSize;
    uint16_t WinASegment;
    uint16_t WinBSegment;
    uint32_t WinFuncPtr;
    int16_t BytesPerScanLine;
    int16_t XResolution;
    int16_t YResolution;
    uint8_t XCharSize;
    uint8_t YCharSize;
    uint8_t NumberOfPlanes;
    uint8_t BitsPerPixel;
    uint8_t NumberOfBanks;
    uint8_t MemoryModel;
    uint8_t BankSize;
    uint8_t NumberOfImagePages;
    uint8_t Reserved0;
    uint8_t RedMaskSize;
    uint8_t RedFieldPosition;
    uint8_t GreenMaskSize;
    uint8_t GreenFieldPosition;
    uint8_t BlueMaskSize;
    uint8_t BlueFieldPosition;
    uint8_t RsvdMaskSize;
    uint8_t RsvdFieldPosition;
    uint8_t DirectColorModeInfo;
    uint32_t PhysBasePtr;
    uint32_t OffScreenMemOffset;
    uint16_t OffScreenMemSize;
    uint8_t Reserved1[206];
};
#pragma pack(pop)

static_assert(sizeof(ModeInfoBlock) == 256);
static_assert(offsetof(ModeInfoBlock, WinGranularity) == 0x04);
static_assert(offsetof(ModeInfoBlock, BytesPerScanLine) == 0x10);
static_assert(offsetof(ModeInfoBlock, XResolution) == 0x12);
static_assert(offsetof(ModeInfoBlock, YResolution) == 0x14);
static_assert(offsetof(ModeInfoBlock, BitsPerPixel) == 0x19);
static_assert(offsetof(ModeInfoBlock, RedMaskSize) == 0x1F);
static_assert(offsetof(ModeInfoBlock, BlueFieldPosition) == 0x24);
static_assert(offsetof(ModeInfoBlock, PhysBasePtr) == 0x28);

// The display mode in use (or queried last).
extern ModeInfoBlock mode_info;
