// A full disk for the span of a scope, without root: writes to regular files past a few bytes
// fail (EFBIG from the file size limit, with its signal ignored) just as writes to a full disk
// fail (ENOSPC). Pipes and sockets are not touched.
#pragma once

#include <csignal>
#include <sys/resource.h>

class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes = 100) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    void (*signal_)(int);
    rlimit saved_{};
};
