// Storage of the last failure's reason.
#include "codec/failure.h"

#include <cstdarg>
#include <cstdio>

namespace codec {
namespace {

thread_local char reason[512];

} // namespace

Failure fail(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    return {};
}

void clearFailure() {
    reason[0] = '\0';
}

const char* failureReason() {
    return reason;
}

} // namespace codec
