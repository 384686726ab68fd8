/*
 * Saves single pictures and runs at most one recording at a time, reporting on standard error.
 * `toggle_recording` starts a recording with the picture on show, `take` feeds it the following
 * ones, and a second toggle or `finish` completes and commits it. A HostError with a message is
 * reported and drops the recording concerned; one without a message goes on to the caller.
 */
#include "host/hotkey_files.h"

#include <cstdio>

#include "host/core/host_error.h"
#include "host/png/picture_outputs.h"
#include "host/record/make_recording.h"

namespace {
// Scan-out 42 becomes trails-00042.png; longer numbers simply take more digits, and the buffer
// holds the longest 64-bit one. An existing final slash in the directory is not doubled.
std::string name_for(const std::string& directory, int64_t scan_out, const char* extension) {
    char name[48];
    std::snprintf(name, sizeof name, "trails-%05lld.%s", static_cast<long long>(scan_out),
                  extension);
    if (directory.empty()) {
        return name;
    }
    return directory + (directory.back() == '/' ? "" : "/") + name;
}
} // namespace

HotkeyFiles::~HotkeyFiles() = default;

// A failure that is not said (a signal's) stops the run as anywhere else.
void HotkeyFiles::say_failure(const HostError& failure, const char* outcome) {
    if (failure.message.empty()) {
        throw failure;
    }
    warn(failure.message + " (" + outcome + "; the show goes on)");
}

void HotkeyFiles::save_screenshot(int64_t index, const Picture& picture) {
    const std::string path = name_for(settings_.directory, index, "png");
    try {
        ::save_screenshot(path, {index, picture.width, picture.height, picture.pixels.data()},
                          settings_.picture_size, settings_.aspect);
        warn("saved " + path);
        // The folder is the one the user chose: the note on the screen names the file only.
        note_ = "saved " + path.substr(path.find_last_of('/') + 1);
    } catch (const HostError& failure) {
        say_failure(failure, "not saved");
    }
}

void HotkeyFiles::toggle_recording(int64_t index, const Picture& picture) {
    try {
        if (recording_) {
            // Moved out first, so that `recording_` is already empty if `finish` or `commit`
            // throws, and the unfinished output is destroyed with the local pointer.
            std::unique_ptr<ScanOutOutput> recording = std::move(recording_);
            recording->finish();
            recording->commit();
            warn("recorded " + recording_path_);
        } else {
            recording_path_ = name_for(settings_.directory, index, "mp4");
            RecordingRequest request;
            request.path = recording_path_;
            // Open-ended, as the scan-out at which the watcher will stop is not known yet.
            request.selection = {{index, INT64_MAX}, 1};
            request.square_pixels = settings_.square_pixels;
            request.crt = settings_.crt;
            recording_ = make_recording(request);
            recording_->take({index, picture.width, picture.height, picture.pixels.data()});
            warn("recording " + recording_path_ + " (Ctrl+Shift+F5 stops)");
        }
    } catch (const HostError& failure) {
        // Reset before `say_failure`, which may throw itself. A recording whose very first `take`
        // failed is dropped here too.
        recording_.reset();
        say_failure(failure, "not recorded");
    }
}

void HotkeyFiles::take(const ScanOut& picture) {
    if (recording_) {
        try {
            recording_->take(picture);
        } catch (const HostError& failure) {
            recording_.reset();
            say_failure(failure, "recording stopped, nothing kept");
        }
    }
}

void HotkeyFiles::finish() {
    if (recording_) {
        std::unique_ptr<ScanOutOutput> recording = std::move(recording_);
        try {
            recording->finish();
            recording->commit();
            warn("recorded " + recording_path_);
        } catch (const HostError& failure) {
            // Does not go through `say_failure`, whose text promises that the show goes on.
            if (failure.message.empty()) {
                throw;
            }
            warn(failure.message + " (not recorded)");
        }
    }
}
