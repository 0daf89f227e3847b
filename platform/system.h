// Everything else the game asks of the operating system: time, the settings files' reader,
// shared libraries, embedded resources, files and folders, the display, and ending the process.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace platform {

// ---- time ---------------------------------------------------------------------------------

// Milliseconds since an arbitrary start; wraps around at 2^32.
std::uint32_t clockMs();
// Gives up the processor for at least ms milliseconds; 0 only yields.
void sleepMs(std::uint32_t ms);
// Seconds since 1970-01-01 UTC.
std::int64_t calendarSeconds();

// ---- profile files ------------------------------------------------------------------------

// Reads key in [section] of the INI file at path, afresh at every call. Section and key are
// matched without regard to case. The value has surrounding blanks and one pair of matching
// quotes removed and is cut to size - 1 characters. A missing file, section or key gives
// defaultValue. Returns the number of characters copied.
int readProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                      int size, const char* path);
// The same key read as a decimal integer: leading blanks, an optional sign and digits; a value
// that does not start with a number reads as 0, one out of the int32 range is clamped. A
// missing file, section or key gives defaultValue.
int readProfileInt(const char* section, const char* key, int defaultValue, const char* path);
// Why the INI file at path cannot be read: "" when it can, or when there is none (a missing
// file reads as empty). Otherwise the reason, as for readWholeFile.
std::string profileFileProblem(const char* path);

// ---- reading files ------------------------------------------------------------------------

// Opens a regular file (or a link to one) for binary reading. Anything else is refused before
// it is opened: a FIFO's open would wait for a writer for ever, and a folder opens but cannot be
// read. Null on failure, with the reason: the system's error text, "it is a folder" or "it is
// not a regular file".
std::FILE* openFileForReading(const char* path, std::string& reason);
// The whole of such a file when it holds at most maxBytes; nullopt with the reason otherwise
// ("it is larger than N bytes" for a big one). Readers of small files refuse big ones outright
// rather than spend memory on a file that cannot be what they expect.
std::optional<std::string> readWholeFile(const char* path, std::size_t maxBytes,
                                         std::string& reason);

// ---- shared libraries ---------------------------------------------------------------------

struct Library;
// A name without a slash is looked for in the executable's folder, then the working
// directory, then the system's library path; a path is loaded as it is.
Library* loadLibrary(const char* nameOrPath);
void* findSymbol(Library* library, const char* name);
void freeLibrary(Library* library);
// One of the game's own libraries: beside the executable as the build lays it out, then in the
// folder an installation puts them in (fixed, relative to the executable's, when the build was
// configured), then as loadLibrary finds a name.
Library* loadPrivateLibrary(const char* name);
// The folder that holds the running executable, with no trailing slash.
std::string executableDirectory();

// ---- resources ----------------------------------------------------------------------------

// The bytes of resource id of type ("BITMAP", "DIALOG", "RT_RCDATA"), embedded in the program
// at build time; empty when there is none.
std::span<const std::uint8_t> findResource(int id, const char* type);

// ---- files and folders --------------------------------------------------------------------

// The working directory into buffer; false (buffer unchanged) when it cannot be had, with errno
// set: ERANGE when it does not fit, ENOENT when the folder has been removed.
bool currentDirectory(char* buffer, std::size_t size);
// The user's temporary folder: TMPDIR, else /tmp. No trailing slash.
std::string temporaryDirectory();
// Creates a new empty file "<folder>/<prefix>XXXXXX" and writes its path into buffer. False
// when it cannot be made or its path does not fit.
bool createTemporaryFile(const char* folder, const char* prefix, char* buffer, std::size_t size);
bool deleteFile(const char* path);
// The game's folder for files it keeps for the user (XDG_DATA_HOME/picture-puzzle, else
// ~/.local/share/picture-puzzle), created if missing; empty when it cannot be made.
std::string userDataDirectory();

// ---- display ------------------------------------------------------------------------------

// The part of the screen that windows may use (without panels and docks), on the screen.
Rect workArea();
Size screenSize();

// ---- the process --------------------------------------------------------------------------

// Ends the process through the normal exit path: objects with static storage are destroyed.
[[noreturn]] void exitProcess(int code);
// Ends the process at once, without destroying static objects.
[[noreturn]] void terminateProcess(int code);

} // namespace platform
