#include "host/console/stray_files.h"
#include "host/console/stray_removal.h"

#include <atomic>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace {
// Far more than a run makes at once: a few outputs, their work folders, an encoder; the
// pictures of a folder of them are found in their folder.
constexpr int SLOTS = 4096;

struct Slot {
    std::atomic<int> kind{0}; // a Stray::Kind, or -1 while it is being filled
    std::atomic<const char*> path{nullptr};
    std::atomic<pid_t> group{0};
};
Slot slots[SLOTS];
std::atomic<int> slots_used{0}; // no slot from here on has ever been taken

int take_slot(Stray::Kind kind, const char* path, pid_t group) {
    for (int i = 0; i < SLOTS; ++i) {
        int free = 0;
        if (slots[i].kind.compare_exchange_strong(free, -1)) {
            slots[i].path.store(path);
            slots[i].group.store(group);
            slots[i].kind.store(static_cast<int>(kind));
            int used = slots_used.load();
            while (used < i + 1 && !slots_used.compare_exchange_weak(used, i + 1)) {
            }
            return i;
        }
    }
    return -1; // not registered: left for the ordinary clean-up alone
}

void remove_one(Stray::Kind kind, const char* path, pid_t group) {
    switch (kind) {
    case Stray::Kind::file:
        ::unlink(path);
        break;
    case Stray::Kind::folder:
        remove_folder(path);
        break;
    case Stray::Kind::empty_folder:
        ::rmdir(path);
        break;
    case Stray::Kind::process_group:
        kill_process_group(group);
        break;
    default:
        break;
    }
}
} // namespace

Stray::Stray(Kind kind, const std::string& path)
    : kind_(kind), path_(std::make_unique<char[]>(path.size() + 1)) {
    std::memcpy(path_.get(), path.c_str(), path.size() + 1);
    slot_ = take_slot(kind_, path_.get(), 0);
}

Stray::Stray(pid_t group) : kind_(Kind::process_group), group_(group) {
    slot_ = take_slot(kind_, nullptr, group_);
}

Stray::~Stray() {
    release();
}

Stray::Stray(Stray&& other) noexcept
    : kind_(std::exchange(other.kind_, Kind::none)), path_(std::move(other.path_)),
      group_(other.group_), slot_(std::exchange(other.slot_, -1)) {}

Stray& Stray::operator=(Stray&& other) noexcept {
    if (this != &other) {
        release();
        kind_ = std::exchange(other.kind_, Kind::none);
        path_ = std::move(other.path_);
        group_ = other.group_;
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

void Stray::remove() {
    if (kind_ != Kind::none) {
        remove_one(kind_, path_.get(), group_);
    }
    release();
}

void Stray::release() {
    if (slot_ >= 0) {
        slots[slot_].kind.store(0);
        slot_ = -1;
    }
    kind_ = Kind::none;
}

void remove_strays() {
    const int used = slots_used.load();
    // The processes first, so that none of them makes a file again once it has gone.
    for (int i = 0; i < used; ++i) {
        if (slots[i].kind.load() == static_cast<int>(Stray::Kind::process_group)) {
            const pid_t group = slots[i].group.load();
            remove_one(Stray::Kind::process_group, nullptr, group);
            wait_for_process(group);
        }
    }
    // Then what is in the folders made for outputs, then those folders, the deepest first.
    for (const Stray::Kind last : {Stray::Kind::file, Stray::Kind::folder}) {
        for (int i = 0; i < used; ++i) {
            const int kind = slots[i].kind.load();
            if (kind == static_cast<int>(last)) {
                remove_one(last, slots[i].path.load(), 0);
            }
        }
    }
    for (int i = used - 1; i >= 0; --i) {
        if (slots[i].kind.load() == static_cast<int>(Stray::Kind::empty_folder)) {
            remove_one(Stray::Kind::empty_folder, slots[i].path.load(), 0);
        }
    }
}
