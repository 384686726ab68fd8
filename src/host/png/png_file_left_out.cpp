#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/png/png_file.h"

// Built without libpng: the command line refuses the picture outputs, and a screenshot asked
// for by key is told why there is none.
void write_png(OutputFile&, const Picture&, Ratio, PngCompression) {
    throw HostError{EXIT_NO_SERVICE, "built without PNG pictures: no screenshot taken"};
}

void save_png(const std::string&, const Picture&, Ratio, PngCompression) {
    throw HostError{EXIT_NO_SERVICE, "built without PNG pictures: no screenshot taken"};
}
