// The printing module: the CUPS printing of cups_printing.h in a library of its own, which the
// game loads when a page set-up first asks for printers. CUPS brings TLS, Kerberos and more with
// it, about 3 MB of a running game's memory, and most games never print.
//
// The module is built from the same sources by the same build as the game, so the table passes
// the standard library's types as they are.
#pragma once

#include "platform/print.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform::cups {

struct PrintingEntries {
    std::vector<PrintDestination> (*queues)();
    DestinationInfo (*queueInfo)(const std::string& queue);
    bool (*sendPdf)(const std::string& queue, const std::string& title,
                    std::span<const std::uint8_t> pdf, const std::function<bool()>& keepGoing,
                    std::string& error);
    void (*setJobSilenceLimit)(std::chrono::milliseconds limit);
};

// The module's file, found as the game's own libraries are, and its one entry, which returns the
// table.
inline constexpr const char* kPrintingModule = "printing.so";
inline constexpr const char* kPrintingEntry = "puzzlePrintingEntries";
using PrintingEntry = const PrintingEntries* (*)();

} // namespace platform::cups
