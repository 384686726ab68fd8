#include "host/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OutputFile::~OutputFile() {
    abandon();
}

bool OutputFile::open(const std::string& path) {
    path_ = path;
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error_ = path + ": is a directory";
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        stream_ = std::fopen(path.c_str(), "wbe");
        if (stream_ == nullptr) {
            error_ = path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    std::string pattern = path + ".partial-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(
        fd, 0644 & ~[] {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }());
    temporary_ = pattern;
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
        error_ = path + ": " + std::strerror(errno);
        ::close(fd);
        abandon();
        return false;
    }
    return true;
}

bool OutputFile::reserve(const std::string& path) {
    if (!open(path)) {
        return false;
    }
    if (std::fclose(stream_) != 0) {
        stream_ = nullptr;
        error_ = path + ": " + std::strerror(errno);
        abandon();
        return false;
    }
    stream_ = nullptr;
    reserved_ = true;
    return true;
}

void OutputFile::fail(const std::string& message) {
    failed_ = true;
    error_ = message;
    abandon();
}

bool OutputFile::write(const void* data, size_t bytes) {
    if (failed_ || stream_ == nullptr) {
        return false;
    }
    if (std::fwrite(data, 1, bytes, stream_) != bytes) {
        failed_ = true;
        error_ = path_ + ": " + std::strerror(errno);
    }
    return !failed_;
}

bool OutputFile::commit() {
    if (stream_ == nullptr && !reserved_) {
        return false;
    }
    if (stream_ != nullptr) {
        if (std::fflush(stream_) != 0 && !failed_) {
            failed_ = true;
            error_ = path_ + ": " + std::strerror(errno);
        }
        if (std::ferror(stream_) && !failed_) {
            failed_ = true;
            error_ = path_ + ": write error";
        }
        const int closed = std::fclose(stream_);
        stream_ = nullptr;
        if (closed != 0 && !failed_) {
            failed_ = true;
            error_ = path_ + ": " + std::strerror(errno);
        }
    }
    reserved_ = false;
    if (failed_) {
        abandon();
        return false;
    }
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            error_ = path_ + ": " + std::strerror(errno);
            abandon();
            return false;
        }
        temporary_.clear();
    }
    return true;
}

void OutputFile::abandon() {
    reserved_ = false;
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
