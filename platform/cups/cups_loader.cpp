// The game's CUPS printing, through the printing module loaded on first use. Without the module
// there are no printers and a job fails saying why; a PDF file needs no module.
#include "platform/cups/cups_module.h"
#include "platform/cups/cups_printing.h"

#include "platform/system.h"

namespace platform::cups {
namespace {

// Loaded once and kept to the end of the process: a job's callbacks run inside it.
const PrintingEntries* printing() {
    static const PrintingEntries* entries = [] {
        Library* module = loadPrivateLibrary(kPrintingModule);
        const auto entry = reinterpret_cast<PrintingEntry>(findSymbol(module, kPrintingEntry));
        return entry ? entry() : nullptr;
    }();
    return entries;
}

} // namespace

std::vector<PrintDestination> queues() {
    return printing() ? printing()->queues() : std::vector<PrintDestination>{};
}

DestinationInfo queueInfo(const std::string& queue) {
    return printing() ? printing()->queueInfo(queue) : DestinationInfo{};
}

bool sendPdf(const std::string& queue, const std::string& title, std::span<const std::uint8_t> pdf,
             const std::function<bool()>& keepGoing, std::string& error) {
    if (printing()) return printing()->sendPdf(queue, title, pdf, keepGoing, error);
    error = std::string("the printing module ") + kPrintingModule + " could not be loaded";
    return false;
}

void setJobSilenceLimit(std::chrono::milliseconds limit) {
    if (printing()) printing()->setJobSilenceLimit(limit);
}

} // namespace platform::cups
