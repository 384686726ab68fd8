/*
 * Empties and removes a stray folder, and kills and reaps stray processes. Directory entries are
 * read raw in batches and unlinked, starting again from the top after each batch that removed
 * something. The folder itself then goes only if it is empty.
 */
#include "host/console/stray_removal.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// With system calls only.
void remove_folder(const char* path) {
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        alignas(8) static char entries[16384];
        for (;;) {
            const long bytes = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
            if (bytes <= 0) {
                break;
            }
            bool removed = false;
            for (long at = 0; at < bytes;) {
                // struct linux_dirent64: inode (8), offset (8), length (2), type (1), name.
                unsigned short length = 0;
                // The length lies at 8 + 8 = 16 and the name at 16 + 2 + 1 = 19.
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* name = entries + at + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                    removed |= ::unlinkat(folder, name, 0) == 0;
                }
                at += length;
            }
            // A batch of nothing but subfolders, which this unlink cannot remove, would otherwise
            // be read again for ever.
            if (!removed) {
                break;
            }
            ::lseek(folder, 0, SEEK_SET);
        }
        ::close(folder);
    }
    ::rmdir(path);
}

// The negative ID addresses the whole group; the second call reaches the process itself even where
// no group with that ID exists.
void kill_process_group(pid_t group) {
    ::kill(-group, SIGKILL);
    ::kill(group, SIGKILL);
}

void wait_for_process(pid_t process) {
    ::waitpid(process, nullptr, 0);
}
