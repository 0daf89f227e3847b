// Printing through CUPS with libcups' destination interface.
#include "platform/cups/cups_printing.h"

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace platform::cups {
namespace {

// A scheduler that does not take the connection by then is taken for absent, and one that takes
// it but leaves the questions asked on it (the printer list, a printer's papers) unanswered for
// kQuestionLimit in all counts as absent too, so the page set-up never waits long for it. A job
// waits longer for the scheduler (a large document may take it a while to store) and asks the
// caller whether to go on every kPollInterval of its silence.
constexpr int kConnectTimeoutMs = 3000;
constexpr std::chrono::milliseconds kQuestionLimit{5000};
constexpr std::chrono::milliseconds kPollInterval{250};
constexpr std::size_t kChunkBytes = 64 * 1024;

std::chrono::milliseconds jobSilenceLimit{30000};

struct ConnectionClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, ConnectionClose>;

// How long a connection's scheduler has kept the caller waiting. Once past the limit every wait
// on the connection gives up at its first tick, so the requests libcups makes by itself behind
// one call cannot each wait the whole time again.
struct Silence {
    std::chrono::milliseconds limit;
    std::function<bool()> keepGoing; // asked at each tick when set; false cancels
    std::chrono::milliseconds waited{0};
    bool cancelled = false;
    bool tooLong() const { return waited >= limit; }
    bool over() const { return cancelled || tooLong(); }
};

int stillWaiting(http_t*, void* data) {
    Silence& silence = *static_cast<Silence*>(data);
    silence.waited += kPollInterval;
    if (silence.keepGoing && !silence.cancelled && !silence.keepGoing()) silence.cancelled = true;
    return silence.over() ? 0 : 1;
}

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

struct DestInfoFree {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestInfo = std::unique_ptr<cups_dinfo_t, DestInfoFree>;

// The silence must outlive the connection.
Connection connect(Silence& silence) {
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 kConnectTimeoutMs, nullptr));
    if (http) httpSetTimeout(http.get(), kPollInterval.count() / 1000.0, stillWaiting, &silence);
    return http;
}

std::string queueName(const cups_dest_t& dest) {
    return dest.instance ? std::string(dest.name) + "/" + dest.instance : dest.name;
}

// Looked up in the list on this connection: cupsGetNamedDest, when its own question goes
// unanswered, asks again on a connection of libcups' own that waits a minute a question.
Dest namedDest(http_t* http, const std::string& queue) {
    const std::size_t slash = queue.find('/');
    const std::string name = queue.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : queue.substr(slash + 1);
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    cups_dest_t* found =
        cupsGetDest(name.c_str(), instance.empty() ? nullptr : instance.c_str(), count, dests);
    cups_dest_t* copy = nullptr;
    if (found) cupsCopyDest(found, 0, &copy);
    cupsFreeDests(count, dests);
    return Dest(copy);
}

// A paper CUPS knows by its PWG name has that name's exact size: a printer describing it in
// whole points is off by a fraction of a millimetre.
struct Medium {
    PaperSize paper;
    Rect margins; // what the printer cannot print at each edge of it
};

Medium mediumOf(const cups_size_t& size) {
    const pwg_media_t* known = pwgMediaForPWG(size.media);
    const char* name = known && known->ppd ? known->ppd : size.media;
    const int width = known ? known->width : size.width;
    const int length = known ? known->length : size.length;
    return {{size.media, name, width, length}, {size.left, size.top, size.right, size.bottom}};
}

int marginsTotal(const Rect& margins) {
    return margins.left + margins.top + margins.right + margins.bottom;
}

// A paper listed twice (with and without a border) counts once, with the larger margins, so a
// picture is never cut off at the edge.
void addMedium(std::vector<Medium>& media, const cups_size_t& size) {
    if (size.width <= 0 || size.length <= 0) return;
    const Medium medium = mediumOf(size);
    auto known = std::find_if(media.begin(), media.end(),
                              [&](const Medium& m) { return m.paper.id == medium.paper.id; });
    if (known == media.end())
        media.push_back(medium);
    else if (marginsTotal(medium.margins) > marginsTotal(known->margins))
        known->margins = medium.margins;
}

// The paper the destination prints on unless told otherwise: the user's choice for it, else the
// printer's default. CUPS's own default paper (cupsGetDestMediaDefault) is asked only after
// these: for a printer whose default is A4 it answered Letter (CUPS 2.4.2).
std::string defaultMediumName(http_t* http, cups_dest_t* dest, cups_dinfo_t* info) {
    if (const char* chosen = cupsGetOption("media", dest->num_options, dest->options))
        return chosen;
    ipp_attribute_t* attribute = cupsFindDestDefault(http, dest, info, "media");
    const char* name = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    return name ? name : "";
}

void readPapers(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, DestinationInfo& result) {
    std::vector<Medium> media;
    cups_size_t size{};
    const int count = cupsGetDestMediaCount(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i)
        if (cupsGetDestMediaByIndex(http, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            addMedium(media, size);
    std::string fallback;
    if (cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
        addMedium(media, size);
        fallback = size.media;
    }
    for (const std::string& name : {defaultMediumName(http, dest, info), fallback}) {
        auto found = std::find_if(media.begin(), media.end(),
                                  [&](const Medium& m) { return m.paper.id == name; });
        if (found == media.end()) continue;
        std::rotate(media.begin(), found, found + 1);
        break;
    }
    if (!media.empty()) result.hardMargins = media.front().margins;
    for (const Medium& medium : media)
        result.papers.push_back(medium.paper);
}

void readResolution(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, DestinationInfo& result) {
    ipp_attribute_t* resolution = cupsFindDestDefault(http, dest, info, "printer-resolution");
    if (!resolution || ippGetValueTag(resolution) != IPP_TAG_RESOLUTION) return;
    ipp_res_t units = IPP_RES_PER_INCH;
    int y = 0;
    int x = ippGetResolution(resolution, 0, &y, &units);
    if (units == IPP_RES_PER_CM) {
        x = x * 254 / 100;
        y = y * 254 / 100;
    }
    if (x > 0 && y > 0) {
        result.dpiX = x;
        result.dpiY = y;
    }
}

// A fresh connection: the one a document was being sent on is mid-request.
void cancelJob(cups_dest_t* dest, int job) {
    Silence silence{kQuestionLimit, nullptr};
    if (Connection http = connect(silence)) cupsCancelDestJob(http.get(), dest, job);
}

} // namespace

std::vector<PrintDestination> queues() {
    std::vector<PrintDestination> result;
    Silence silence{kQuestionLimit, nullptr};
    Connection http = connect(silence);
    if (!http) return result;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        const char* info = cupsGetOption("printer-info", dest.num_options, dest.options);
        const std::string queue = queueName(dest);
        result.push_back({queue, info && *info ? info : queue, dest.is_default != 0});
    }
    cupsFreeDests(count, dests);
    std::stable_partition(result.begin(), result.end(),
                          [](const PrintDestination& queue) { return queue.isDefault; });
    return result;
}

DestinationInfo queueInfo(const std::string& queue) {
    DestinationInfo result;
    Silence silence{kQuestionLimit, nullptr};
    Connection http = connect(silence);
    if (!http) return result;
    Dest dest = namedDest(http.get(), queue);
    if (!dest || silence.over()) return result;
    DestInfo info(cupsCopyDestInfo(http.get(), dest.get()));
    if (!info || silence.over()) return result;
    readPapers(http.get(), dest.get(), info.get(), result);
    readResolution(http.get(), dest.get(), info.get(), result);
    return silence.over() ? DestinationInfo{} : result;
}

void setJobSilenceLimit(std::chrono::milliseconds limit) {
    jobSilenceLimit = limit;
}

bool sendPdf(const std::string& queue, const std::string& title, std::span<const std::uint8_t> pdf,
             const std::function<bool()>& keepGoing, std::string& error) {
    Silence silence{jobSilenceLimit, keepGoing};
    Connection http = connect(silence);
    if (!http) {
        error = "the print server does not answer";
        return false;
    }
    Dest dest = namedDest(http.get(), queue);
    DestInfo info(dest && !silence.over() ? cupsCopyDestInfo(http.get(), dest.get()) : nullptr);
    if (silence.over()) {
        error = silence.cancelled ? "cancelled" : "the print server does not answer";
        return false;
    }
    if (!info) {
        error = "the printer " + queue + " is not there";
        return false;
    }
    // A request cut short by the silence or by the connection ending leaves libcups' last status
    // as it was (often a success), or makes it an internal error named after an errno already
    // gone ("Success"): the reason is ours then. A scheduler that only paused may still take the
    // job when it resumes, cancel or not.
    const auto failure = [&] {
        if (silence.cancelled) return std::string("cancelled");
        if (silence.tooLong())
            return std::string("the print server stopped answering (should it recover, the page "
                               "may still print)");
        const ipp_status_t status = cupsLastError();
        if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_INTERNAL)
            return std::string("the connection to the print server was lost");
        return std::string(cupsLastErrorString());
    };
    int job = 0;
    if (cupsCreateDestJob(http.get(), dest.get(), info.get(), &job, title.c_str(), 0, nullptr) !=
            IPP_STATUS_OK ||
        job == 0) {
        error = failure();
        return false;
    }
    const auto abandon = [&](std::string reason) {
        error = std::move(reason);
        http.reset();
        cancelJob(dest.get(), job);
        return false;
    };
    if (cupsStartDestDocument(http.get(), dest.get(), info.get(), job, title.c_str(),
                              CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE)
        return abandon(failure());
    for (std::size_t at = 0; at < pdf.size(); at += kChunkBytes) {
        if (!keepGoing()) return abandon("cancelled");
        const std::size_t length = std::min(kChunkBytes, pdf.size() - at);
        if (cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(pdf.data() + at),
                                 length) != HTTP_STATUS_CONTINUE)
            return abandon(failure());
    }
    if (!keepGoing()) return abandon("cancelled");
    // The document is the scheduler's only once it has answered for it.
    const ipp_status_t finished = cupsFinishDestDocument(http.get(), dest.get(), info.get());
    if (silence.over() || finished > IPP_STATUS_OK_EVENTS_COMPLETE) return abandon(failure());
    return true;
}

} // namespace platform::cups
