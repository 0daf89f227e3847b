// The dialog manager's controls that take the keyboard: push buttons, single-line edit fields
// and lists. Each tells its dialog of what the user did through kMsgCommand.
#include "platform/core/dialog_internal.h"

#include <map>
#include <string>
#include <vector>

namespace platform::core {
namespace {

// Gap in pixels between an edit field's side edges and its text, and the offset that turns a
// click's client x into a position along the text.
constexpr int kEditPadding = 3;
// Space added above and below the font height in each list row.
constexpr int kRowPadding = 2;

// Per-window state for a push button, kept in the states map rather than in the Window.
struct ButtonState {
    bool pressed = false; // the pointer holds it down
};

// Per-window state for an edit field; the text itself lives in the window's title.
struct EditState {
    std::size_t caret = 0; // a byte offset into the text, at a character's start
    // When set, typing replaces the whole text and Backspace or Delete empties it; any caret
    // change clears it.
    bool allSelected = false;
    int scroll = 0; // pixels of text hidden at the left
};

// Per-window state for a list; kMsgListClear resets all three fields at once.
struct ListState {
    std::vector<std::string> rows;
    // -1 while no row is selected.
    int selected = -1;
    int top = 0; // the first row shown
};

// One map per state type, keyed by window. operator[] creates an entry the first time a control is
// touched, and each control's procedure erases its entry on kMsgDestroy, so a window reusing a
// freed pointer starts with default state.
template <class State> std::map<const Window*, State>& states() {
    static std::map<const Window*, State> all;
    return all;
}

// The control id and notification code are packed into wParam, and the control itself goes in
// lParam, so the dialog can tell which control spoke.
void notifyParent(Window* control, int code) {
    sendMessage(control->parent, kMsgCommand, makeWParam(control->id, code),
                reinterpret_cast<LParam>(control));
}

// Focus is tracked by the top-level window, so a control has it only when its top-level's focus
// points at it.
bool hasFocus(const Window* control) {
    return topLevelOf(const_cast<Window*>(control))->focus == control;
}

// A dotted rectangle, the mark of the control that has the focus.
void drawFocusMark(Dc* dc, const Rect& r) {
    // Each dot is a moveTo plus a one-pixel lineTo, and lineTo leaves out its end point, so
    // exactly one pixel is painted. Stepping by 2 gives the dotted look.
    Pen* pen = createPen(PenStyle::Solid, 1, rgb(0, 0, 0));
    Pen* previous = selectPen(dc, pen);
    const auto dot = [dc](int x, int y) {
        moveTo(dc, x, y);
        lineTo(dc, x + 1, y);
    };
    for (int x = r.left; x < r.right; x += 2) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
    selectPen(dc, previous);
    deletePen(pen);
}

// Paints through a context with the dialog's font and a transparent text background.
template <class Draw> void paintControl(Window* control, Draw draw) {
    // Every control answers kMsgEraseBackground with 1 and fills its whole client rectangle inside
    // draw, so nothing is erased first.
    PaintInfo info;
    Dc* dc = beginPaint(control, info);
    selectFont(dc, dialogFontOf(control));
    setBackgroundMode(dc, BackgroundMode::Transparent);
    draw(dc, getClientRect(control));
    endPaint(control, info);
}

// ---- push buttons ---------------------------------------------------------------------------

void click(Window* button) {
    // Repaints the button so it no longer looks pressed. Then the dialog hears kNotifyClicked.
    invalidateRect(button, nullptr, false);
    notifyParent(button, kNotifyClicked);
}

void paintButton(Window* button, Dc* dc, Rect r) {
    // operator[] adds a default, unpressed state for a button never clicked.
    const bool pressed = states<ButtonState>()[button].pressed;
    fillSolid(dc, r, kFaceColour);
    // The default button and the focused button get a black frame, and the bevel moves in one
    // pixel to make room.
    if ((button->style & kStyleDefaultButton) || hasFocus(button)) {
        drawOutline(dc, r, rgb(0, 0, 0));
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    drawBevel(dc, r, 2, pressed);
    // While pressed, the caption moves one pixel right and down so the label seems to sink with
    // the bevel.
    Rect caption = pressed ? Rect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1} : r;
    setTextColour(dc, isWindowEnabled(button) ? rgb(0, 0, 0) : kGreyText);
    drawText(dc, button->title.c_str(), -1, &caption, kTextCenter | kTextVCenter | kTextSingleLine);
    if (hasFocus(button)) drawFocusMark(dc, {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
}

LResult buttonProc(Window* button, std::uint32_t message, WParam wParam, LParam lParam) {
    ButtonState& state = states<ButtonState>()[button];
    switch (message) {
    // Capturing the pointer makes the matching button-up arrive even when it is released outside
    // the button.
    case kMsgLeftButtonDown:
        setFocus(button);
        setCapture(button);
        state.pressed = true;
        invalidateRect(button, nullptr, false);
        return 0;
    case kMsgLeftButtonUp: {
        // A button-up with no press started on this button, such as one whose capture was lost, is
        // ignored.
        if (getCapture() != button) return 0;
        releaseCapture();
        const bool inside = getClientRect(button).contains(lowWord(lParam), highWord(lParam));
        state.pressed = false;
        // A release outside the button cancels the click; it only repaints the raised look.
        if (inside)
            click(button);
        else
            invalidateRect(button, nullptr, false);
        return 0;
    }
    case kMsgKeyDown:
        // Space and Return click the button from the keyboard, with the same notification as a
        // pointer click.
        if (wParam == kKeySpace || wParam == kKeyReturn) click(button);
        return 0;
    case kMsgSetFocus:
    case kMsgKillFocus:
        invalidateRect(button, nullptr, false);
        return 0;
    case kMsgEraseBackground:
        return 1;
    case kMsgPaint:
        paintControl(button, [button](Dc* dc, Rect r) { paintButton(button, dc, r); });
        return 0;
    case kMsgDestroy:
        states<ButtonState>().erase(button);
        return 0;
    default:
        return defWindowProc(button, message, wParam, lParam);
    }
}

// ---- edit fields ----------------------------------------------------------------------------

bool continuationByte(char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a character.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Steps back over continuation bytes to the start of the previous character. For "aé" (61 C3 A9)
// with at 3, it returns 1.
std::size_t previousCharacter(const std::string& text, std::size_t at) {
    if (at == 0) return 0;
    do
        --at;
    while (at > 0 && continuationByte(text[at]));
    return at;
}

// Steps forward past one whole character; at or past the end it returns text.size().
std::size_t nextCharacter(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    do
        ++at;
    while (at < text.size() && continuationByte(text[at]));
    return at;
}

// Encodes one code point in one to four bytes. For example, 0xE9 gives C3 A9, and 0x20AC gives E2
// 82 AC.
std::string encodeUtf8(std::uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}

// Text may have been set from outside: the caret never points past it or inside a character.
EditState& editState(Window* edit) {
    // Clamps the caret to the text, then moves it back to the start of a character. With text "é"
    // (C3 A9) and caret 1, it becomes 0.
    EditState& state = states<EditState>()[edit];
    const std::string& text = edit->title;
    if (state.caret > text.size()) state.caret = text.size();
    while (state.caret > 0 && state.caret < text.size() && continuationByte(text[state.caret]))
        --state.caret;
    return state;
}

// Every caret move and edit goes through here. It clears the whole-text selection. An unchanged
// text only repaints, while a new text is stored and reported to the dialog as kNotifyEditChanged.
void changeText(Window* edit, std::string text, std::size_t caret) {
    EditState& state = states<EditState>()[edit];
    state.allSelected = false;
    state.caret = caret;
    if (text == edit->title) {
        invalidateRect(edit, nullptr, false);
        return;
    }
    setWindowText(edit, text.c_str());
    notifyParent(edit, kNotifyEditChanged);
}

void typeCharacter(Window* edit, std::uint32_t code) {
    // Control characters, DEL, values past U+10FFFF and UTF-16 surrogates are never inserted.
    if (code < 0x20 || code == 0x7F || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return;
    EditState& state = editState(edit);
    // With the whole text selected, the typed character replaces all of it and the caret lands
    // just after it.
    std::string text = state.allSelected ? std::string() : edit->title;
    const std::size_t at = state.allSelected ? 0 : state.caret;
    const std::string typed = encodeUtf8(code);
    text.insert(at, typed);
    changeText(edit, std::move(text), at + typed.size());
}

void editKey(Window* edit, WParam key) {
    EditState& state = editState(edit);
    std::string text = edit->title;
    const std::size_t caret = state.caret;
    // A selected text is emptied by either erase key, whatever the caret position.
    if (state.allSelected && (key == kKeyBackspace || key == kKeyDelete)) {
        changeText(edit, {}, 0);
        return;
    }
    switch (key) {
    case kKeyBackspace: {
        const std::size_t from = previousCharacter(text, caret);
        // At caret 0, previousCharacter returns 0, so nothing is erased and no change is reported.
        changeText(edit, text.erase(from, caret - from), from);
        return;
    }
    case kKeyDelete:
        changeText(edit, text.erase(caret, nextCharacter(text, caret) - caret), caret);
        return;
    case kKeyLeft:
        // Caret keys pass the same text, so changeText only moves the caret, clears the selection
        // and repaints.
        changeText(edit, text, previousCharacter(text, caret));
        return;
    case kKeyRight:
        changeText(edit, text, nextCharacter(text, caret));
        return;
    case kKeyHome:
        changeText(edit, text, 0);
        return;
    case kKeyEnd:
        changeText(edit, text, text.size());
        return;
    default:
        return;
    }
}

// Pixel width of the first length bytes of text in the font selected into dc.
int textWidth(Dc* dc, const std::string& text, std::size_t length) {
    return getTextExtent(dc, std::string_view(text).substr(0, length)).width;
}

// The character boundary nearest to x pixels into the text.
std::size_t caretAt(Window* edit, int x) {
    // A memory context lets the text be measured in the dialog's font outside a paint.
    Dc* dc = createMemoryDc();
    selectFont(dc, dialogFontOf(edit));
    const std::string& text = edit->title;
    std::size_t best = 0;
    // Boundary 0 lies at pixel 0, so it is the first candidate. On empty text the loop never runs
    // and 0 is returned.
    int bestDistance = std::abs(x);
    // Each boundary's prefix is measured again; the nearest wins, and ties keep the earlier one.
    for (std::size_t at = nextCharacter(text, 0); at > best; at = nextCharacter(text, at)) {
        const int distance = std::abs(textWidth(dc, text, at) - x);
        if (distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
        if (at == text.size()) break;
    }
    deleteDc(dc);
    return best;
}

void paintEdit(Window* edit, Dc* dc, const Rect& r) {
    EditState& state = editState(edit);
    const bool focused = hasFocus(edit);
    fillSolid(dc, r, rgb(255, 255, 255));
    drawOutline(dc, r, focused ? kHighlight : rgb(122, 122, 122));

    const Rect inside{r.left + kEditPadding, r.top + 1, r.right - kEditPadding, r.bottom - 1};
    const std::string& text = edit->title;
    // Measured after selecting the font, since paintControl selects the dialog font before calling
    // this.
    const int caretX = textWidth(dc, text, state.caret);
    // Scrolled just enough to keep the caret inside the field.
    state.scroll = std::clamp(state.scroll, std::max(0, caretX - inside.width() + 1), caretX);
    selectClipRegion(dc, Region(inside));
    // Widened far past the field so the text is placed by scroll alone; the clip region above
    // confines what is seen.
    Rect line{inside.left - state.scroll, inside.top, inside.right + 4096, inside.bottom};
    // The highlight spans the full text width, vertically centred like the text.
    if (state.allSelected && focused && !text.empty()) {
        const int height = getTextMetrics(dc).height;
        const int top = inside.top + (inside.height() - height) / 2;
        fillSolid(dc, {line.left, top, line.left + textWidth(dc, text, text.size()), top + height},
                  kHighlight);
    }
    setTextColour(dc, state.allSelected && focused ? rgb(255, 255, 255) : rgb(0, 0, 0));
    drawText(dc, text.c_str(), -1, &line, kTextVCenter | kTextSingleLine | kTextNoPrefix);
    // The caret is a one-pixel bar, hidden while the whole text is selected.
    if (focused && !state.allSelected) {
        const int x = inside.left + caretX - state.scroll;
        fillSolid(dc, {x, inside.top + 2, x + 1, inside.bottom - 2}, rgb(0, 0, 0));
    }
}

LResult editProc(Window* edit, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kMsgLeftButtonDown: {
        // Turns the click's client x into a position along the text. A click at x 53 with scroll
        // 20 asks for pixel 70 of the text.
        const std::size_t caret =
            caretAt(edit, lowWord(lParam) - kEditPadding + editState(edit).scroll);
        setFocus(edit);
        // Passing the current title moves only the caret, so a click reports no change.
        changeText(edit, edit->title, caret);
        return 0;
    }
    case kMsgChar:
        typeCharacter(edit, std::uint32_t(wParam));
        return 0;
    case kMsgKeyDown:
        editKey(edit, wParam);
        return 0;
    case kMsgEditSelectAll:
        editState(edit).allSelected = true;
        invalidateRect(edit, nullptr, false);
        return 0;
    // Losing focus drops the whole-text selection, then falls through to repaint the outline
    // colour.
    case kMsgKillFocus:
        editState(edit).allSelected = false;
        [[fallthrough]];
    case kMsgSetFocus:
        invalidateRect(edit, nullptr, false);
        return 0;
    case kMsgEraseBackground:
        return 1;
    case kMsgPaint:
        paintControl(edit, [edit](Dc* dc, Rect r) { paintEdit(edit, dc, r); });
        return 0;
    case kMsgDestroy:
        states<EditState>().erase(edit);
        return 0;
    default:
        return defWindowProc(edit, message, wParam, lParam);
    }
}

// ---- lists ----------------------------------------------------------------------------------

int rowHeight(const Window* list) {
    // Measured in the dialog font on a memory context, since the row height can be needed outside
    // a paint.
    Dc* dc = createMemoryDc();
    selectFont(dc, dialogFontOf(list));
    const int height = getTextMetrics(dc).height + 2 * kRowPadding;
    deleteDc(dc);
    return height;
}

int visibleRows(const Window* list) {
    // Two pixels go to the border. At least one row is always counted, so the clamp in selectRow
    // keeps a valid range.
    return std::max(1, (list->rect.height() - 2) / rowHeight(list));
}

// Selects a row (clamped to the list) and scrolls it into view; true when it changed.
bool selectRow(Window* list, int row) {
    ListState& state = states<ListState>()[list];
    if (state.rows.empty()) return false;
    // Out-of-range requests such as Down on the last row settle on the nearest row.
    row = std::clamp(row, 0, int(state.rows.size()) - 1);
    const int shown = visibleRows(list);
    // Scrolls only as far as needed. With 5 rows shown, top 3 and row 12, top becomes 8, leaving
    // row 12 at the bottom.
    state.top = std::clamp(state.top, row - shown + 1, row);
    invalidateRect(list, nullptr, false);
    // The list repaints even when the row is unchanged, since top may have moved.
    if (row == state.selected) return false;
    state.selected = row;
    return true;
}

void listKey(Window* list, WParam key) {
    const ListState& state = states<ListState>()[list];
    const int last = int(state.rows.size()) - 1;
    int row = state.selected;
    switch (key) {
    case kKeyUp:
        // Up with nothing selected picks the first row. Down from -1 also reaches row 0.
        row = row < 0 ? 0 : row - 1;
        break;
    case kKeyDown:
        row += 1;
        break;
    case kKeyHome:
        row = 0;
        break;
    case kKeyEnd:
        row = last;
        break;
    default:
        return;
    }
    if (selectRow(list, row)) notifyParent(list, kNotifyListSelectionChanged);
}

void paintList(Window* list, Dc* dc, const Rect& r) {
    const ListState& state = states<ListState>()[list];
    const bool focused = hasFocus(list);
    fillSolid(dc, r, rgb(255, 255, 255));
    drawOutline(dc, r, focused ? kHighlight : rgb(122, 122, 122));
    // Rows are clipped inside the one-pixel border, so the last partial row cannot paint over it.
    selectClipRegion(dc, Region(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}));
    const int height = rowHeight(list);
    for (int row = state.top, y = r.top + 1; row < int(state.rows.size()) && y < r.bottom;
         ++row, y += height) {
        Rect line{r.left + 1, y, r.right - 1, y + height};
        const bool selected = row == state.selected;
        // The selected row stays marked in grey while the list lacks focus.
        if (selected) fillSolid(dc, line, focused ? kHighlight : rgb(204, 204, 204));
        setTextColour(dc, selected && focused ? rgb(255, 255, 255) : rgb(0, 0, 0));
        Rect text{line.left + 4, line.top, line.right - 2, line.bottom};
        drawText(dc, state.rows[row].c_str(), -1, &text,
                 kTextVCenter | kTextSingleLine | kTextNoPrefix);
    }
}

LResult listProc(Window* list, std::uint32_t message, WParam wParam, LParam lParam) {
    ListState& state = states<ListState>()[list];
    switch (message) {
    case kMsgListAddRow:
        // A null string adds an empty row. The result is the new row's index.
        state.rows.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        invalidateRect(list, nullptr, false);
        return LResult(state.rows.size()) - 1;
    case kMsgListClear:
        // Clears rows, selection and scroll together.
        state = {};
        invalidateRect(list, nullptr, false);
        return 0;
    case kMsgListSetSelection:
        // Rows out of range leave the selection unchanged and return -1. A selection set this way
        // is not reported to the dialog.
        if (LResult(wParam) >= LResult(state.rows.size())) return -1;
        selectRow(list, int(wParam));
        return int(wParam);
    case kMsgListGetSelection:
        return state.selected;
    case kMsgListGetRow:
        if (wParam >= state.rows.size() || !lParam) return -1;
        *reinterpret_cast<std::string*>(lParam) = state.rows[wParam];
        return LResult(state.rows[wParam].size());
    case kMsgListGetCount:
        return LResult(state.rows.size());
    case kMsgLeftButtonDown: {
        setFocus(list);
        // The 1 skips the top border. With row height 16, y 40 and top 2, the row is 2 + 39/16 =
        // 4.
        const int row = state.top + (highWord(lParam) - 1) / rowHeight(list);
        // Clicks below the last row only take the focus.
        if (row < int(state.rows.size()) && selectRow(list, row))
            notifyParent(list, kNotifyListSelectionChanged);
        return 0;
    }
    case kMsgKeyDown:
        listKey(list, wParam);
        return 0;
    case kMsgSetFocus:
    case kMsgKillFocus:
        invalidateRect(list, nullptr, false);
        return 0;
    case kMsgEraseBackground:
        return 1;
    case kMsgPaint:
        paintControl(list, [list](Dc* dc, Rect r) { paintList(list, dc, r); });
        return 0;
    case kMsgDestroy:
        states<ListState>().erase(list);
        return 0;
    default:
        return defWindowProc(list, message, wParam, lParam);
    }
}

} // namespace

void registerControlClasses() {
    // The static's initializer runs once, so the classes are registered on the first call only.
    static const bool registered = [] {
        registerClass({kButtonClass, buttonProc, nullptr, std::nullopt});
        registerClass({kEditClass, editProc, nullptr, std::nullopt});
        registerClass({kListClass, listProc, nullptr, std::nullopt});
        return true;
    }();
    (void)registered;
}

// Only visible, enabled controls of the three classes here can receive the focus.
bool takesFocus(const Window* window) {
    const std::string& name = window->className;
    return (name == kButtonClass || name == kEditClass || name == kListClass) &&
           (window->style & kStyleVisible) && isWindowEnabled(window);
}

bool isPushButton(const Window* window) {
    return window->className == kButtonClass;
}

// Creates a temporary brush of the colour for this one fill, then deletes it.
void fillSolid(Dc* dc, const Rect& rect, ColourRef colour) {
    Brush* brush = createSolidBrush(colour);
    fillRect(dc, rect, brush);
    deleteBrush(brush);
}

// Stays inside r: the right and bottom edges are drawn at right-1 and bottom-1. Because lineTo
// leaves out end points, each corner is painted once, by the segment that starts there.
void drawOutline(Dc* dc, const Rect& r, ColourRef colour) {
    Pen* pen = createPen(PenStyle::Solid, 1, colour);
    Pen* previous = selectPen(dc, pen);
    moveTo(dc, r.left, r.top);
    lineTo(dc, r.right - 1, r.top);
    lineTo(dc, r.right - 1, r.bottom - 1);
    lineTo(dc, r.left, r.bottom - 1);
    lineTo(dc, r.left, r.top);
    selectPen(dc, previous);
    deletePen(pen);
}

} // namespace platform::core
