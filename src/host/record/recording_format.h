#pragma once
#include <optional>
#include <string>

enum class RecordingFormat { y4m, mp4, mkv, webm, gif };

// The format a recording's file name asks for, by its extension (in any case).
std::optional<RecordingFormat> recording_format_of(const std::string& path);
