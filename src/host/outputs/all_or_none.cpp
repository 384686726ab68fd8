/*
 * Puts a set of finished temporary files under their final names together, or puts back what was
 * there. Renames, removals, strays and follow-up actions are queued first; commit then makes each
 * rename and notes in `done` how it was made, which is what undo needs to reverse it. Old files
 * are deleted only after the last rename has succeeded. Without a successful commit, the
 * destructor removes the temporaries and strays.
 */
#include "host/outputs/all_or_none.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/file_system.h"
#include "host/outputs/output_target.h"

namespace {
// These errors mean that the kind of rename is not available here, so another way is worth trying;
// others, such as EACCES, are real failures.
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
    const bool taken = link_status(step.final, there);
    if (taken && S_ISDIR(there.st_mode)) {
        // A swap would put the folder where the temporary was.
        throw HostError{EXIT_WRITE_FAILED, step.shown + ": " + std::strerror(EISDIR)};
    }
    // Refuses to replace, so a file that appeared since the look above gives EEXIST and is handled
    // as taken below.
    if (!taken && rename_not_replacing(step.temporary, step.final)) {
        step.done = Done::made;
        return;
    }
    int error = errno;
    if (!taken && unsupported(error) && rename_replacing(step.temporary, step.final)) {
        step.done = Done::made;
        return;
    }
    if (taken || error == EEXIST) {
        if (rename_exchanging(step.temporary, step.final)) {
            step.done = Done::swapped;
            return;
        }
        error = errno;
        if (unsupported(error)) {
            // No swap here: the earlier file goes aside first, under a name of our own.
            std::string aside = temporary_beside(step.final, ".replaced-");
            // Creates the file to reserve an unused name; the earlier file is then renamed over
            // it.
            const int fd = make_temporary_file(aside);
            error = errno;
            if (fd >= 0) {
                ::close(fd);
                if (!rename_replacing(step.final, aside)) {
                    error = errno;
                    ::unlink(aside.c_str());
                } else if (!rename_replacing(step.temporary, step.final)) {
                    error = errno;
                    // Puts the earlier file back; the error was saved first, so the message still
                    // tells why the new one failed.
                    rename_replacing(aside, step.final);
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
        // The new file returns to its temporary name, where take_temporaries_away will find it.
        rename_replacing(step.final, step.temporary);
        break;
    case Done::swapped:
        rename_exchanging(step.temporary, step.final);
        break;
    case Done::set_aside:
        // The new file must leave the name before the earlier one can come back to it.
        rename_replacing(step.final, step.temporary);
        rename_replacing(step.aside, step.final);
        break;
    case Done::nothing:
        break;
    }
    step.done = Done::nothing;
}

// Goes backwards so that two steps with the same final name unwind properly: the second gives back
// the first one's file before the first is undone.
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
        // Lasts to the end of this block, so it covers the renames, a possible undo and the
        // deletions, but not the actions after it.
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
            // After a swap the temporary name holds the earlier file.
            if (step.done == Done::swapped) {
                ::unlink(step.temporary.c_str());
            } else if (step.done == Done::set_aside) {
                ::unlink(step.aside.c_str());
            }
        }
        // Cleared so that take_temporaries_away has only the strays left to remove.
        steps_.clear();
        for (const std::string& path : removals_) {
            ::unlink(path.c_str());
        }
        removals_.clear();
        take_temporaries_away();
    }
    // The files are in place by now: an action that throws undoes none of them.
    for (const auto& action : after_) {
        action();
    }
    after_.clear();
}
