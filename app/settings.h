// The title's settings file: "gsetup.ini", section "MAIN", in the working directory, read
// afresh at every use; and the fatal error that ends the program on a bad title.
#pragma once

#include <cstddef>
#include <string>

// Path buffers: long enough for any path the system accepts.
constexpr std::size_t kMaxPath = 4096;

// Reads a string setting into buffer (size bytes with the terminating zero; longer values are
// cut). A missing file, section or key gives an empty string.
void readSettingString(const char* key, char* buffer, int size);
// Reads an integer setting; a missing one ends the program with
// "gsetup_read_int: key <key> not found", or with settingsFileProblem's words when the file is
// there but cannot be read.
int readSettingInt(const char* key);
// Reads an integer setting that must lie in [low, high]; any other value ends the program with
// a message naming the key, its value as the file writes it and the allowed range.
int readSettingIntInRange(const char* key, int low, int high);
// The same rules without ending the program, for the title check: reads the key into value and
// returns what is wrong with it in the words the reads above end the program with, or "".
std::string integerSettingProblem(const char* key, int low, int high, int& value);
// Why a settings file that is there cannot be read ("gsetup.ini cannot be read: <reason>."), or
// "" when it can be read or there is none.
std::string settingsFileProblem();
// The full path of a file in the title's folder, the working directory, into path (kMaxPath
// bytes). A path that would not fit ends the program with a message: it is never cut.
void titleFilePath(const char* name, char* path);
// Appends name to path in place, with a separator when path is not empty and does not end in
// one. Returns false, leaving path unchanged, when the result would not fit capacity bytes.
bool joinPath(char* path, std::size_t capacity, const char* name);
// Shows the formatted message in an error box (and on standard error) and ends the program with
// exit code 1 through the normal exit path.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
