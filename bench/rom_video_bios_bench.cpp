// What a real video BIOS ROM costs per call: its POST, the show's 257-query mode search and one
// bank switch, each against the native BIOS. The instruction counts are exact; times vary.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <optional>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/rom_video_bios.h"

namespace {
// Passed in ES on calls; as a real-mode segment it starts at linear address 0x2000 * 16 = 0x20000.
constexpr uint16_t BLOCK_SEGMENT = 0x2000;

// An unknown name and a failed load both come back as nullopt; the loader's message is dropped,
// since the callers only report that the ROM is not installed.
std::optional<RomImage> rom_named(const char* name) {
    std::string ignored;
    const VideoBiosRomFile* file = find_video_bios_rom(name);
    return file ? load_video_bios_rom(*file, ignored) : std::nullopt;
}

// One machine with the BIOS under test. rom stays null for the native BIOS, which the benchmarks
// test before reading instruction counts; start must run before call, which dereferences machine.
struct Pc {
    std::unique_ptr<Machine> machine;
    std::shared_ptr<RomVideoBios> rom;

    // nullptr BIOS name: the native BIOS.
    bool start(benchmark::State& state, const char* bios) {
        machine = make_pc(standard_card());
        if (bios == nullptr) {
            return true;
        }
        std::optional<RomImage> image = rom_named(bios);
        if (!image) {
            // The caller must return on false without entering its timing loop.
            state.SkipWithError("ROM not installed");
            return false;
        }
        rom = install_rom_video_bios(*machine, std::move(*image));
        return true;
    }

    // Issues int 10h with a new register set each time and returns AX, which is 0x004F when a VBE
    // function is supported and has succeeded.
    uint16_t call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        CpuRegisters r;
        r.set_ax(ax);
        r.set_bx(bx);
        r.set_cx(cx);
        r.set_dx(dx);
        r.es = BLOCK_SEGMENT;
        machine->interrupt(0x10, r);
        return r.ax();
    }
};

// Averages over the benchmark's own tally, so the counter is per POST, per whole search of 257
// queries or per bank switch.
void report_instructions(benchmark::State& state, uint64_t instructions, uint64_t calls) {
    state.counters["instructions"] =
        benchmark::Counter(static_cast<double>(instructions) / static_cast<double>(calls));
}

void BM_Post(benchmark::State& state, const char* bios) {
    std::optional<RomImage> image = rom_named(bios);
    if (!image) {
        state.SkipWithError("ROM not installed");
        return;
    }
    uint64_t instructions = 0;
    uint64_t runs = 0;
    for (auto _ : state) {
        // Building the machine stays out of the timing; installing the ROM is inside it.
        state.PauseTiming();
        auto machine = make_pc(standard_card());
        state.ResumeTiming();
        auto rom = install_rom_video_bios(*machine, *image);
        instructions += rom->post_instructions();
        ++runs;
    }
    report_instructions(state, instructions, runs);
}

void BM_ModeSearch(benchmark::State& state, const char* bios) {
    Pc pc;
    if (!pc.start(state, bios)) {
        return;
    }
    uint8_t* block = pc.machine->conventional() + BLOCK_SEGMENT * 16;
    uint64_t instructions = 0;
    uint64_t searches = 0;
    for (auto _ : state) {
        for (uint16_t mode = 0x100; mode <= 0x200; ++mode) {
            // Cleared before each query so that a mode the BIOS does not fill in cannot show the
            // previous mode's data.
            std::memset(block, 0, 256);
            benchmark::DoNotOptimize(pc.call(0x4F01, 0, mode));
            // With the native BIOS there is no ROM to count, so the counter stays 0.
            instructions += pc.rom ? pc.rom->last_call_instructions() : 0;
        }
        ++searches;
    }
    report_instructions(state, instructions, searches);
}

void BM_BankSwitch(benchmark::State& state, const char* bios) {
    Pc pc;
    if (!pc.start(state, bios)) {
        return;
    }
    // Banked presentation runs with the mode set as the show sets it: bit 14 only where the
    // ROM still switches banks then.
    if (pc.call(0x4F02, 0x4140) != 0x004F || pc.call(0x4F05, 0, 0, 1) != 0x004F) {
        // Reached when the mode set with bit 14 (0x4000 | 0x0140) or the trial switch to bank 1
        // fails; the trial runs only after the mode set succeeds.
        pc.call(0x4F02, bios ? 0x0140 : 0x010F);
    }
    uint64_t instructions = 0;
    uint64_t calls = 0;
    uint16_t bank = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pc.call(0x4F05, 0, 0, bank));
        // Goes round 0, 1, 2, 3, 0, so consecutive timed calls ask for different banks.
        bank = (bank + 1) & 3;
        instructions += pc.rom ? pc.rom->last_call_instructions() : 0;
        ++calls;
    }
    report_instructions(state, instructions, calls);
}
} // namespace

BENCHMARK_CAPTURE(BM_Post, vgabios, "vgabios")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Post, seabios, "seabios")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModeSearch, native, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModeSearch, vgabios, "vgabios")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModeSearch, seabios, "seabios")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BankSwitch, native, nullptr);
BENCHMARK_CAPTURE(BM_BankSwitch, vgabios, "vgabios");
BENCHMARK_CAPTURE(BM_BankSwitch, seabios, "seabios");
