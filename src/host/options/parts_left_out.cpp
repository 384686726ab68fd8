/*
 * Compares the parsed options with the BUILT_WITH_ constants and throws HostError at the first
 * request this build cannot meet. The window comes first, then the terminal view, the pictures and
 * the ROM video BIOSes, so a usage error is reported ahead of a missing service. Where several
 * options depend on one part, first_given picks the one the message names.
 */
#include "host/options/parts_left_out.h"

#include <initializer_list>

#include "host/core/exit_status.h"
#include "host/core/features.h"
#include "host/core/host_error.h"
#include "platform/video_bios_rom.h"

namespace {
// Pairs whether an option was given with the name to show for it.
struct Given {
    bool given;
    const char* option;
};

// The first of `options` that the command line gave, or null.
const char* first_given(std::initializer_list<Given> options) {
    // The order of the list decides: with both --vsync and --fullscreen given, the caller below
    // names --fullscreen, which it lists earlier.
    for (const Given& option : options) {
        if (option.given) {
            return option.option;
        }
    }
    return nullptr;
}

std::string built_without(const char* part) {
    return std::string("built without ") + part;
}
} // namespace

void refuse_parts_left_out(const Options& options) {
    const ViewOptions& view = options.view;
    if (!BUILT_WITH_WINDOW) {
        if (const char* option = first_given({{view.window_size.has_value(), "--window"},
                                              {view.fullscreen, "--fullscreen"},
                                              {view.integer_scale, "--integer-scale"},
                                              {view.vsync, "--vsync"}})) {
            throw HostError{EXIT_USAGE, built_without("the window") + ", so " + option +
                                            " cannot be used (see --help)"};
        }
        // Reached when none of the window's own options was given. The window is what a run uses
        // unless told otherwise, so even an empty command line has to be refused here.
        if (!options.headless && !view.terminal) {
            // Suggests --terminal only if this build has it, so that the advice does not lead to
            // the next refusal.
            throw HostError{EXIT_USAGE, built_without("the window") + ": play with " +
                                            (BUILT_WITH_TERMINAL ? "--terminal or " : "") +
                                            "--headless (see --help)"};
        }
    }
    if (!BUILT_WITH_TERMINAL && view.terminal) {
        throw HostError{EXIT_USAGE,
                        built_without("the terminal view") + ", so --terminal cannot be used"};
    }
    const OutputOptions& outputs = options.outputs;
    if (!BUILT_WITH_PICTURES) {
        if (const char* option =
                first_given({{!outputs.screenshots.empty(), "--screenshot"},
                             {!outputs.png_directory.empty(), "--png-dir"},
                             {!outputs.contact_sheet_path.empty(), "--contact-sheet"},
                             {outputs.picture_size.has_value(), "--picture-size"}})) {
            throw HostError{EXIT_USAGE, built_without("PNG pictures") + ", so " + option +
                                            " cannot be used (see --help)"};
        }
    }
    // Every name but the native one counts as a ROM here.
    if (!BUILT_WITH_ROM_BIOS && options.bios != NATIVE_VIDEO_BIOS) {
        throw HostError{EXIT_NO_SERVICE, built_without("the ROM video BIOSes") + ", so --bios " +
                                             options.bios + " cannot be used"};
    }
}
