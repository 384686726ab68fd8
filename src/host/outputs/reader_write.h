#pragma once
#include <cstddef>
#include <string>

// Writes all of `bytes` to `descriptor`, a pipe, FIFO or device that another process reads,
// opened for non-blocking writes, so that the run is never blocked when it must stop: while the
// reader takes nothing, a second interrupt or a quit throws HostError as `stop_if_asked` does,
// and after the first interrupt a reader that takes nothing for 5 seconds stops the run (130,
// with a line naming `name`). Returns 0, or the errno of a write that failed.
int write_to_reader(int descriptor, const void* data, size_t bytes, const std::string& name);

// Makes the writes to `descriptor` (our own open of it) return rather than wait, as
// `write_to_reader` expects where the system allows it.
void set_non_blocking(int descriptor);
