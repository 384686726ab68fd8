#pragma once
#include <memory>
#include <string>
#include <sys/types.h>

// What a run makes for the time being: a temporary file, a work folder with the files in it, a
// process group it started. Each is registered while it is the run's to take away, so that a
// run stopped at once by a signal takes them away from the handler (`remove_strays`) before
// it ends: nothing of the run's is left however it ends.
class Stray {
  public:
    enum class Kind {
        none,
        file,
        folder,       // with the files in it
        empty_folder, // one made for outputs, taken away only if nothing else is in it
        process_group,
    };

    Stray() = default;
    Stray(Kind kind, const std::string& path); // a file or a folder
    explicit Stray(pid_t group);
    ~Stray(); // unregisters it, removing nothing
    Stray(Stray&& other) noexcept;
    Stray& operator=(Stray&& other) noexcept;
    Stray(const Stray&) = delete;
    Stray& operator=(const Stray&) = delete;

    bool empty() const { return kind_ == Kind::none; }
    const char* path() const { return path_.get(); }
    // Takes it away now (a file, or a folder and the files in it) and unregisters it.
    void remove();
    // It is no longer the run's to take away: unregistered, left as it is.
    void release();

  private:
    Kind kind_ = Kind::none;
    std::unique_ptr<char[]> path_; // where the handler finds it, whatever moves the Stray
    pid_t group_ = 0;
    int slot_ = -1;
};

// Kills the registered process groups, then removes the registered files and folders (with the
// files in them). Async-signal-safe: for a signal handler of the thread that registers.
void remove_strays();
