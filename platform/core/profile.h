// The INI reader behind readProfileString and readProfileInt, working on text in memory so
// that tests and the fuzzer can drive it without files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::core {

// A settings file is a few hundred bytes; one larger than this is not read (the game says so
// rather than take it for a missing file).
constexpr std::size_t kMaxProfileFileBytes = 1 << 20;

// The value of key in the first [section] of text whose name matches without regard to case,
// with surrounding blanks and one pair of matching quotes removed. Only the first matching
// section is searched and the first line with the key wins. nullopt when there is none.
std::optional<std::string_view> findProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key);

// Leading blanks, an optional sign and decimal digits; 0 when no digit follows, clamped to the
// int range when out of it.
int parseProfileInt(std::string_view value);

// readProfileString and readProfileInt over text already in memory.
int profileStringFromText(std::string_view text, const char* section, const char* key,
                          const char* defaultValue, char* buffer, int size);
int profileIntFromText(std::string_view text, const char* section, const char* key,
                       int defaultValue);

} // namespace platform::core
