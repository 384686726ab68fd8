#pragma once
#include <cstdio>
#include <string>

// An output file that appears under its name only once it is complete: it is written under a
// temporary name beside it and renamed by `commit`. A path that names a device or a pipe
// (/dev/stdout, /dev/full, a FIFO) is written directly, as nothing could be renamed onto it.
// Every failure throws HostError; a file destroyed before `commit` leaves nothing behind.
class OutputFile {
  public:
    enum class Writer {
        this_process,  // through `write`
        other_process, // by another process, at `write_path()`
    };

    // Creates the file under its temporary name; throws HostError (73) when it cannot be.
    explicit OutputFile(std::string path, Writer writer = Writer::this_process);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& write_path() const { return temporary_.empty() ? path_ : temporary_; }
    // Throws HostError (74) when the write fails: the run ends there.
    void write(const void* data, size_t bytes);
    // Flushes, closes and renames; throws HostError (74), leaving nothing, when that fails.
    void commit();
    // Removes what was written (the temporary file), leaving nothing under either name; a
    // `commit` after it does nothing.
    void abandon();

    const std::string& path() const { return path_; }

  private:
    [[noreturn]] void fail(int status, const std::string& reason);

    std::string path_;
    std::string temporary_;
    FILE* stream_ = nullptr;
};
