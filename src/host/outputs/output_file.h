#pragma once
#include <cstdio>
#include <string>

#include "host/console/stray_files.h"
#include "host/outputs/output_target.h"

class AllOrNone;

// An output file that appears under its name only once it is complete and the run keeps it:
// it is written under a temporary name beside the file and renamed onto it by `commit`, so a
// file that was there stays as it was until then, mode and owner included. A symbolic link is
// followed to the file it ends at, which is the one replaced; a device or a FIFO (or a link to
// one) is written in place, as the shell's `>` would. Every failure throws HostError; a file
// destroyed before `commit` leaves nothing behind.
class OutputFile {
  public:
    enum class Writer {
        this_process,  // through `write`
        other_process, // by another process: at `write_path()`, or into `descriptor()`
    };

    // Creates the file under its temporary name, or opens the device or FIFO (waiting for the
    // FIFO's reader); throws HostError: 73 when it cannot be (or a file there could not be
    // replaced), 130 or 131 when the wait for a reader is interrupted.
    explicit OutputFile(std::string path, Writer writer = Writer::this_process);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Written in place: another process writes to `descriptor()`, not to a path.
    bool in_place() const { return target_.kind == OutputTarget::Kind::in_place; }
    const std::string& write_path() const { return temporary_path_; }
    int descriptor() const { return descriptor_; }
    // In place, and the reader of that pipe or FIFO has gone.
    bool reader_gone() const;

    // Throws HostError: 74 when the write fails, 141 (and no message) when the pipe or FIFO it
    // goes to was closed by its reader; in place, as `write_to_reader` does when the run must
    // stop while the reader takes nothing.
    void write(const void* data, size_t bytes);
    // Flushes and closes what was written, under the temporary name; throws as `write` does.
    void finish();
    // Finishes, then gives the file its name; throws HostError (74), leaving nothing, when
    // that fails.
    void commit();
    // Finishes, then hands the file to `all`, which gives it its name with the run's others.
    void stage(AllOrNone& all);
    // Removes what was written (the temporary file), leaving nothing under either name; a
    // `commit` after it does nothing.
    void abandon();

    const std::string& path() const { return path_; }
    // The file that is made or replaced: `path()` after its symbolic links.
    const std::string& target_path() const { return target_.path; }

  private:
    void create_temporary();
    // The system's side: the new file's mode, and a replaced file's owner and mode kept.
    void give_temporary_the_targets_mode();
    void open_in_place();
    [[noreturn]] void fail(int status, int error);

    std::string path_;
    OutputTarget target_;
    std::string temporary_path_;
    Stray temporary_;
    int descriptor_ = -1;
    FILE* stream_ = nullptr;
    bool finished_ = false;
};
