/*
 * Gathers each output path the user gave along with the option that gave it, then compares them by
 * file identity instead of by spelling. The first clash found is thrown as a usage error that
 * names both options. Files are compared with one another first, then with the PNG folder if there
 * is one.
 */
#include "host/options/distinct_outputs.h"

#include <vector>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/output_target.h"
#include "host/png/picture_outputs.h"

namespace {
struct NamedOutput {
    std::string option; // as the user wrote it, with its value
    std::string path;
};

std::vector<NamedOutput> file_outputs(const Options& options) {
    const OutputOptions& outputs = options.outputs;
    std::vector<NamedOutput> files;
    const auto add = [&](const std::string& option, const std::string& path) {
        // An empty path means the option was not given, so it cannot clash.
        if (!path.empty()) {
            files.push_back({option + " " + path, path});
        }
    };
    add("--record", outputs.record_path);
    add("--frame-hashes", options.frame_hashes_path);
    add("--timing-log", outputs.timing_log_path);
    for (const Screenshot& shot : outputs.screenshots) {
        files.push_back(
            {"--screenshot " + std::to_string(shot.scan_out) + ":" + shot.path, shot.path});
    }
    add("--contact-sheet", outputs.contact_sheet_path);
    return files;
}

[[noreturn]] void refuse(const std::string& first, const std::string& second) {
    throw HostError{EXIT_USAGE, first + " and " + second + " name one file (see --help)"};
}
} // namespace

void check_distinct_outputs(const Options& options) {
    const std::vector<NamedOutput> files = file_outputs(options);
    // Runs parallel to files: identities[i] belongs to files[i].
    std::vector<FileIdentity> identities;
    for (const NamedOutput& file : files) {
        identities.push_back(identity_of(file.path));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        // Stopping below i compares each pair once, never a file with itself, and names the
        // earlier entry first in the message.
        for (size_t j = 0; j < i; ++j) {
            if (identities[i] == identities[j]) {
                refuse(files[j].option, files[i].option);
            }
        }
    }
    const std::string& folder = options.outputs.png_directory;
    if (folder.empty()) {
        return;
    }
    const std::string png_dir = "--png-dir " + folder;
    const FileIdentity folder_identity = identity_of(folder);
    for (size_t i = 0; i < files.size(); ++i) {
        // The end of the links is what counts, so a link kept elsewhere still clashes when it
        // leads to a picture name inside the folder. Files there whose names is_picture_name
        // refuses are let through.
        const std::string end = end_of_links(files[i].path);
        if (identities[i] == folder_identity ||
            (is_picture_name(name_of(end)) && identity_of(folder_of(end)) == folder_identity)) {
            refuse(png_dir, files[i].option);
        }
    }
}
