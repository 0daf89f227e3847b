// Where a page can go: the backend's printers, and always a PDF file.
#include "platform/print.h"

#include "platform/core/backend.h"

namespace platform {

std::vector<PrintDestination> printDestinations() {
    std::vector<PrintDestination> destinations = backend::printerQueues();
    destinations.push_back({"", "Save as PDF", destinations.empty()});
    return destinations;
}

DestinationInfo destinationInfo(const PrintDestination& destination) {
    if (destination.queue.empty()) return {};
    return backend::printerInfo(destination.queue);
}

} // namespace platform
