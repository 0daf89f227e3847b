// Printing through CUPS with libcups' destination interface.
#include "platform/cups/cups_printing.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>

namespace platform::cups {
namespace {

// A scheduler that does not take the connection by then is taken for absent, so the printer
// list never holds the game up for long; one that stops answering is given up after kIoSeconds.
constexpr int kConnectTimeoutMs = 3000;
constexpr double kIoSeconds = 30.0;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct ConnectionClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, ConnectionClose>;

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

struct DestInfoFree {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestInfo = std::unique_ptr<cups_dinfo_t, DestInfoFree>;

Connection connect() {
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 kConnectTimeoutMs, nullptr));
    if (http) httpSetTimeout(http.get(), kIoSeconds, nullptr, nullptr);
    return http;
}

std::string queueName(const cups_dest_t& dest) {
    return dest.instance ? std::string(dest.name) + "/" + dest.instance : dest.name;
}

Dest namedDest(http_t* http, const std::string& queue) {
    const std::size_t slash = queue.find('/');
    const std::string name = queue.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : queue.substr(slash + 1);
    return Dest(
        cupsGetNamedDest(http, name.c_str(), instance.empty() ? nullptr : instance.c_str()));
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
    if (Connection http = connect()) cupsCancelDestJob(http.get(), dest, job);
}

} // namespace

std::vector<PrintDestination> queues() {
    std::vector<PrintDestination> result;
    Connection http = connect();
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
    Connection http = connect();
    if (!http) return result;
    Dest dest = namedDest(http.get(), queue);
    if (!dest) return result;
    DestInfo info(cupsCopyDestInfo(http.get(), dest.get()));
    if (!info) return result;
    readPapers(http.get(), dest.get(), info.get(), result);
    readResolution(http.get(), dest.get(), info.get(), result);
    return result;
}

bool sendPdf(const std::string& queue, const std::string& title, std::span<const std::uint8_t> pdf,
             const std::function<bool()>& keepGoing, std::string& error) {
    Connection http = connect();
    if (!http) {
        error = "the print server does not answer";
        return false;
    }
    Dest dest = namedDest(http.get(), queue);
    DestInfo info(dest ? cupsCopyDestInfo(http.get(), dest.get()) : nullptr);
    if (!info) {
        error = "the printer " + queue + " is not there";
        return false;
    }
    int job = 0;
    if (cupsCreateDestJob(http.get(), dest.get(), info.get(), &job, title.c_str(), 0, nullptr) !=
        IPP_STATUS_OK) {
        error = cupsLastErrorString();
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
        return abandon(cupsLastErrorString());
    for (std::size_t at = 0; at < pdf.size(); at += kChunkBytes) {
        if (!keepGoing()) return abandon("cancelled");
        const std::size_t length = std::min(kChunkBytes, pdf.size() - at);
        if (cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(pdf.data() + at),
                                 length) != HTTP_STATUS_CONTINUE)
            return abandon(cupsLastErrorString());
    }
    if (!keepGoing()) return abandon("cancelled");
    if (cupsFinishDestDocument(http.get(), dest.get(), info.get()) != IPP_STATUS_OK) {
        error = cupsLastErrorString();
        return false;
    }
    return true;
}

} // namespace platform::cups
