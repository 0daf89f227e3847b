// Writing a whole buffer to a file descriptor through short writes and interrupted calls.
#pragma once

#include <cerrno>
#include <cstdint>
#include <span>
#include <unistd.h>

namespace platform::core {

// False when the descriptor takes no more (a full disk, a closed pipe).
inline bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(std::size_t(written));
    }
    return true;
}

} // namespace platform::core
