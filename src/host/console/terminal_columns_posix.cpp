/*
 * Asks standard error's terminal for its width; failure or zero columns gives 80.
 */
#include "host/console/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

int terminal_columns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}
