/*
 * Takes the width of standard error's console window, or 80 when the query fails.
 */
#include "host/console/status_line.h"

#include <windows.h>

int terminal_columns() {
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &console) &&
        console.srWindow.Right >= console.srWindow.Left) {
        // Both edges are inclusive: 0 to 79 is 80 columns.
        return console.srWindow.Right - console.srWindow.Left + 1;
    }
    return 80;
}
