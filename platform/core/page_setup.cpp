// The page set-up dialog: where the page goes, its paper, orientation and margins, and a sample
// page whose text area the program draws through its hook.
//
// Sizes inside are hundredths of a millimetre; the caller's margins are converted on the way in
// and out. Margins are measured from the edges of what the destination can print, so the sample
// shows the destination's own margins plus the chosen ones.
#include "platform/core/dialog_internal.h"
#include "platform/core/paper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// The numbers must match the controls of kTemplate below, where the margin edits are 140 to 143
// and the path edit 113; onCommand treats every id from kIdMarginLeft to kIdMarginBottom as a
// margin field.
enum : int {
    kIdSample = kPageSetupSample,
    kIdDestinations = kPageSetupDestinations,
    kIdNoPrinter = kPageSetupNoPrinter,
    kIdPathLabel = 112,
    kIdPath = kPageSetupPdfPath,
    kIdPapers = kPageSetupPapers,
    kIdOrientation = kPageSetupOrientation,
    kIdUnits = 139,
    kIdMarginLeft = kPageSetupMarginLeft,
    kIdMarginTop = kPageSetupMarginTop,
    kIdMarginRight = kPageSetupMarginRight,
    kIdMarginBottom = kPageSetupMarginBottom,
};

// Controls 100 and 111 are left without "visible": 100 is a placeholder that createSample
// replaces, and 111 is shown by initialise only when there is a single destination.
constexpr const char* kTemplate =
    R"(# The page set-up dialog; the sample page takes the place of control 100.
dialog popup visible modalframe center
size 340 216
caption "Page Setup"
font 9 "Sans"
static -1 visible 8 6 200 10 "Page Setup"
static 100 8 20 122 170 ""
static -1 visible 140 22 48 10 "Printer:"
list 110 visible 190 20 142 34 ""
static 111 140 57 192 10 "No printer was found: the page is saved as a PDF file."
static 112 visible 140 71 48 10 "File:"
edit 113 visible 190 69 142 12 ""
static -1 visible 140 88 48 10 "Paper:"
list 120 visible 190 86 142 34 ""
static -1 visible 140 126 48 10 "Orientation:"
list 130 visible 190 124 142 22 ""
static 139 visible 140 152 192 10 ""
static -1 visible 140 166 24 10 "Left:"
edit 140 visible 166 164 44 12 ""
static -1 visible 238 166 24 10 "Right:"
edit 142 visible 266 164 44 12 ""
static -1 visible 140 182 24 10 "Top:"
edit 141 visible 166 180 44 12 ""
static -1 visible 238 182 24 10 "Bottom:"
edit 143 visible 266 180 44 12 ""
defbutton 1 visible 220 198 54 14 "OK"
button 2 visible 280 198 54 14 "Cancel"
)";

// kShadow is the offset, in pixels, of the grey shadow behind the sample sheet; sampleSheet keeps
// that much room free at the right and bottom.
constexpr const char* kSampleClass = "#pagesample";
constexpr int kShadow = 4;

// The order is left, top, right, bottom, the same as the values array in initialise, and confirm
// checks the fields in this order.
constexpr int kMarginIds[4] = {kIdMarginLeft, kIdMarginTop, kIdMarginRight, kIdMarginBottom};

// Lives on pageSetupDialog's stack for the whole dialog; destination indexes destinations and
// paper indexes papers, and both are kept in range by choosePapers and selectedRow. finished ends
// runModal; only confirm sets confirmed.
struct Session {
    PageSetup* setup = nullptr;
    std::vector<PrintDestination> destinations;
    std::size_t destination = 0;
    DestinationInfo info;
    std::vector<PaperSize> papers;
    std::size_t paper = 0;
    bool landscape = false;
    Rect margins; // the caller's units: the values last taken
    bool finished = false, confirmed = false;
};

// Valid once initialise has stored the pointer; the sample window reaches it through its parent,
// the dialog.
Session& sessionOf(const Window* dialog) {
    return *static_cast<Session*>(getWindowData(dialog));
}

// ---- units ----------------------------------------------------------------------------------

// What one unit of the caller's margins is in hundredths of a millimetre, times 1000.
int unitScale(bool metric) {
    // With metric the caller's unit is already a hundredth of a millimetre; otherwise it is a
    // thousandth of an inch, so 1000 (one inch) becomes 2540.
    return metric ? 1000 : 2540;
}

// Rounds to the nearest: 3 thousandths of an inch give 7.62, so 8.
int toHundredthsMm(int value, bool metric) {
    return int(std::lround(double(value) * unitScale(metric) / 1000));
}

// Millimetres with up to two decimals, or inches with up to three.
std::string formatMargin(int value, bool metric) {
    // 1250 in metric gives "12" with rest 50; to_string(150) is "150", its tail "50", trimmed to
    // "5", so "12.5". An inch value of 1005 gives "1" and "005", so "1.005": adding perUnit keeps
    // the leading zeros.
    const int perUnit = metric ? 100 : 1000;
    std::string text = std::to_string(value / perUnit);
    if (const int rest = value % perUnit) {
        std::string decimals = std::to_string(rest + perUnit).substr(1);
        decimals.erase(decimals.find_last_not_of('0') + 1);
        text += "." + decimals;
    }
    return text;
}

// A margin as typed: a plain non-negative decimal number, with a point or a comma.
std::optional<int> parseMargin(std::string text, bool metric) {
    // Only spaces are trimmed; a text of spaces alone becomes empty and is refused below.
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    // Signs, exponents and letters are refused here, so no value can come out negative.
    if (text.empty() || text.find_first_not_of("0123456789.,") != std::string::npos)
        return std::nullopt;
    for (char& c : text)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at a second point, as in "1.2.3", or parses nothing for ".", and either leaves
    // end short of the terminator. The cap of 10000 units keeps the scaled result well inside an
    // int.
    if (*end != '\0' || !std::isfinite(value) || value > 10000) return std::nullopt;
    // "12,5" in millimetres becomes 12.5 and then 1250.
    return int(std::lround(value * (metric ? 100 : 1000)));
}

// ---- the page -------------------------------------------------------------------------------

Size sheetSize(const Session& session) {
    const PaperSize& paper = session.papers[session.paper];
    return session.landscape ? Size{paper.height, paper.width} : Size{paper.width, paper.height};
}

// What the destination cannot print, with the sheet turned a quarter for landscape.
Rect hardMargins(const Session& session) {
    const Rect& m = session.info.hardMargins;
    // A quarter turn: the landscape sheet's left edge is the portrait top, its top the portrait
    // right, and so on.
    return session.landscape ? Rect{m.top, m.right, m.bottom, m.left} : m;
}

// The margins from the sheet's edges, in hundredths of a millimetre.
Rect marginsOnSheet(const Session& session, const Rect& margins) {
    // Chosen margins sit inside the hard ones, so both are added per edge.
    const bool metric = session.setup->metric;
    const Rect hard = hardMargins(session);
    return {hard.left + toHundredthsMm(margins.left, metric),
            hard.top + toHundredthsMm(margins.top, metric),
            hard.right + toHundredthsMm(margins.right, metric),
            hard.bottom + toHundredthsMm(margins.bottom, metric)};
}

bool leavesPrintableArea(const Session& session, const Rect& margins) {
    const Size sheet = sheetSize(session);
    const Rect edges = marginsOnSheet(session, margins);
    // Strictly less, so margins that meet leave no area and are refused: on A4 portrait, left plus
    // right must stay under 21000.
    return edges.left + edges.right < sheet.width && edges.top + edges.bottom < sheet.height;
}

// ---- the sample page ------------------------------------------------------------------------

// The sheet, as large as the area allows with its proportions kept.
Rect sampleSheet(const Session& session, const Rect& area) {
    // For an area of 200 x 300 pixels and A4 portrait, scale is min(196 / 21000, 296 / 29700),
    // about 0.00933, giving a 196 x 277 sheet placed 9 pixels down.
    const Size sheet = sheetSize(session);
    const double scale = std::min(double(area.width() - kShadow) / sheet.width,
                                  double(area.height() - kShadow) / sheet.height);
    const int width = int(std::lround(sheet.width * scale));
    const int height = int(std::lround(sheet.height * scale));
    const int left = area.left + (area.width() - kShadow - width) / 2;
    const int top = area.top + (area.height() - kShadow - height) / 2;
    return {left, top, left + width, top + height};
}

Rect sampleTextArea(const Session& session, const Rect& page) {
    const Size sheet = sheetSize(session);
    const Rect edges = marginsOnSheet(session, session.margins);
    // Separate scales for each axis, since rounding the page size changes its proportions
    // slightly.
    const auto x = [&](int v) { return int(std::lround(double(v) * page.width() / sheet.width)); };
    const auto y = [&](int v) {
        return int(std::lround(double(v) * page.height() / sheet.height));
    };
    // Large margins can make this rectangle empty or inverted; drawSamplePage checks that before
    // drawing text.
    return {page.left + x(edges.left), page.top + y(edges.top), page.right - x(edges.right),
            page.bottom - y(edges.bottom)};
}

// Lines standing for text, when the hook draws nothing.
void drawGreekText(Dc* dc, const Rect& area) {
    // Bars 2 pixels high every 5; y % 3 shortens the right end by 0, 1 or 2 eighths of the width
    // for a ragged edge.
    for (int y = area.top + 2; y + 2 <= area.bottom; y += 5)
        core::fillSolid(dc, {area.left, y, area.right - (y % 3) * area.width() / 8, y + 2},
                        rgb(190, 190, 190));
}

// Painted back to front: background, shadow, white sheet, outline, then the text area.
void drawSamplePage(Window* dialog, Dc* dc, const Rect& area) {
    const Session& session = sessionOf(dialog);
    core::fillSolid(dc, area, core::kFaceColour);
    const Rect page = sampleSheet(session, area);
    core::fillSolid(
        dc, {page.left + kShadow, page.top + kShadow, page.right + kShadow, page.bottom + kShadow},
        rgb(170, 170, 170));
    core::fillSolid(dc, page, rgb(255, 255, 255));
    core::drawOutline(dc, page, rgb(100, 100, 100));

    Rect text = sampleTextArea(session, page);
    if (text.empty()) return;
    // The hook gets the context and a pointer to the text area and may change that rectangle; a
    // zero return means it drew nothing, and the lines go into the unchanged copy.
    const PageSetupHook hook = session.setup->hook;
    const Rect shown = text;
    if (!hook || !hook(dialog, kMsgPageSetupDrawText, reinterpret_cast<WParam>(dc),
                       reinterpret_cast<LParam>(&text)))
        drawGreekText(dc, shown);
}

// Drawn in a memory context first: the hook is promised one, at 96 dots an inch.
void paintSample(Window* sample) {
    // The whole client area is drawn in memory and copied in one blit; the bitmap is unselected
    // before it is deleted.
    PaintInfo info;
    Dc* target = beginPaint(sample, info);
    const Rect area = getClientRect(sample);
    Dc* memory = createMemoryDc();
    Bitmap* bitmap = createDibSection(area.width(), area.height(), nullptr);
    Bitmap* previous = selectBitmap(memory, bitmap);
    drawSamplePage(sample->parent, memory, area);
    bitBlt(target, 0, 0, area.width(), area.height(), memory, 0, 0);
    selectBitmap(memory, previous);
    deleteBitmap(bitmap);
    deleteDc(memory);
    endPaint(sample, info);
}

// Erasing is skipped because drawSamplePage fills the whole area itself.
LResult sampleProc(Window* sample, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kMsgEraseBackground:
        return 1;
    case kMsgPaint:
        paintSample(sample);
        return 0;
    default:
        return defWindowProc(sample, message, wParam, lParam);
    }
}

void redrawSample(Window* dialog) {
    // Invalidated without erasing; the next paint redraws the sheet from the session.
    invalidateRect(getDialogItem(dialog, kIdSample), nullptr, false);
}

// The sample takes the place the template keeps for it.
void createSample(Window* dialog) {
    // The static registers the class once per process, so later dialogs reuse it.
    static const bool registered = registerClass({kSampleClass, sampleProc, nullptr, std::nullopt});
    (void)registered;
    Window* placeholder = getDialogItem(dialog, kIdSample);
    const Rect rect = placeholder->rect;
    // The placeholder goes first so that getDialogItem(kIdSample) then finds only the new window,
    // at the same rectangle.
    destroyWindow(placeholder);
    createWindow(kSampleClass, "", kStyleChild | kStyleVisible, rect, dialog, kIdSample, nullptr);
}

// ---- the PDF file ---------------------------------------------------------------------------

std::filesystem::path homeFolder() {
    // HOME, then the user's password entry, and "/" when neither gives a folder.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

// XDG_DOCUMENTS_DIR as user-dirs.dirs writes it: "$HOME/Documents" or an absolute path.
std::optional<std::filesystem::path> documentsFolder(const std::filesystem::path& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The config folder defaults to .config under home when XDG_CONFIG_HOME is unset or empty.
    const std::filesystem::path folder = config && *config ? config : home / ".config";
    std::ifstream dirs(folder / "user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
        if (line.rfind(key, 0) != 0) continue;
        // The value runs from after the opening quote to the line's last quote.
        std::string value = line.substr(key.size(), line.rfind('"') - key.size());
        if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
        // Only an absolute path to an existing folder is taken; otherwise later lines are tried,
        // and nullopt sends the caller to home.
        if (!value.empty() && value[0] == '/' && std::filesystem::is_directory(value)) return value;
    }
    return std::nullopt;
}

std::string defaultPdfPath(const std::string& documentName) {
    const std::filesystem::path home = homeFolder();
    // A document named "a/b" becomes "a_b.pdf" in the documents folder.
    std::string name = documentName.empty() ? "document" : documentName;
    // The name is the file's, never a path.
    for (char& c : name)
        if (c == '/') c = '_';
    return (documentsFolder(home).value_or(home) / (name + ".pdf")).string();
}

// ---- the controls ---------------------------------------------------------------------------

void fillList(Window* list, const std::vector<std::string>& rows, std::size_t selected) {
    // Rows are added before the selection is set, so the selected index exists.
    sendMessage(list, kMsgListClear, 0, 0);
    for (const std::string& row : rows)
        sendMessage(list, kMsgListAddRow, 0, reinterpret_cast<LParam>(row.c_str()));
    sendMessage(list, kMsgListSetSelection, selected, 0);
}

std::size_t selectedRow(Window* dialog, int id) {
    const LResult row = sendMessage(getDialogItem(dialog, id), kMsgListGetSelection, 0, 0);
    // A negative result, no selection, becomes row 0.
    return row < 0 ? 0 : std::size_t(row);
}

// The destination's papers (or the common ones), keeping the chosen paper where it is offered.
void choosePapers(Session& session) {
    // The chosen paper is kept by value before the list is replaced, and found again by id. A
    // destination with its own papers prefers its first; otherwise the common list, with the
    // locale's paper appended when missing. Switching to such a list with Letter chosen finds
    // Letter at index 3; a paper not offered falls back to the preferred one, then row 0.
    const std::optional<PaperSize> chosen =
        session.papers.empty() ? std::nullopt : std::optional(session.papers[session.paper]);
    session.papers = session.info.papers;
    const bool anyPaper = session.papers.empty();
    if (anyPaper) session.papers = core::commonPapers();
    const PaperSize preferred = anyPaper ? localePaper() : session.papers.front();
    if (anyPaper &&
        std::find(session.papers.begin(), session.papers.end(), preferred) == session.papers.end())
        session.papers.push_back(preferred);
    const PaperSize wanted = chosen.value_or(preferred);
    auto found = std::find_if(session.papers.begin(), session.papers.end(),
                              [&](const PaperSize& p) { return p.id == wanted.id; });
    if (found == session.papers.end())
        found = std::find(session.papers.begin(), session.papers.end(), preferred);
    session.paper = found == session.papers.end() ? 0 : std::size_t(found - session.papers.begin());
}

void showDestination(Window* dialog) {
    Session& session = sessionOf(dialog);
    // Re-read at each change of destination, since papers and hard margins belong to it.
    session.info = destinationInfo(session.destinations[session.destination]);
    choosePapers(session);
    std::vector<std::string> names;
    for (const PaperSize& paper : session.papers)
        names.push_back(paper.name);
    fillList(getDialogItem(dialog, kIdPapers), names, session.paper);
    // An empty queue means the page goes to a file, so only then are the file label and path
    // shown.
    const int show = session.destinations[session.destination].queue.empty() ? kShow : kShowHide;
    showWindow(getDialogItem(dialog, kIdPathLabel), show);
    showWindow(getDialogItem(dialog, kIdPath), show);
    redrawSample(dialog);
}

void initialise(Window* dialog, Session& session) {
    // Stored first: createSample's window and showDestination both reach the session through the
    // dialog.
    setWindowData(dialog, &session);
    createSample(dialog);
    const PageSetup& setup = *session.setup;
    // A margin is never negative: the sample and the fields could not show one.
    session.margins = {std::max(0, setup.margins.left), std::max(0, setup.margins.top),
                       std::max(0, setup.margins.right), std::max(0, setup.margins.bottom)};
    session.destinations = printDestinations();
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < session.destinations.size(); ++i) {
        labels.push_back(session.destinations[i].label);
        // A destination marked default is selected; otherwise row 0.
        if (session.destinations[i].isDefault && session.destination == 0) session.destination = i;
    }
    fillList(getDialogItem(dialog, kIdDestinations), labels, session.destination);
    if (session.destinations.size() == 1) showWindow(getDialogItem(dialog, kIdNoPrinter), kShow);
    // Row 0 is portrait, matching session.landscape starting false; onCommand reads row 1 as
    // landscape.
    fillList(getDialogItem(dialog, kIdOrientation), {"Portrait", "Landscape"}, 0);
    // Filled even for a printer, where the field stays hidden unless a file destination is chosen.
    setWindowText(getDialogItem(dialog, kIdPath), defaultPdfPath(setup.documentName).c_str());
    setWindowText(getDialogItem(dialog, kIdUnits),
                  setup.metric ? "Margins (millimetres):" : "Margins (inches):");
    const Rect& m = session.margins;
    const int values[4] = {m.left, m.top, m.right, m.bottom};
    for (int i = 0; i < 4; ++i)
        setWindowText(getDialogItem(dialog, kMarginIds[i]),
                      formatMargin(values[i], setup.metric).c_str());
    // Last, so the papers list and the sample follow the destination now selected.
    showDestination(dialog);
}

// Any id other than the first three gives bottom; callers pass only margin ids.
int& marginField(Rect& margins, int id) {
    switch (id) {
    case kIdMarginLeft:
        return margins.left;
    case kIdMarginTop:
        return margins.top;
    case kIdMarginRight:
        return margins.right;
    default:
        return margins.bottom;
    }
}

// One past the longest path the system takes: a field holding that much is refused, not cut.
constexpr std::size_t kFieldLimit = 4096;

std::string fieldText(Window* dialog, int id) {
    std::vector<char> text(kFieldLimit + 1);
    // A negative length gives an empty string; a text of kFieldLimit characters or more comes back
    // as long, for confirm to refuse.
    const int length = getWindowText(getDialogItem(dialog, id), text.data(), int(text.size()));
    return std::string(text.data(), std::size_t(std::max(length, 0)));
}

// Takes a typed margin when it is a number that leaves something to print on.
bool takeMargin(Window* dialog, int id) {
    // Runs on every edit change and on OK. A refused text leaves session.margins as last taken, so
    // the sample keeps showing a valid page.
    Session& session = sessionOf(dialog);
    const std::optional<int> value = parseMargin(fieldText(dialog, id), session.setup->metric);
    if (!value) return false;
    Rect margins = session.margins;
    marginField(margins, id) = *value;
    // Checked with the other three margins as already taken, against the current paper and
    // orientation.
    if (!leavesPrintableArea(session, margins)) return false;
    // Redrawn only on a real change, so retyping the same value does not repaint.
    if (margins != session.margins) {
        session.margins = margins;
        redrawSample(dialog);
    }
    return true;
}

void refuse(Window* field) {
    // Focused with the text selected, so the next keystroke replaces it; the dialog stays open.
    setFocus(field);
    sendMessage(field, kMsgEditSelectAll, 0, 0);
}

// OK: every field must hold what it shows, with the paper and orientation now chosen.
void confirm(Window* dialog) {
    Session& session = sessionOf(dialog);
    // The first field that fails stops OK, so the user sees one field at a time.
    for (int id : kMarginIds) {
        if (!takeMargin(dialog, id)) return refuse(getDialogItem(dialog, id));
    }
    const bool toFile = session.destinations[session.destination].queue.empty();
    const std::string path = fieldText(dialog, kIdPath);
    // The path matters only for a file destination, where it may be neither empty nor of
    // kFieldLimit characters or more.
    if (toFile && (path.empty() || path.size() >= kFieldLimit))
        return refuse(getDialogItem(dialog, kIdPath));

    PageSetup& setup = *session.setup;
    setup.margins = session.margins;
    // A printer job carries an empty path.
    setup.job = {session.destinations[session.destination], toFile ? path : std::string(),
                 session.papers[session.paper], session.landscape};
    // Both flags: finished ends runModal and confirmed is what pageSetupDialog returns.
    session.finished = session.confirmed = true;
}

void onCommand(Window* dialog, int id, int code) {
    Session& session = sessionOf(dialog);
    switch (id) {
    case kIdOk:
        confirm(dialog);
        return;
    case kIdCancel:
        session.finished = true;
        return;
    case kIdDestinations:
        if (code != kNotifyListSelectionChanged) return;
        session.destination = selectedRow(dialog, id);
        showDestination(dialog);
        return;
    case kIdPapers:
        if (code != kNotifyListSelectionChanged) return;
        session.paper = selectedRow(dialog, id);
        redrawSample(dialog);
        return;
    case kIdOrientation:
        if (code != kNotifyListSelectionChanged) return;
        session.landscape = selectedRow(dialog, id) == 1;
        redrawSample(dialog);
        return;
    default:
        if (code == kNotifyEditChanged && id >= kIdMarginLeft && id <= kIdMarginBottom)
            takeMargin(dialog, id);
        return;
    }
}

LResult pageSetupProc(Window* dialog, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kMsgInitDialog:
        initialise(dialog, *reinterpret_cast<Session*>(lParam));
        return 1;
    case kMsgCommand:
        // The low 16 bits of wParam carry the control id, the high 16 the notification code.
        onCommand(dialog, int(wParam & 0xFFFF), int(wParam >> 16));
        return 1;
    case kMsgClose:
        // Closing only marks the session; pageSetupDialog destroys the window after the loop.
        sessionOf(dialog).finished = true;
        return 1;
    case kMsgDestroy:
        // Destroyed with its owner: the modal loop may be waiting, and has to look again.
        if (!std::exchange(sessionOf(dialog).finished, true)) postMessage(nullptr, kMsgNull, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// The owner and its top-level window, each disabled if it was enabled; returns those it
// disabled, for enabling again.
std::vector<Window*> disableOwner(Window* owner) {
    std::vector<Window*> disabled;
    if (!owner) return disabled;
    // When the owner is its own top-level window, the second pass finds it disabled already and
    // skips it, so nothing is listed twice.
    for (Window* window : {owner, core::topLevelOf(owner)}) {
        if (!isWindowEnabled(window)) continue;
        enableWindow(window, false);
        disabled.push_back(window);
    }
    return disabled;
}

void runModal(Window* dialog, Session& session, const Window* owner) {
    Message message;
    // Ends when the dialog finishes, or when the dialog or its owner has been destroyed.
    while (!session.finished && isWindow(dialog) && (!owner || isWindow(owner))) {
        if (!getMessage(message)) {
            session.finished = true;
            // getMessage took the quit request; posting it again lets the program's loop end too.
            postQuitMessage(int(message.wParam)); // the program's own loop ends on it
            return;
        }
        // Messages isDialogMessage does not take are translated and dispatched as in an ordinary
        // loop.
        if (!isDialogMessage(dialog, message)) {
            translateMessage(message);
            dispatchMessage(message);
        }
    }
}

} // namespace

bool pageSetupDialog(PageSetup& setup) {
    // A stale owner handle is dropped, so the dialog then has no owner and nothing is disabled.
    Window* owner = isWindow(setup.owner) ? setup.owner : nullptr;
    Session session;
    session.setup = &setup;
    Window* dialog =
        createDialogFromText(kTemplate, owner, pageSetupProc, reinterpret_cast<LParam>(&session));
    // No dialog means nothing was shown and nothing confirmed.
    if (!dialog) return false;
    const std::vector<Window*> disabled = disableOwner(owner);
    runModal(dialog, session, owner);
    // Windows destroyed while the dialog ran are skipped.
    for (Window* window : disabled)
        if (isWindow(window)) enableWindow(window, true);
    if (isWindow(dialog)) destroyWindow(dialog);
    // False on cancel, on close and when the owner or dialog went away first.
    return session.confirmed;
}

} // namespace platform
