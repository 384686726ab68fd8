#include "host/frame_hash_log.h"

#include <cinttypes>
#include <cstdio>

void FrameHashLog::record(const ScanOut& picture) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%" PRId64 " %016" PRIx64 "\n",
                                     picture.index, frame_hash(picture));
    file_.write(line, static_cast<size_t>(length));
}
