// The CUPS code against a scheduler of the test's own: a private cupsd on a free port of
// 127.0.0.1, every folder of it inside a temporary folder, and one queue whose documents a
// filter copies unchanged into a file. CUPS_SERVER and HOME point the code at it alone, so the
// machine's own scheduler, printers and settings are never asked. The scheduler dies with the
// test process, however that ends.
#include "platform/cups/cups_printing.h"
#include "platform/gdi.h"
#include "platform/print.h"
#include "tests/platform/pdf_probe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace platform {
void PrintTo(const PaperSize& paper, std::ostream* out) {
    *out << paper.id << " (" << paper.name << ") " << paper.width << " x " << paper.height;
}
} // namespace platform

namespace {

constexpr const char* kQueue = "PuzzleTest";

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A port of 127.0.0.1 that nothing listens on now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A sheet of paper as a printer describes it to CUPS: A4 by default, Letter besides, 600 dpi,
// and an edge it cannot print on (12 points at the sides, 18 at the top and bottom).
const char* kPrinterDescription = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PUZZLE.PPD"
*Manufacturer: "Puzzle"
*Product: "(Puzzle Test Printer)"
*ModelName: "Puzzle Test Printer"
*ShortNickName: "Puzzle Test Printer"
*NickName: "Puzzle Test Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 FILTER"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12 18 583 824"
*ImageableArea Letter/US Letter: "12 18 600 774"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
*DefaultResolution: 600dpi
)ppd";

// The user's and the machine's CUPS settings (lpoptions, client.conf) are read from the folder
// instead, which holds none. Each test runs in a process of its own, so nothing is put back.
void isolateClient(const fs::path& folder) {
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("CUPS_SERVERROOT", (folder / "root").c_str(), 1);
}

// libcups keeps the server it read first for the whole process: it is told to read it again.
void useServer(int port) {
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    cupsSetServer(nullptr);
}

class PrivateScheduler : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"cupsd", "lpadmin", "pdfinfo"})
            ASSERT_FALSE(commandOutput(std::string("command -v ") + tool).empty())
                << tool << " is missing: scripts/deps.sh test installs it";
        std::string pattern = (fs::temp_directory_path() / "puzzle-cups-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // The filter runs as the scheduler's user for jobs, which must reach it.
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        for (const char* sub : {"root", "spool", "cache", "state", "data", "log", "out"})
            fs::create_directories(folder_ / sub);
        fs::create_directory_symlink("/usr/share/cups/mime", folder_ / "data" / "mime");
        const fs::path filter = folder_ / "copy-filter";
        writeFile(filter, "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; fi\nexec cat\n");
        fs::permissions(filter, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        std::string description = kPrinterDescription;
        description.replace(description.find("FILTER"), 6, filter.string());
        writeFile(folder_ / "printer.ppd", description);
        output_ = folder_ / "out" / "job.pdf";

        isolateClient(folder_);
        for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt)
            startScheduler();
        if (pid_ <= 0) GTEST_SKIP() << "a private cupsd could not be started here: " << failure_;
        useServer(port_);
        const std::string server = " -h 127.0.0.1:" + std::to_string(port_);
        const std::string added = commandOutput(
            "lpadmin" + server + " -p " + kQueue + " -E -v file://" + output_.string() + " -P " +
            shellQuoted(folder_ / "printer.ppd") + " 2>&1 && " + "lpadmin" + server + " -d " +
            kQueue + " 2>&1 && echo added");
        ASSERT_NE(added.find("added"), std::string::npos) << added;
    }

    void TearDown() override {
        stopScheduler();
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    void startScheduler() {
        port_ = freePort();
        std::string files = "ServerRoot " + (folder_ / "root").string() + "\n" + "RequestRoot " +
                            (folder_ / "spool").string() + "\n" + "CacheDir " +
                            (folder_ / "cache").string() + "\n" + "StateDir " +
                            (folder_ / "state").string() + "\n" + "DataDir " +
                            (folder_ / "data").string() + "\n" + "ErrorLog " +
                            (folder_ / "log" / "error_log").string() + "\n" + "AccessLog " +
                            (folder_ / "log" / "access_log").string() + "\n" + "PageLog " +
                            (folder_ / "log" / "page_log").string() + "\n" + "Printcap " +
                            (folder_ / "state" / "printcap").string() + "\n" + "FileDevice Yes\n";
        if (::geteuid() != 0) {
            // Not root: the scheduler runs everything as the user who started it.
            files += std::string("User ") + ::getpwuid(::geteuid())->pw_name + "\n";
            files += std::string("Group ") + ::getgrgid(::getegid())->gr_name + "\n";
        }
        writeFile(folder_ / "root" / "cups-files.conf", files);
        writeFile(folder_ / "root" / "cupsd.conf",
                  "Listen 127.0.0.1:" + std::to_string(port_) +
                      "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                      "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        const std::string log = (folder_ / "log" / "cupsd.out").string();
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            // Killed with the test, even when the test is killed.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            const std::string conf = (folder_ / "root" / "cupsd.conf").string();
            const std::string filesConf = (folder_ / "root" / "cups-files.conf").string();
            ::execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", filesConf.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pid_ = child;
        for (const auto until = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                failure_ = "cupsd ended at once: " +
                           commandOutput("cat " + shellQuoted(log) + " " +
                                         shellQuoted(folder_ / "log" / "error_log") +
                                         " 2>/dev/null | tail -5");
                return;
            }
            if (accepts(port_)) return;
        }
        failure_ = "cupsd did not listen within 20 s";
        stopScheduler();
    }

    void stopScheduler() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // The queue's jobs, all of them, in the order they came.
    static std::vector<ipp_jstate_t> jobStates() {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
        std::vector<std::pair<int, ipp_jstate_t>> byId;
        for (int i = 0; i < count; ++i)
            byId.emplace_back(jobs[i].id, jobs[i].state);
        cupsFreeJobs(count, jobs);
        std::sort(byId.begin(), byId.end());
        std::vector<ipp_jstate_t> states;
        for (const auto& [id, state] : byId)
            states.push_back(state);
        return states;
    }

    // Waits until no job of the queue is pending or printing.
    static std::vector<ipp_jstate_t> settledJobStates() {
        std::vector<ipp_jstate_t> states;
        for (const auto until = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms)) {
            states = jobStates();
            if (std::none_of(states.begin(), states.end(),
                             [](ipp_jstate_t s) { return s < IPP_JSTATE_STOPPED; }))
                break;
        }
        return states;
    }

    // A one-page PDF of a picture of side pixels: smooth, or noise that does not compress.
    std::vector<std::uint8_t> onePagePdf(int side, bool noise) const {
        const int rowBytes = (side * 3 + 3) & ~3;
        std::vector<std::uint8_t> bits(std::size_t(rowBytes) * side);
        std::mt19937 random(7);
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = noise ? std::uint8_t(random()) : std::uint8_t(i / rowBytes);
        const fs::path path = folder_ / "made.pdf";
        platform::Dc* dc = platform::createPrinterDc(
            {{"", "Save as PDF", true}, path.string(), {"iso_a4_210x297mm", "A4", 21000, 29700}});
        platform::startDoc(dc, "Puzzle");
        platform::startPage(dc);
        platform::stretchDibits(dc, 100, 100, 1000, 1000, 0, 0, side, side, bits.data(), side, side,
                                rowBytes);
        platform::endPage(dc);
        platform::endDoc(dc);
        platform::deleteDc(dc);
        return readBytes(path);
    }

    fs::path folder_, output_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string failure_;
};

TEST_F(PrivateScheduler, ItsQueueIsListedFirstWithItsPaperResolutionAndMargins) {
    const std::vector<platform::PrintDestination> queues = platform::cups::queues();
    ASSERT_EQ(queues.size(), 1u);
    EXPECT_EQ(queues[0].queue, kQueue);
    EXPECT_TRUE(queues[0].isDefault);

    const platform::DestinationInfo info = platform::cups::queueInfo(kQueue);
    ASSERT_FALSE(info.papers.empty());
    EXPECT_EQ(info.papers[0], (platform::PaperSize{"iso_a4_210x297mm", "A4", 21000, 29700}));
    EXPECT_NE(std::find(info.papers.begin(), info.papers.end(),
                        platform::PaperSize{"na_letter_8.5x11in", "Letter", 21590, 27940}),
              info.papers.end());
    EXPECT_EQ(info.dpiX, 600);
    EXPECT_EQ(info.dpiY, 600);
    const double sides = 12 * 2540 / 72.0, ends = 18 * 2540 / 72.0;
    EXPECT_NEAR(info.hardMargins.left, sides, 1);
    EXPECT_NEAR(info.hardMargins.right, sides, 1);
    EXPECT_NEAR(info.hardMargins.top, ends, 1);
    EXPECT_NEAR(info.hardMargins.bottom, ends, 1);
}

TEST_F(PrivateScheduler, AJobArrivesWholeAsOneOnePageDocument) {
    const std::vector<std::uint8_t> pdf = onePagePdf(64, false);
    ASSERT_EQ(pdfFacts(folder_ / "made.pdf").pages, 1);
    int asked = 0;
    std::string error;
    EXPECT_TRUE(platform::cups::sendPdf(
        kQueue, "Puzzle", pdf, [&] { return ++asked > 0; }, error))
        << error;
    EXPECT_GE(asked, 2); // before the only part and before the job is closed
    EXPECT_EQ(settledJobStates(), std::vector<ipp_jstate_t>{IPP_JSTATE_COMPLETED});
    EXPECT_EQ(readBytes(output_), pdf);
    EXPECT_EQ(pdfFacts(output_).pages, 1);
}

TEST_F(PrivateScheduler, AJobTheAbortProcedureStopsIsCancelledAndNothingPrints) {
    const std::vector<std::uint8_t> pdf = onePagePdf(300, true);
    ASSERT_GT(pdf.size(), 3 * 64 * 1024u); // sent in several parts
    int asked = 0;
    std::string error;
    EXPECT_FALSE(platform::cups::sendPdf(
        kQueue, "Puzzle", pdf, [&] { return ++asked < 3; }, error));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(settledJobStates(), std::vector<ipp_jstate_t>{IPP_JSTATE_CANCELED});
    EXPECT_FALSE(fs::exists(output_) && fs::file_size(output_) > 0);
}

// The scheduler ends, or stops answering, while the document is being sent: the job fails with a
// reason and the call returns; through the silence the caller is still asked, and can cancel.
TEST_F(PrivateScheduler, ASchedulerThatGoesMidJobFailsTheJob) {
    const std::vector<std::uint8_t> pdf = onePagePdf(300, true);
    ASSERT_GT(pdf.size(), 3 * 64 * 1024u); // sent in several parts
    enum class Fault { Ends, StopsAnswering, StopsAndThePlayerCancels };
    const struct {
        const char* name;
        Fault fault;
        std::string error;
    } cases[] = {
        {"ends", Fault::Ends, "the connection to the print server was lost"},
        {"stops answering", Fault::StopsAnswering,
         "the print server stopped answering (should it recover, the page may still print)"},
        {"stops, and the player cancels", Fault::StopsAndThePlayerCancels, "cancelled"},
    };
    // Asked before each part and before the job is closed; any more came during the silence.
    const int partsAndClose = int((pdf.size() + 64 * 1024 - 1) / (64 * 1024)) + 1;
    platform::cups::setJobSilenceLimit(2000ms);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (pid_ <= 0) startScheduler();
        ASSERT_GT(pid_, 0) << failure_;
        useServer(port_);
        int asked = 0;
        std::string error;
        const bool sent = platform::cups::sendPdf(
            kQueue, "Puzzle", pdf,
            [&] {
                if (++asked == 2) {
                    if (c.fault == Fault::Ends)
                        stopScheduler();
                    else
                        ::kill(pid_, SIGSTOP);
                }
                return c.fault != Fault::StopsAndThePlayerCancels || asked < partsAndClose + 4;
            },
            error);
        EXPECT_FALSE(sent);
        EXPECT_EQ(error, c.error);
        if (c.fault != Fault::Ends) {
            EXPECT_GE(asked, partsAndClose + 4);
            ::kill(pid_, SIGCONT);
            stopScheduler();
        }
    }
    platform::cups::setJobSilenceLimit(30000ms);
}

// A scheduler that takes the connection and never answers is one that is not there: the page
// set-up asking it waits a few seconds, not minutes.
TEST_F(PrivateScheduler, ASchedulerThatDoesNotAnswerCountsAsNone) {
    ASSERT_FALSE(platform::cups::queueInfo(kQueue).papers.empty()); // while it answers
    ::kill(pid_, SIGSTOP);
    EXPECT_TRUE(platform::cups::queues().empty());
    const platform::DestinationInfo info = platform::cups::queueInfo(kQueue);
    EXPECT_TRUE(info.papers.empty());
    EXPECT_EQ(info.dpiX, 300);
    ::kill(pid_, SIGCONT);
}

TEST(NoScheduler, MeansNoPrintersDefaultsAndAFailedJob) {
    isolateClient("/nonexistent");
    useServer(freePort());
    EXPECT_TRUE(platform::cups::queues().empty());
    const platform::DestinationInfo info = platform::cups::queueInfo("anything");
    EXPECT_TRUE(info.papers.empty());
    EXPECT_EQ(info.dpiX, 300);
    EXPECT_EQ(info.hardMargins, platform::Rect{});
    std::string error;
    EXPECT_FALSE(platform::cups::sendPdf(
        "anything", "Puzzle", std::vector<std::uint8_t>(10), [] { return true; }, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
