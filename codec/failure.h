// The reason of the last failure inside the library, which codec_last_error hands out.
#pragma once

namespace codec {

// What a failing step returns: it converts to a null pointer or to false, so a step can
// write `return fail("...")` whatever its result type.
struct Failure {
    template <class T> operator T*() const { return nullptr; }
    operator bool() const { return false; }
};

// Records the reason (printf-style) and returns the Failure.
Failure fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clearFailure();
const char* failureReason();

} // namespace codec
