/*
 * Picks a recording format from the text after the last dot of a path, ignoring case; no extension
 * or an unknown one gives no format.
 */
#include "host/record/recording_format.h"

#include <algorithm>
#include <cctype>

std::optional<RecordingFormat> recording_format_of(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // The dot must belong to the file name: in "shots.v2/take" it comes before the slash, so there
    // is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::nullopt;
    }
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "y4m") {
        return RecordingFormat::y4m;
    }
    if (extension == "mp4") {
        return RecordingFormat::mp4;
    }
    if (extension == "mkv") {
        return RecordingFormat::mkv;
    }
    if (extension == "webm") {
        return RecordingFormat::webm;
    }
    if (extension == "gif") {
        return RecordingFormat::gif;
    }
    return std::nullopt;
}
