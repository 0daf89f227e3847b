// Helpers shared by the codec tests: fixture files, reference pixels and comparisons.
#pragma once

#include "codec/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace codec_test {

using Bytes = std::vector<std::uint8_t>;

// Pixels without row padding, three bytes each: blue, green, red.
struct Pixels {
    std::int32_t width = 0, height = 0;
    Bytes bgr;
};

std::string fixturePath(const std::string& name);
Bytes readFixture(const std::string& name);
void writeFile(const std::string& path, const Bytes& bytes);

// A binary .ppm or .pgm (grey expands to three equal samples).
Pixels readReference(const std::string& name);

// What a decoded picture holds, checked for the decoded layout: format 3, rows padded to 4,
// no alpha plane.
Pixels pixelsOf(const codec::Image& picture);

// The largest difference of any one sample; -1 when the sizes differ.
int largestDifference(const Pixels& a, const Pixels& b);

// A fresh empty folder under the system's temporary folder, removed with its files on
// destruction.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> names() const;

  private:
    std::string path_;
};

} // namespace codec_test
