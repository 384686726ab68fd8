// The hash log's lines come out in the order the scan-outs were recorded, whichever worker
// finishes first: large pictures among small ones finish last. The hashes themselves, one at a
// time or side by side, are those of the byte-by-byte definition.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/hashing/frame_hash.h"
#include "host/hashing/frame_hash_log.h"
#include "host/hashing/kept_picture.h"
#include "host/media_files.h"
#include "host/trails_process.h"

namespace {
struct Picture {
    int64_t index;
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// Full-size pictures now and then among tiny ones (some of a size that is no whole number of
// vectors), numbered from 1000 on: no whole number of batches either.
std::vector<Picture> pictures() {
    std::mt19937 random(5);
    std::vector<Picture> list;
    for (int n = 0; n < 121; ++n) {
        const int width = n % 7 == 0 ? 320 : (n % 3 == 0 ? 3 : 8);
        const int height = n % 7 == 0 ? 200 : 3;
        Picture picture{1000 + n, width, height, std::vector<uint32_t>(width * height)};
        for (uint32_t& p : picture.pixels) {
            p = random() & 0xFFFFFF;
        }
        list.push_back(std::move(picture));
    }
    return list;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Words with a top byte take the longer chain: one of them among zero-topped words, at the start,
// the end, and alone, must not be hashed as if it had none.
TEST(FrameHash, MatchesTheByteByByteHashWithAndWithoutTopBytes) {
    std::mt19937 random(9);
    std::vector<std::vector<uint32_t>> cases;
    cases.emplace_back(64000, 0);
    cases.emplace_back(64000, 0xFFFFFFFF);
    for (const size_t at : {size_t{0}, size_t{31999}, size_t{63999}}) {
        std::vector<uint32_t> pixels(64000);
        for (uint32_t& p : pixels) {
            p = random() & 0xFFFFFF;
        }
        pixels[at] |= 0x01000000;
        cases.push_back(std::move(pixels));
    }
    cases.emplace_back(1, 0x80000000);
    for (const auto& pixels : cases) {
        const ScanOut picture{0, static_cast<int>(pixels.size()), 1, pixels.data()};
        EXPECT_EQ(frame_hash(picture), picture_hash(pixels)) << pixels.size() << " words";
    }
}

// Kept and hashed side by side in every grouping: black runs at the start, the end, alone and
// in a row, a picture with a top byte among them, sizes with words after the last whole run, and
// a size that breaks a group of four.
TEST(KeptPicture, HashesAsThePictureItself) {
    std::mt19937 random(11);
    std::vector<std::vector<uint32_t>> list;
    for (int n = 0; n < 13; ++n) {
        std::vector<uint32_t> pixels(n == 6 ? 500 : 968);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const size_t run = i / WORDS_PER_RUN;
            const bool black = run % (2 + n % 3) == 0 || (run >= 20 && run < 24);
            pixels[i] = black ? 0 : random() & (n == 2 ? 0xFFFFFFFF : 0x00FFFFFF);
        }
        list.push_back(std::move(pixels));
    }
    list[4].assign(968, 0);
    list[5][967] = 0x01000000; // in the last words, after the whole runs
    std::vector<KeptPicture> kept(list.size());
    std::vector<const KeptPicture*> pictures;
    for (size_t i = 0; i < list.size(); ++i) {
        kept[i].kept.assign(2000, 0xDEADBEEF); // room left from a larger picture
        keep_picture(ScanOut{int64_t(i), static_cast<int>(list[i].size()), 1, list[i].data()},
                     kept[i]);
        pictures.push_back(&kept[i]);
    }
    for (int count = 1; count <= static_cast<int>(pictures.size()); ++count) {
        std::vector<uint64_t> hashes(static_cast<size_t>(count));
        kept_picture_hashes(pictures.data(), count, hashes.data());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(hashes[static_cast<size_t>(i)], picture_hash(list[static_cast<size_t>(i)]))
                << "picture " << i << " of " << count;
        }
    }
}

class FrameHashLogWorkers : public ::testing::TestWithParam<int> {};

TEST_P(FrameHashLogWorkers, WritesEveryPictureInTheOrderRecorded) {
    ScratchDirectory scratch;
    const std::vector<Picture> list = pictures();
    {
        FrameHashLog log(scratch / "hashes.txt", GetParam());
        for (const Picture& p : list) {
            log.record(ScanOut{p.index, p.width, p.height, p.pixels.data()});
        }
        log.finish();
        log.commit();
    }
    std::string expected;
    for (const Picture& p : list) {
        char line[64];
        std::snprintf(line, sizeof line, "%lld %016llx\n", static_cast<long long>(p.index),
                      static_cast<unsigned long long>(picture_hash(p.pixels)));
        expected += line;
    }
    EXPECT_EQ(file_text(scratch / "hashes.txt"), expected);
}

INSTANTIATE_TEST_SUITE_P(FrameHashLog, FrameHashLogWorkers, ::testing::Values(1, 3, 8),
                         [](const auto& info) { return std::to_string(info.param) + "_workers"; });

// Whether the run ends while frames are still being hashed or after they are all written out.
TEST(FrameHashLog, LeavesNoFileWithoutCommit) {
    const std::vector<Picture> list = pictures();
    for (const bool finished : {false, true}) {
        ScratchDirectory scratch;
        {
            FrameHashLog log(scratch / "hashes.txt", 2);
            for (const Picture& p : list) {
                log.record(ScanOut{p.index, p.width, p.height, p.pixels.data()});
            }
            if (finished) {
                log.finish();
            }
        }
        EXPECT_TRUE(scratch.names().empty()) << (finished ? "finished" : "not finished");
    }
}
} // namespace
