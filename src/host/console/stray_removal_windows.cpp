/*
 * Removes a stray folder and ends stray processes through the Win32 API. Files are deleted one by
 * one as the listing finds them, and the folder then goes only if it is empty. Processes are
 * opened by ID, and one that cannot be opened is passed over; the wait for one has no time limit.
 */
#include "host/console/stray_removal.h"

#include <cstring>
#include <windows.h>

void remove_folder(const char* path) {
    char pattern[MAX_PATH];
    const size_t length = std::strlen(path);
    // The 3 bytes are the backslash, the star and the terminating zero, so with a MAX_PATH of 260
    // a path of up to 257 bytes fits. For a longer one only the removal of the folder itself is
    // tried.
    if (length + 3 <= sizeof pattern) {
        std::memcpy(pattern, path, length);
        std::memcpy(pattern + length, "\\*", 3);
        WIN32_FIND_DATAA entry;
        const HANDLE found = ::FindFirstFileA(pattern, &entry);
        if (found != INVALID_HANDLE_VALUE) {
            do {
                char file[MAX_PATH];
                const size_t name = std::strlen(entry.cFileName);
                // Subfolders are skipped, and "." and ".." with them. The strict comparison keeps
                // a byte for the terminating zero that is copied with the name.
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    length + 1 + name < sizeof file) {
                    std::memcpy(file, path, length);
                    file[length] = '\\';
                    std::memcpy(file + length + 1, entry.cFileName, name + 1);
                    ::DeleteFileA(file);
                }
            } while (::FindNextFileA(found, &entry));
            ::FindClose(found);
        }
    }
    ::RemoveDirectoryA(path);
}

// The programs trails starts on Windows are single processes, known by their ID.
void kill_process_group(pid_t group) {
    if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(group))) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
}

void wait_for_process(pid_t process) {
    if (const HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process))) {
        ::WaitForSingleObject(handle, INFINITE);
        ::CloseHandle(handle);
    }
}
