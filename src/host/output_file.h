#pragma once
#include <cstdio>
#include <string>

// An output file that appears under its name only once it is complete: it is written under a
// temporary name beside it and renamed by `commit`. A path that names a device or a pipe
// (/dev/stdout, /dev/full, a FIFO) is written directly, as nothing could be renamed onto it.
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with `error()` set when the file cannot be created.
    bool open(const std::string& path);
    // Like `open`, for a file that another process writes: it writes to `write_path()`, and
    // `commit` then puts the file under its name.
    bool reserve(const std::string& path);
    const std::string& write_path() const { return temporary_.empty() ? path_ : temporary_; }
    FILE* stream() const { return stream_; }
    bool write(const void* data, size_t bytes);
    // Flushes, closes and renames; false with `error()` set when any write failed.
    bool commit();
    // For a reserved file whose writer failed: `message` becomes the error, nothing is left.
    void fail(const std::string& message);
    // Removes what was written (the temporary file), leaving nothing under either name.
    void abandon();

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    std::string path_;
    std::string temporary_;
    std::string error_;
    FILE* stream_ = nullptr;
    bool failed_ = false;
    bool reserved_ = false;
};
