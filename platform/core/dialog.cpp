// The dialog manager: dialogs built from templates, with static text and icons, push buttons,
// edit fields and lists (controls.cpp), and the keyboard's navigation between them.
//
// A template is text, one item a line; '#' starts a comment line. Sizes are dialog units: a
// quarter of the dialog font's average character width across, an eighth of its height down.
//
//   dialog <styles>                  popup visible modalframe center setfont
//   size <width> <height>
//   caption "<text>"                 the window's title, as the desktop lists it
//   font <points> "<face>"
//   <control> <id> <styles> <x> <y> <width> <height> "<text>"    styles: icon left group visible
//
// where <control> is one of
//   static      text, or an icon with the icon style (kMsgStaticSetIcon)
//   button      a push button: a click, Space or Return sends kMsgCommand with its id
//   defbutton   a push button that Return presses wherever the focus is
//   edit        a single-line edit field; kNotifyEditChanged when its text changes
//   list        a list of rows, one selected; kNotifyListSelectionChanged when it changes
// Tab moves the focus through buttons, edit fields and lists in the template's order.
#include "platform/core/dialog_internal.h"

#include "platform/core/dc.h"
#include "platform/gdi.h"
#include "platform/system.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace platform {
namespace {

constexpr const char* kDialogClass = "#dialog";
constexpr const char* kStaticClass = "#static";
constexpr int kModalFrameWidth = 3;
using core::kFaceColour;

struct ControlTemplate {
    std::string className;
    bool defaultButton = false;
    int id = 0;
    bool icon = false;
    bool visible = false;
    Rect units; // x, y, x + width, y + height in dialog units
    std::string text;
};

struct DialogTemplate {
    bool visible = false, modalFrame = false, centred = false;
    int width = 0, height = 0;
    int fontPoints = 8;
    std::string fontFace;
    std::string caption;
    std::vector<ControlTemplate> controls;
};

struct DialogState {
    DialogProc proc = nullptr;
    Font* font = nullptr;
    bool modalFrame = false;
};

struct StaticState {
    bool icon = false;
    Icon* shownIcon = nullptr;
};

std::map<const Window*, DialogState>& dialogs() {
    static std::map<const Window*, DialogState> states;
    return states;
}

std::map<const Window*, StaticState>& statics() {
    static std::map<const Window*, StaticState> states;
    return states;
}

std::string quotedText(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    const std::size_t open = rest.find('"'), close = rest.rfind('"');
    return open != std::string::npos && close > open ? rest.substr(open + 1, close - open - 1) : "";
}

bool parseControl(std::istringstream& in, ControlTemplate& control) {
    std::string kind;
    if (!(in >> control.id)) return false;
    while (in >> kind) {
        if (kind == "icon")
            control.icon = true;
        else if (kind == "visible")
            control.visible = true;
        else if (kind == "left" || kind == "group")
            continue;
        else {
            std::istringstream numbers(kind);
            int x = 0, y = 0, w = 0, h = 0;
            if (!(numbers >> x) || !(in >> y >> w >> h)) return false;
            control.units = {x, y, x + w, y + h};
            control.text = quotedText(in);
            return true;
        }
    }
    return false;
}

const char* controlClass(const std::string& keyword) {
    if (keyword == "static") return kStaticClass;
    if (keyword == "button" || keyword == "defbutton") return core::kButtonClass;
    if (keyword == "edit") return core::kEditClass;
    if (keyword == "list") return core::kListClass;
    return nullptr;
}

std::optional<DialogTemplate> parseTemplate(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::istringstream file{std::string(text)};
    DialogTemplate dialog;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string keyword;
        if (!(in >> keyword) || keyword[0] == '#') continue;
        if (keyword == "dialog") {
            for (std::string style; in >> style;) {
                dialog.visible |= style == "visible";
                dialog.modalFrame |= style == "modalframe";
                dialog.centred |= style == "center";
            }
        } else if (keyword == "size") {
            if (!(in >> dialog.width >> dialog.height)) return std::nullopt;
        } else if (keyword == "caption") {
            dialog.caption = quotedText(in);
        } else if (keyword == "font") {
            if (!(in >> dialog.fontPoints)) return std::nullopt;
            dialog.fontFace = quotedText(in);
        } else if (const char* className = controlClass(keyword)) {
            ControlTemplate control;
            control.className = className;
            control.defaultButton = keyword == "defbutton";
            if (!parseControl(in, control)) return std::nullopt;
            dialog.controls.push_back(control);
        } else {
            return std::nullopt;
        }
    }
    if (dialog.width <= 0 || dialog.height <= 0) return std::nullopt;
    return dialog;
}

// Pixels per four horizontal and eight vertical dialog units, from the dialog's font.
Size dialogBaseUnits(Font* font) {
    Dc* dc = createMemoryDc();
    selectFont(dc, font);
    const Size alphabet = getTextExtent(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const TextMetrics metrics = getTextMetrics(dc);
    deleteDc(dc);
    return {std::max(1, (alphabet.width / 26 + 1) / 2), std::max(1, metrics.height)};
}

Rect unitsToPixels(const Rect& units, Size base, int inset) {
    const auto x = [&](int u) { return int(std::lround(u * base.width / 4.0)) + inset; };
    const auto y = [&](int u) { return int(std::lround(u * base.height / 8.0)) + inset; };
    return {x(units.left), y(units.top), x(units.right), y(units.bottom)};
}

// Asks the dialog procedure for the brush of a background; nullptr leaves the default.
const Brush* askBrush(Window* dialog, std::uint32_t message, Dc* dc, Window* control) {
    auto found = dialogs().find(dialog);
    if (found == dialogs().end()) return nullptr;
    return reinterpret_cast<const Brush*>(found->second.proc(
        dialog, message, reinterpret_cast<WParam>(dc), reinterpret_cast<LParam>(control)));
}

void fillBackground(Window* window, Dc* dc, Window* dialog, std::uint32_t message) {
    setBackgroundColour(dc, kFaceColour);
    if (const Brush* brush = askBrush(dialog, message, dc, window)) {
        fillRect(dc, getClientRect(window), brush);
        return;
    }
    Brush* face = createSolidBrush(kFaceColour);
    fillRect(dc, getClientRect(window), face);
    deleteBrush(face);
}

void drawModalFrame(Dc* dc, const Rect& r) {
    core::drawBevel(dc, r, kModalFrameWidth, false);
}

LResult staticProc(Window* control, std::uint32_t message, WParam wParam, LParam lParam) {
    StaticState& state = statics()[control];
    switch (message) {
    case kMsgStaticSetIcon: {
        Icon* previous = state.shownIcon;
        state.shownIcon = reinterpret_cast<Icon*>(wParam);
        if (state.icon && state.shownIcon) {
            const Size size = getIconSize(state.shownIcon);
            moveWindow(control,
                       {control->rect.left, control->rect.top, control->rect.left + size.width,
                        control->rect.top + size.height},
                       true);
        }
        invalidateRect(control, nullptr, true);
        return reinterpret_cast<LResult>(previous);
    }
    case kMsgEraseBackground:
        return 1;
    case kMsgPaint: {
        PaintInfo info;
        Dc* dc = beginPaint(control, info);
        fillBackground(control, dc, control->parent, kMsgCtlColorStatic);
        if (state.icon) {
            if (state.shownIcon) drawIcon(dc, 0, 0, state.shownIcon, 0, 0);
        } else {
            auto dialog = dialogs().find(control->parent);
            if (dialog != dialogs().end()) selectFont(dc, dialog->second.font);
            Rect area = getClientRect(control);
            drawText(dc, control->title.c_str(), -1, &area, kTextLeft | kTextWordBreak);
        }
        endPaint(control, info);
        return 0;
    }
    case kMsgDestroy:
        statics().erase(control);
        return 0;
    default:
        return defWindowProc(control, message, wParam, lParam);
    }
}

LResult dialogWindowProc(Window* dialog, std::uint32_t message, WParam wParam, LParam lParam) {
    auto found = dialogs().find(dialog);
    if (found == dialogs().end()) return defWindowProc(dialog, message, wParam, lParam);
    const DialogState state = found->second;
    if (message != kMsgCtlColorDialog && message != kMsgCtlColorStatic &&
        state.proc(dialog, message, wParam, lParam))
        return 0;
    switch (message) {
    case kMsgEraseBackground: {
        Dc* dc = reinterpret_cast<Dc*>(wParam);
        fillBackground(dialog, dc, dialog, kMsgCtlColorDialog);
        if (state.modalFrame) drawModalFrame(dc, getClientRect(dialog));
        return 1;
    }
    case kMsgClose:
        return 0; // a modeless box goes only when its owner destroys it
    case kMsgDestroy:
        deleteFont(state.font);
        dialogs().erase(dialog);
        return 0;
    default:
        return defWindowProc(dialog, message, wParam, lParam);
    }
}

void registerDialogClasses() {
    static const bool registered = [] {
        registerClass({kDialogClass, dialogWindowProc, nullptr, std::nullopt});
        registerClass({kStaticClass, staticProc, nullptr, std::nullopt});
        return true;
    }();
    (void)registered;
}

Rect placeDialog(const DialogTemplate& dialogTemplate, Size pixels, Window* owner) {
    Point corner{0, 0};
    if (dialogTemplate.centred || !isWindow(owner)) {
        const Rect work = workArea();
        corner = {work.left + (work.width() - pixels.width) / 2,
                  work.top + (work.height() - pixels.height) / 2};
    } else {
        const Rect ownerRect = getWindowRect(owner);
        corner = {ownerRect.left, ownerRect.top};
    }
    return {corner.x, corner.y, corner.x + pixels.width, corner.y + pixels.height};
}

} // namespace

namespace core {

void drawBevel(Dc* dc, const Rect& r, int rings, bool sunken) {
    const ColourRef shades[kModalFrameWidth][2] = {{rgb(227, 227, 227), rgb(105, 105, 105)},
                                                   {rgb(255, 255, 255), rgb(160, 160, 160)},
                                                   {kFaceColour, kFaceColour}};
    for (int i = 0; i < std::min(rings, kModalFrameWidth); ++i) {
        Pen* light = createPen(PenStyle::Solid, 1, shades[i][sunken ? 1 : 0]);
        Pen* dark = createPen(PenStyle::Solid, 1, shades[i][sunken ? 0 : 1]);
        Pen* previous = selectPen(dc, light);
        moveTo(dc, r.left + i, r.bottom - 1 - i);
        lineTo(dc, r.left + i, r.top + i);
        lineTo(dc, r.right - i, r.top + i);
        selectPen(dc, dark);
        moveTo(dc, r.left + i, r.bottom - 1 - i);
        lineTo(dc, r.right - 1 - i, r.bottom - 1 - i);
        lineTo(dc, r.right - 1 - i, r.top + i - 1);
        selectPen(dc, previous);
        deletePen(light);
        deletePen(dark);
    }
}

Font* dialogFontOf(const Window* control) {
    auto found = dialogs().find(control->parent);
    return found != dialogs().end() ? found->second.font : nullptr;
}

} // namespace core

namespace {

Window* createControl(const ControlTemplate& control, Window* dialog, Size base, int inset) {
    std::uint32_t style = kStyleChild;
    if (control.visible) style |= kStyleVisible;
    if (control.defaultButton) style |= core::kStyleDefaultButton;
    Window* made =
        createWindow(control.className.c_str(), control.text.c_str(), style,
                     unitsToPixels(control.units, base, inset), dialog, control.id, nullptr);
    if (made && control.className == kStaticClass) statics()[made].icon = control.icon;
    return made;
}

// The dialog's controls in the template's order (children are kept front-most first).
std::vector<Window*> controlsInOrder(const Window* dialog) {
    return {dialog->children.rbegin(), dialog->children.rend()};
}

Window* firstFocusable(const Window* dialog) {
    for (Window* control : controlsInOrder(dialog))
        if (core::takesFocus(control)) return control;
    return nullptr;
}

// The control that takes the focus after (or before) the one holding it, wrapping around.
Window* nextFocusable(const Window* dialog, const Window* from, bool backwards) {
    std::vector<Window*> order = controlsInOrder(dialog);
    if (backwards) std::reverse(order.begin(), order.end());
    auto at = std::find(order.begin(), order.end(), from);
    const std::size_t start = at == order.end() ? order.size() - 1 : at - order.begin();
    for (std::size_t step = 1; step <= order.size(); ++step) {
        Window* candidate = order[(start + step) % order.size()];
        if (core::takesFocus(candidate)) return candidate;
    }
    return nullptr;
}

void moveFocus(Window* dialog, bool backwards) {
    Window* next = nextFocusable(dialog, core::topLevelOf(dialog)->focus, backwards);
    if (!next) return;
    setFocus(next);
    if (next->className == core::kEditClass) sendMessage(next, kMsgEditSelectAll, 0, 0);
}

// Return: the focused push button, else the dialog's OK.
int returnCommand(const Window* dialog) {
    const Window* focus = core::topLevelOf(const_cast<Window*>(dialog))->focus;
    if (focus && focus->parent == dialog && core::isPushButton(focus)) return focus->id;
    return kIdOk;
}

// The id's control when it can be used; a missing control does not stop the command, as a
// dialog may have no button for it.
bool commandAvailable(const Window* dialog, int id) {
    const Window* control = getDialogItem(dialog, id);
    return !control || isWindowEnabled(control);
}

bool isWithin(const Window* window, const Window* ancestor) {
    for (; window; window = window->parent)
        if (window == ancestor) return true;
    return false;
}

} // namespace

Window* createDialog(int templateId, Window* owner, DialogProc proc, LParam param) {
    const std::span<const std::uint8_t> bytes = findResource(templateId, "DIALOG");
    return createDialogFromText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), owner, proc,
        param);
}

Window* createDialogFromText(std::string_view templateText, Window* owner, DialogProc proc,
                             LParam param) {
    const std::optional<DialogTemplate> dialogTemplate = parseTemplate(templateText);
    if (!dialogTemplate || !proc) return nullptr;
    registerDialogClasses();
    core::registerControlClasses();
    const int points = dialogTemplate->fontPoints;
    Font* font = createFont(
        {-(points * 96 + 36) / 72, 400, false, kFamilySwiss, dialogTemplate->fontFace.c_str()});
    const Size base = dialogBaseUnits(font);
    const int inset = dialogTemplate->modalFrame ? kModalFrameWidth : 0;
    const Rect client =
        unitsToPixels({0, 0, dialogTemplate->width, dialogTemplate->height}, base, 0);
    const Size pixels{client.width() + 2 * inset, client.height() + 2 * inset};

    Window* dialog = core::createOwnedWindow(
        kDialogClass, dialogTemplate->caption.c_str(), kStylePopup,
        placeDialog(*dialogTemplate, pixels, owner), nullptr, owner, 0, nullptr);
    if (!dialog) {
        deleteFont(font);
        return nullptr;
    }
    dialogs()[dialog] = {proc, font, dialogTemplate->modalFrame};
    Window* firstControl = nullptr;
    for (const ControlTemplate& control : dialogTemplate->controls) {
        Window* made = createControl(control, dialog, base, inset);
        if (made && !firstControl) firstControl = made;
    }
    Window* focus = firstFocusable(dialog);
    if (proc(dialog, kMsgInitDialog, reinterpret_cast<WParam>(focus ? focus : firstControl),
             param) &&
        focus && isWindow(focus))
        setFocus(focus);
    if (dialogTemplate->visible) {
        showWindow(dialog, kShow);
        // Painted at once: the program may be busy for a while before its loop runs again,
        // and a box that shows nothing in the meantime tells the player nothing.
        updateWindow(dialog);
        for (Window* control : dialog->children)
            updateWindow(control);
    }
    return dialog;
}

bool isDialogMessage(Window* dialog, const Message& message) {
    if (!isWindow(dialog) || !isWindow(message.window) || !isWithin(message.window, dialog))
        return false;
    if (message.message == kMsgKeyDown) {
        switch (message.wParam) {
        case kKeyTab:
            moveFocus(dialog, message.lParam & kKeyShift);
            return true;
        case kKeyReturn: {
            const int id = returnCommand(dialog);
            if (commandAvailable(dialog, id))
                sendMessage(dialog, kMsgCommand, makeWParam(id, 0), 0);
            return true;
        }
        case kKeyEscape:
            if (commandAvailable(dialog, kIdCancel))
                sendMessage(dialog, kMsgCommand, makeWParam(kIdCancel, 0), 0);
            return true;
        default:
            break;
        }
    }
    dispatchMessage(message);
    return true;
}

} // namespace platform
