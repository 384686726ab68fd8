#include "host/outputs/all_or_none.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/output_target.h"

namespace {
// renameat2's flags; the call fails with EINVAL where the file system does not know them.
bool rename_with(const std::string& from, const std::string& to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0;
}

bool unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}
} // namespace

AllOrNone::~AllOrNone() {
    take_temporaries_away();
}

void AllOrNone::rename(std::string temporary, std::string final, std::string shown) {
    steps_.push_back({std::move(temporary), std::move(final), std::move(shown), Done::nothing, {}});
}

void AllOrNone::remove(std::string path) {
    removals_.push_back(std::move(path));
}

void AllOrNone::take(Stray stray) {
    strays_.push_back(std::move(stray));
}

void AllOrNone::after(std::function<void()> action) {
    after_.push_back(std::move(action));
}

void AllOrNone::make(Step& step) {
    struct stat there {};
    const bool taken = ::lstat(step.final.c_str(), &there) == 0;
    if (taken && S_ISDIR(there.st_mode)) {
        // A swap would put the folder where the temporary was.
        throw HostError{EXIT_WRITE_FAILED, step.shown + ": " + std::strerror(EISDIR)};
    }
    if (!taken && rename_with(step.temporary, step.final, RENAME_NOREPLACE)) {
        step.done = Done::made;
        return;
    }
    int error = errno;
    if (!taken && unsupported(error) &&
        std::rename(step.temporary.c_str(), step.final.c_str()) == 0) {
        step.done = Done::made;
        return;
    }
    if (taken || error == EEXIST) {
        if (rename_with(step.temporary, step.final, RENAME_EXCHANGE)) {
            step.done = Done::swapped;
            return;
        }
        error = errno;
        if (unsupported(error)) {
            // No swap here: the earlier file goes aside first, under a name of our own.
            std::string aside = temporary_beside(step.final, ".replaced-");
            const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
            error = errno;
            if (fd >= 0) {
                ::close(fd);
                if (std::rename(step.final.c_str(), aside.c_str()) != 0) {
                    error = errno;
                    ::unlink(aside.c_str());
                } else if (std::rename(step.temporary.c_str(), step.final.c_str()) != 0) {
                    error = errno;
                    std::rename(aside.c_str(), step.final.c_str());
                } else {
                    step.aside = aside;
                    step.done = Done::set_aside;
                    return;
                }
            }
        }
    }
    throw HostError{EXIT_WRITE_FAILED, step.shown + ": " + std::strerror(error)};
}

void AllOrNone::undo(Step& step) {
    switch (step.done) {
    case Done::made:
        std::rename(step.final.c_str(), step.temporary.c_str());
        break;
    case Done::swapped:
        rename_with(step.temporary, step.final, RENAME_EXCHANGE);
        break;
    case Done::set_aside:
        std::rename(step.final.c_str(), step.temporary.c_str());
        std::rename(step.aside.c_str(), step.final.c_str());
        break;
    case Done::nothing:
        break;
    }
    step.done = Done::nothing;
}

void AllOrNone::undo_all() {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        undo(*step);
    }
}

void AllOrNone::take_temporaries_away() {
    for (const Step& step : steps_) {
        ::unlink(step.temporary.c_str());
    }
    steps_.clear();
    for (Stray& stray : strays_) {
        stray.remove();
    }
    strays_.clear();
}

void AllOrNone::commit() {
    // A run already told to stop at once writes nothing.
    if (stop_at_once_asked()) {
        stop_if_asked();
    }
    {
        const AtOnceHeld held;
        try {
            for (Step& step : steps_) {
                make(step);
            }
            // One that came meanwhile is obeyed as if it had come first.
            if (stop_at_once_asked()) {
                stop_if_asked();
            }
        } catch (...) {
            undo_all();
            throw;
        }
        // Every name is the new file's: what was under them goes.
        for (const Step& step : steps_) {
            if (step.done == Done::swapped) {
                ::unlink(step.temporary.c_str());
            } else if (step.done == Done::set_aside) {
                ::unlink(step.aside.c_str());
            }
        }
        steps_.clear();
        for (const std::string& path : removals_) {
            ::unlink(path.c_str());
        }
        removals_.clear();
        take_temporaries_away();
    }
    for (const auto& action : after_) {
        action();
    }
    after_.clear();
}
