// The printing module's one entry.
#include "platform/cups/cups_module.h"

#include "platform/cups/cups_printing.h"

// Exported with C linkage so that the loader finds it by its plain name. The table is a
// function-local static, built once on the first call.
extern "C" __attribute__((visibility("default"))) const platform::cups::PrintingEntries*
puzzlePrintingEntries() {
    static const platform::cups::PrintingEntries entries = {
        platform::cups::queues, platform::cups::queueInfo, platform::cups::sendPdf,
        platform::cups::setJobSilenceLimit};
    return &entries;
}
