// Feeds arbitrary text to the INI reader as the settings reader uses it, checking that every
// copy stays inside its buffer and ends in a zero.
#include "platform/core/profile.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds) __builtin_trap();
}

void readString(std::string_view text, const char* key, int size) {
    char buffer[80];
    std::memset(buffer, 'Z', sizeof buffer);
    const int copied =
        platform::core::profileStringFromText(text, "MAIN", key, "default", buffer, size);
    if (size == 0) {
        check(copied == 0 && buffer[0] == 'Z');
        return;
    }
    check(copied >= 0 && copied < size && buffer[copied] == '\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const int bufferSize : {0, 1, 8, 64})
        for (const char* key : {"name", "image", ""})
            readString(text, key, bufferSize);
    platform::core::profileIntFromText(text, "MAIN", "scr_cx", -1234567890);
    return 0;
}
