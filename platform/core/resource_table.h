// The table of embedded resources, generated at build time (cmake/Embed.cmake).
#pragma once

#include <cstddef>

namespace platform::core {

struct ResourceEntry {
    int id;
    const char* type; // nullptr ends the table
    const unsigned char* data;
    std::size_t size;
};

extern const ResourceEntry kResourceTable[];

} // namespace platform::core
