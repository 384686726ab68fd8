/*
 * Puts exit statuses into words: a table for the whole program, and one line for a status of the
 * show itself.
 */
#include "host/core/exit_status.h"

const std::vector<ExitStatusMeaning>& exit_status_meanings() {
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid for callers.
    static const std::vector<ExitStatusMeaning> meanings = {
        {0, "the show ran (or a key ended it)"},
        {1, "the show found no VBE 2.0 controller"},
        {2, "the show could not set its 320x200x32 mode"},
        {64, "bad usage"},
        {69, "a needed service is missing (display, terminal, ffmpeg)"},
        {73, "an output cannot be made (a file, or a scan-out the show did not reach)"},
        {74, "writing an output failed (disk full, ffmpeg failed)"},
        {130, "interrupted (wound down by the first, stopped by the second)"},
        {131, "quit (Ctrl+\\): stopped at once, no file written"},
        {141, "the pipe or FIFO written to was closed by its reader"},
        {255, "a fatal error of the show's display or DPMI layer, the emulated PC or the "
              "window's display"},
    };
    return meanings;
}

// The number always comes first; only 1, 2 and 255 add a cause, so 0 gives just "the show ended
// with status 0".
std::string show_status_meaning(int status) {
    const std::string ended = "the show ended with status " + std::to_string(status);
    switch (status) {
    case 1:
        return ended + ": no VBE 2.0 controller answered";
    case 2:
        return ended + ": its 320x200x32 mode could not be set";
    case EXIT_FATAL:
        return ended + ": a fatal error of its display or DPMI layer";
    default:
        return ended;
    }
}
