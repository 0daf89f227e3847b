// Reading a whole file into memory, and replacing a file atomically.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>

namespace codec {

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

struct FileBytes {
    std::unique_ptr<std::uint8_t, FreeDeleter> data;
    std::size_t size = 0;

    std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

// The whole file, at most kMaxFileBytes; false with the reason otherwise.
bool readWholeFile(const char* path, FileBytes& file);

// Calls write on a new temporary file beside path, then renames it over path: an existing file
// is replaced whole or not at all. write returns false on failure (it may have recorded a
// reason). On any failure the temporary file is removed and false returned with the reason.
bool replaceFile(const char* path, const std::function<bool(std::FILE*)>& write);

} // namespace codec
