// Printing through CUPS: the scheduler's destinations, what each takes, and sending a PDF as a
// job. Kept apart from SDL so that tests can run it against a scheduler of their own. The
// scheduler is the one CUPS is set to use (CUPS_SERVER, client.conf or the local socket); one
// that does not answer within a few seconds counts as none.
#pragma once

#include "platform/print.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform::cups {

// The destinations ("queue" or "queue/instance"), the user's default first; none without a
// scheduler.
std::vector<PrintDestination> queues();

// The destination's papers (its default first), resolution and hardware margins of its default
// paper; 300 dpi, no margins and any paper where it does not say.
DestinationInfo queueInfo(const std::string& queue);

// Sends the PDF as one job named title, asking keepGoing before each part and once more before
// the job is closed; a false cancels the job. False, with the reason in error, when the job was
// not printed, cancelled included.
// While the scheduler is silent (storing a large document, or stopped), keepGoing is asked a few
// times a second; a job whose scheduler stays silent 30 seconds in all is given up.
bool sendPdf(const std::string& queue, const std::string& title, std::span<const std::uint8_t> pdf,
             const std::function<bool()>& keepGoing, std::string& error);
// How long a job waits through the scheduler's silence; tests shorten it.
void setJobSilenceLimit(std::chrono::milliseconds limit);

} // namespace platform::cups
