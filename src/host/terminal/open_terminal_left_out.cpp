#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/terminal/open_terminal.h"

// Built without the terminal view: the command line refuses --terminal, so this is not
// reached from it.
std::unique_ptr<View> open_terminal(Ratio) {
    throw HostError{EXIT_NO_SERVICE, "built without the terminal view"};
}
