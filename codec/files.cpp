// Reading whole files and replacing files atomically.
#include "codec/files.h"

#include "codec/codec.h"
#include "codec/failure.h"
#include "codec/picture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace codec {
namespace {

// Owns a file descriptor and closes it on every return path of readWholeFile. A negative value
// means there is none.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The block is released with std::free through FileBytes' FreeDeleter. The function returns false
// if allocation fails.
bool allocate(FileBytes& file, std::size_t capacity) {
    file.data.reset(static_cast<std::uint8_t*>(allocateBlock(capacity)));
    return file.data != nullptr;
}

bool grow(FileBytes& file, std::size_t& capacity) {
    // Doubles the capacity but caps it at the limit plus one byte. That single extra byte is
    // enough to tell that a file is too large. For example, 400 MiB doubles to 800 MiB but is cut
    // to 512 MiB + 1.
    const std::size_t larger = std::min(capacity * 2, std::size_t(kMaxFileBytes) + 1);
    FileBytes bigger;
    if (!allocate(bigger, larger)) return false;
    // Only the bytes read so far are copied. The old block is freed when data is reassigned.
    std::memcpy(bigger.data.get(), file.data.get(), file.size);
    file.data = std::move(bigger.data);
    capacity = larger;
    return true;
}

Failure tooLarge(const char* path) {
    return fail("file '%s' is too large: more than the limit of %lld bytes", path,
                static_cast<long long>(kMaxFileBytes));
}

Failure notRegular(const char* path) {
    return fail("cannot open file '%s': it is not a regular file", path);
}

// A new file takes the usual permissions; a replaced one keeps its own.
mode_t modeFor(const char* path) {
    struct stat existing;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    if (::stat(path, &existing) == 0) return existing.st_mode & 07777;
    // The umask can only be read by setting it, so it is set to 0 and restored right away.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Finishes the temporary file: written, flushed to the disk and closed.
bool finish(std::FILE* out, bool written, int& error) {
    // The data is flushed and synced before the rename, so the replacement holds what was written.
    // errno is saved before fclose can change it.
    written = written && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    if (!written) error = errno;
    // A failing fclose counts only if every earlier step succeeded, so the first error is the one
    // kept.
    if (std::fclose(out) != 0 && written) {
        error = errno;
        written = false;
    }
    return written;
}

} // namespace

bool readWholeFile(const char* path, FileBytes& file) {
    // Only a regular file (or a link to one) is opened: a FIFO's open would wait for a writer
    // for ever. A non-blocking open cannot wait either, should the file be swapped meanwhile.
    struct stat info;
    if (::stat(path, &info) != 0)
        return fail("cannot open file '%s': %s", path, std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return fail("cannot read file '%s': %s", path, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) return notRegular(path);
    // The second check, fstat on the open descriptor, catches a path that was swapped for
    // something else after the first stat.
    const Descriptor input{::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (input.fd < 0) return fail("cannot open file '%s': %s", path, std::strerror(errno));
    if (::fstat(input.fd, &info) != 0)
        return fail("cannot read file '%s': %s", path, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return notRegular(path);
    // Clears O_NONBLOCK again so that the reads below wait normally.
    if (::fcntl(input.fd, F_SETFL, ::fcntl(input.fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return fail("cannot read file '%s': %s", path, std::strerror(errno));
    if (info.st_size > kMaxFileBytes) return tooLarge(path);
    // One more byte than the size lets a file that grows meanwhile be noticed.
    std::size_t capacity = std::size_t(info.st_size) + 1;
    file.size = 0;
    if (!allocate(file, capacity)) return fail("out of memory for file '%s'", path);
    for (;;) {
        if (file.size == capacity) {
            // At this point capacity is the limit plus one and full, so size exceeds the limit and
            // tooLarge is reported below.
            if (capacity > std::size_t(kMaxFileBytes)) break; // one byte past the limit
            if (!grow(file, capacity)) return fail("out of memory for file '%s'", path);
        }
        const ssize_t count = ::read(input.fd, file.data.get() + file.size, capacity - file.size);
        // Retries a read that was interrupted by a signal.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail("cannot read file '%s': %s", path, std::strerror(errno));
        if (count == 0) break;
        file.size += std::size_t(count);
    }
    if (file.size > std::size_t(kMaxFileBytes)) return tooLarge(path);
    return true;
}

bool replaceFile(const char* path, const std::function<bool(std::FILE*)>& write) {
    const std::string target(path);
    const std::size_t slash = target.rfind('/');
    // The folder keeps its trailing slash so that the temporary file name can be appended to it
    // directly.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    // A path that ends in '/' leaves the name empty.
    if (name.empty()) return fail("cannot write '%s': not a file name", path);
    // For example, "pics/a.bmp" gives "pics/.a.bmp.XXXXXX" and "a.bmp" gives ".a.bmp.XXXXXX".
    // mkostemp replaces the X's. Staying in the same folder keeps the rename on one file system.
    std::string temporary = (slash == std::string::npos ? "" : folder) + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail("cannot create a temporary file in '%s': %s", folder.c_str(),
                    std::strerror(errno));
    ::fchmod(fd, modeFor(path));
    std::FILE* out = ::fdopen(fd, "wb");
    // Saved in case fdopen failed.
    int error = errno;
    // write runs only when fdopen succeeded. finish closes the stream, and with it the descriptor.
    bool written = out && finish(out, write(out), error);
    // If fdopen failed, the descriptor is still open and is closed here.
    if (!out) ::close(fd);
    if (written && ::rename(temporary.c_str(), path) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return fail("cannot replace '%s': %s", path, std::strerror(error));
    }
    if (written) return true;
    ::unlink(temporary.c_str());
    // A reason already recorded, for example by write, is kept in preference to the generic errno
    // message.
    if (*failureReason()) return false;
    return fail("cannot write '%s': %s", path, std::strerror(error));
}

} // namespace codec
