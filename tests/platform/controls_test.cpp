// The keyboard: focus, key and character messages, and the dialog manager's push buttons, edit
// fields and lists with the navigation between them.
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace headless = platform::headless;
using platform::LParam;
using platform::LResult;
using platform::Message;
using platform::Window;
using platform::WParam;

namespace {

// One recorded message; the defaulted equality lets a test compare a whole recorded sequence with
// a single EXPECT_EQ.
struct Seen {
    Window* window;
    std::uint32_t message;
    WParam wParam;
    LParam lParam;
    friend bool operator==(const Seen&, const Seen&) = default;
};
// Shared by every test that uses recordingProc; tests clear it after the start-up pump so that
// only the messages caused by their own steps are compared.
std::vector<Seen> seen;

// Records only key-down, character and focus messages and answers them with 0; every other message
// goes to defWindowProc, so creation and painting run normally and stay out of the record.
LResult recordingProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case platform::kMsgKeyDown:
    case platform::kMsgChar:
    case platform::kMsgSetFocus:
    case platform::kMsgKillFocus:
        seen.push_back({window, message, wParam, lParam});
        return 0;
    default:
        return platform::defWindowProc(window, message, wParam, lParam);
    }
}

// Each test calls this before creating KeyRecorder windows, so no test depends on another having
// registered the class first.
void registerRecorder() {
    platform::registerClass({"KeyRecorder", recordingProc, nullptr, std::nullopt});
}

// Drains the queue, removing each message. When a dialog is given, a message that isDialogMessage
// takes is not dispatched a second time, just as in a modeless dialog loop.
void pump(Window* dialog = nullptr) {
    Message m;
    while (platform::peekMessage(m, true))
        if (!dialog || !platform::isDialogMessage(dialog, m)) platform::dispatchMessage(m);
}

TEST(Keyboard, KeysAndTextReachTheFocusOrElseTheTopLevelWindow) {
    registerRecorder();
    Window* top = platform::createWindow("KeyRecorder", "keys", platform::kStylePopup,
                                         {0, 0, 200, 100}, nullptr, 0, nullptr);
    Window* child = platform::createWindow("KeyRecorder", "", platform::kStyleChild,
                                           {10, 10, 50, 50}, top, 7, nullptr);
    platform::showWindow(top, platform::kShow);
    pump();
    seen.clear();

    headless::pressKey(top, platform::kKeyTab);
    pump();
    // Nothing has the focus yet, so the Tab goes to the top-level window the key was pressed at.
    EXPECT_EQ(seen, (std::vector<Seen>{{top, platform::kMsgKeyDown, platform::kKeyTab, 0}}));

    seen.clear();
    // setFocus returns the previous focus, and nullptr here confirms that the earlier Tab reached
    // top with no focus set.
    EXPECT_EQ(platform::setFocus(child), nullptr);
    EXPECT_EQ(platform::getFocus(), child);
    headless::pressKey(top, platform::kKeyLeft, true);
    // These are UTF-8 sequences of one, two, three and four bytes. Each must arrive as one
    // kMsgChar whose wParam is the whole code point, including 0x1F600, which needs more than 16
    // bits.
    headless::typeText(top, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); // a é € 😀
    pump();
    // The shift flag of the key press travels in lParam as kKeyShift. SetFocus comes first because
    // it is recorded when setFocus is called, before the pump.
    const std::vector<Seen> expected{
        {child, platform::kMsgSetFocus, 0, 0},
        {child, platform::kMsgKeyDown, platform::kKeyLeft, platform::kKeyShift},
        {child, platform::kMsgChar, 'a', 0},
        {child, platform::kMsgChar, 0xE9, 0},
        {child, platform::kMsgChar, 0x20AC, 0},
        {child, platform::kMsgChar, 0x1F600, 0}};
    EXPECT_EQ(seen, expected);

    seen.clear();
    // No pump is needed: the focus messages are recorded during the call. KillFocus names the
    // window that gains the focus, and SetFocus names the window that lost it.
    platform::setFocus(top);
    EXPECT_EQ(seen, (std::vector<Seen>{
                        {child, platform::kMsgKillFocus, reinterpret_cast<WParam>(top), 0},
                        {top, platform::kMsgSetFocus, reinterpret_cast<WParam>(child), 0}}));

    seen.clear();
    platform::enableWindow(top, false);
    headless::pressKey(top, platform::kKeyReturn);
    headless::typeText(top, "x");
    pump();
    // Both the key and the text were aimed at the disabled window, and nothing at all was
    // recorded.
    EXPECT_TRUE(seen.empty()) << "a disabled window takes no keys";

    platform::setFocus(child);
    platform::destroyWindow(child);
    EXPECT_EQ(platform::getFocus(), nullptr) << "the focus does not outlive its window";
    platform::destroyWindow(top);
}

TEST(Keyboard, MalformedTextIsSkippedAndTheRestTyped) {
    registerRecorder();
    Window* top = platform::createWindow("KeyRecorder", "keys", platform::kStylePopup,
                                         {0, 0, 200, 100}, nullptr, 0, nullptr);
    platform::showWindow(top, platform::kShow);
    pump();
    seen.clear();
    // The literal is split so that the letters b and c are not read as further hex digits of the
    // escape before them.
    headless::typeText(top, "\xC3"
                            "b\xE2\x82"
                            "c\x80"); // a lead byte cut short, a stray one
    pump();
    std::vector<WParam> chars;
    for (const Seen& s : seen)
        chars.push_back(s.wParam);
    // The truncated lead sequence and the stray continuation byte produce no characters, and the
    // letters after each are still delivered.
    EXPECT_EQ(chars, (std::vector<WParam>{'b', 'c'}));
    platform::destroyWindow(top);
}

// ---- dialogs ------------------------------------------------------------------------------

constexpr const char* kForm = R"(dialog popup visible modalframe
size 200 120
font 8 "Sans"
static -1 visible 4 4 40 10 "Name:"
edit 10 visible 50 4 140 12 ""
list 11 visible 50 20 140 40 ""
button 12 visible 4 70 50 14 "Hidden"
button 13 visible 4 90 50 14 "Other"
defbutton 1 visible 80 100 50 14 "OK"
button 2 visible 140 100 50 14 "Cancel"
)";

// One WM-style command from formProc: the control id is the low 16 bits of wParam and the
// notification code is the high 16 bits.
struct Command {
    int id;
    int code;
    friend bool operator==(const Command&, const Command&) = default;
};
std::vector<Command> commands;

// Returns 1 for the init message. It records every command and does nothing else, so a pressed OK
// or Cancel never closes the dialog during a test.
LResult formProc(Window*, std::uint32_t message, WParam wParam, LParam) {
    if (message == platform::kMsgInitDialog) return 1;
    if (message != platform::kMsgCommand) return 0;
    commands.push_back({int(wParam & 0xFFFF), int(wParam >> 16)});
    return 1;
}

// Each test gets a fresh dialog built from kForm. The dialog is pumped in SetUp so its start-up
// messages have run before any assertion.
class DialogControls : public ::testing::Test {
  protected:
    void SetUp() override {
        commands.clear();
        dialog = platform::createDialogFromText(kForm, nullptr, formProc, 0);
        ASSERT_NE(dialog, nullptr);
        pump(dialog);
    }
    void TearDown() override { platform::destroyWindow(dialog); }

    Window* item(int id) const { return platform::getDialogItem(dialog, id); }
    // Keys go to the dialog window, not to the focused control, and are pumped through
    // isDialogMessage, so the dialog manager decides where they land.
    void key(WParam key, bool shift = false) {
        headless::pressKey(dialog, key, shift);
        pump(dialog);
    }
    void type(const std::string& text) {
        headless::typeText(dialog, text);
        pump(dialog);
    }
    std::string text(int id) const {
        char buffer[128];
        platform::getWindowText(item(id), buffer, sizeof buffer);
        return buffer;
    }
    LResult list(std::uint32_t message, WParam wParam = 0, LParam lParam = 0) {
        return platform::sendMessage(item(11), message, wParam, lParam);
    }
    // The point is relative to the control. It is shifted by the difference between the control's
    // and the dialog's window rects, because the headless presses take dialog-relative points.
    void click(Window* control, platform::Point at) {
        const platform::Rect screen = platform::getWindowRect(control);
        const platform::Rect box = platform::getWindowRect(dialog);
        const platform::Point inDialog{screen.left - box.left + at.x, screen.top - box.top + at.y};
        headless::pressButton(dialog, inDialog);
        headless::releaseButton(dialog, inDialog);
        pump(dialog);
    }

    Window* dialog = nullptr;
};

TEST_F(DialogControls, TabVisitsTheControlsThatTakeTheFocusInTemplateOrder) {
    // The static item (id -1) never takes the focus, so the edit field 10 is the first focusable
    // control in template order.
    EXPECT_EQ(platform::getFocus(), item(10)) << "the first control taking the focus has it";
    platform::showWindow(item(12), platform::kShowHide);
    platform::enableWindow(item(13), false);

    // With 12 hidden and 13 disabled, both are skipped. Forward from 10 the order is list, OK,
    // Cancel, then it wraps back to 10 and on to 11.
    const std::vector<int> forward{11, 1, 2, 10, 11};
    for (int id : forward) {
        key(platform::kKeyTab);
        EXPECT_EQ(platform::getFocus(), item(id)) << "Tab to " << id;
    }
    const std::vector<int> backward{10, 2, 1, 11};
    for (int id : backward) {
        key(platform::kKeyTab, true);
        EXPECT_EQ(platform::getFocus(), item(id)) << "Shift+Tab to " << id;
    }
    EXPECT_TRUE(commands.empty());
}

TEST_F(DialogControls, AnEditFieldTypesAndEditsAtItsCaret) {
    struct Case {
        const char* name;
        std::vector<std::string> script; // text to type, or "<key>" for a key
        std::string expected;
    };
    // Each script runs on an emptied field; "<name>" entries are keys and everything else is typed
    // as text.
    const std::vector<Case> cases{
        {"typing appends", {"abc"}, "abc"},
        {"left then backspace", {"abc", "<left>", "<backspace>"}, "ac"},
        {"home then delete", {"abc", "<home>", "<delete>"}, "bc"},
        {"insert in the middle", {"ad", "<left>", "bc"}, "abcd"},
        {"end after home", {"ab", "<home>", "<end>", "c"}, "abc"},
        {"backspace takes a whole character", {"x\xC3\xA9", "<backspace>"}, "x"},
        {"left steps over a whole character",
         {"\xE2\x82\xAC"
          "b",
          "<left>", "<left>", "a"},
         "a\xE2\x82\xAC"
         "b"},
        {"keys at the ends do nothing", {"<backspace>", "<delete>", "a", "<delete>"}, "a"},
        {"control characters are not typed", {"a\tb\x7F"}, "ab"},
    };
    const std::map<std::string, WParam> keys{{"<left>", platform::kKeyLeft},
                                             {"<home>", platform::kKeyHome},
                                             {"<end>", platform::kKeyEnd},
                                             {"<delete>", platform::kKeyDelete},
                                             {"<backspace>", platform::kKeyBackspace}};
    for (const Case& c : cases) {
        // Cleared through setWindowText so each case starts from empty text, independent of the
        // case before it.
        platform::setWindowText(item(10), "");
        for (const std::string& step : c.script)
            if (keys.contains(step))
                key(keys.at(step));
            else
                type(step);
        EXPECT_EQ(text(10), c.expected) << c.name;
    }
}

TEST_F(DialogControls, AnEditFieldTellsOfChangesAndTabSelectsItsTextForReplacing) {
    type("12");
    // Each typed character sends its own change notification, so two characters give two entries.
    EXPECT_EQ(commands, (std::vector<Command>{{10, platform::kNotifyEditChanged},
                                              {10, platform::kNotifyEditChanged}}));
    commands.clear();
    key(platform::kKeyLeft);
    EXPECT_TRUE(commands.empty()) << "moving the caret changes no text";

    // Shift+Tab then Tab brings the focus back to the edit field by tabbing, which the following
    // assertions rely on to select its text.
    key(platform::kKeyTab, true); // around to the Cancel button
    key(platform::kKeyTab);
    ASSERT_EQ(platform::getFocus(), item(10));
    type("7");
    EXPECT_EQ(text(10), "7") << "text selected by Tab is replaced";
    key(platform::kKeyTab, true);
    key(platform::kKeyTab);
    key(platform::kKeyBackspace);
    EXPECT_EQ(text(10), "");
    key(platform::kKeyTab, true);
    key(platform::kKeyTab);
    type("ab");
    key(platform::kKeyHome);
    type("x");
    EXPECT_EQ(text(10), "xab") << "only the first thing typed replaces the selection";
}

TEST_F(DialogControls, AClickPutsTheCaretNearestToIt) {
    platform::setWindowText(item(10), "abcdef");
    // Three pixels from the control's left edge lie before the first letter, and width minus three
    // lies past the last letter.
    click(item(10), {3, 5}); // before the first letter
    type("<");
    click(item(10), {platform::getWindowRect(item(10)).width() - 3, 5}); // after the last
    type(">");
    EXPECT_EQ(text(10), "<abcdef>");
    EXPECT_EQ(platform::getFocus(), item(10));
}

TEST_F(DialogControls, AListMovesItsSelectionWithKeysAndClicksAndTellsOfIt) {
    for (const char* row : {"one", "two", "three", "four", "five", "six"})
        list(platform::kMsgListAddRow, 0, reinterpret_cast<LParam>(row));
    EXPECT_EQ(list(platform::kMsgListGetCount), 6);
    EXPECT_EQ(list(platform::kMsgListGetSelection), -1);
    EXPECT_EQ(list(platform::kMsgListSetSelection, 2), 2);
    // An out-of-range row returns -1 and leaves the selection at 2, which the Down step below
    // relies on to reach 3.
    EXPECT_EQ(list(platform::kMsgListSetSelection, 9), -1);
    EXPECT_TRUE(commands.empty()) << "a selection set by the program is not announced";

    key(platform::kKeyTab);
    ASSERT_EQ(platform::getFocus(), item(11));
    const std::vector<std::pair<WParam, int>> steps{{platform::kKeyDown, 3},
                                                    {platform::kKeyUp, 2},
                                                    {platform::kKeyEnd, 5},
                                                    {platform::kKeyHome, 0}};
    for (const auto& [pressed, row] : steps) {
        commands.clear();
        key(pressed);
        EXPECT_EQ(list(platform::kMsgListGetSelection), row);
        EXPECT_EQ(commands, (std::vector<Command>{{11, platform::kNotifyListSelectionChanged}}));
    }
    commands.clear();
    key(platform::kKeyUp);
    EXPECT_EQ(list(platform::kMsgListGetSelection), 0);
    EXPECT_TRUE(commands.empty()) << "no change at the first row, no notification";

    // After End selects row 5, the list scrolls. A click 3 pixels from the top then hits the first
    // visible row, which is neither row 0 nor the last row.
    key(platform::kKeyEnd); // the last row scrolls into view, so the top rows go
    commands.clear();
    click(item(11), {10, 3});
    const LResult topRow = list(platform::kMsgListGetSelection);
    EXPECT_GT(topRow, 0) << "the click hit the first row shown, which was scrolled";
    EXPECT_LT(topRow, 5);
    EXPECT_EQ(commands, (std::vector<Command>{{11, platform::kNotifyListSelectionChanged}}));

    list(platform::kMsgListClear);
    EXPECT_EQ(list(platform::kMsgListGetCount), 0);
    EXPECT_EQ(list(platform::kMsgListGetSelection), -1);
}

TEST_F(DialogControls, ReturnEscapeSpaceAndClicksSendTheirCommands) {
    struct Case {
        const char* name;
        int focusId;
        WParam key;
        int expectedId;
    };
    const std::vector<Case> cases{
        {"Return in an edit field presses OK", 10, platform::kKeyReturn, platform::kIdOk},
        {"Escape sends Cancel", 10, platform::kKeyEscape, platform::kIdCancel},
        {"Return on a push button presses it", 13, platform::kKeyReturn, 13},
        {"Space on a push button presses it", 2, platform::kKeySpace, platform::kIdCancel},
    };
    // Focus is set directly and commands are cleared afterwards, so only the key's own command is
    // compared.
    for (const Case& c : cases) {
        platform::setFocus(item(c.focusId));
        commands.clear();
        key(c.key);
        EXPECT_EQ(commands, (std::vector<Command>{{c.expectedId, platform::kNotifyClicked}}))
            << c.name;
    }

    commands.clear();
    click(item(13), {5, 5});
    EXPECT_EQ(commands, (std::vector<Command>{{13, platform::kNotifyClicked}}));
    EXPECT_EQ(platform::getFocus(), item(13));

    commands.clear();
    const platform::Rect box = platform::getWindowRect(dialog);
    const platform::Rect button = platform::getWindowRect(item(13));
    headless::pressButton(dialog, {button.left - box.left + 5, button.top - box.top + 5});
    // The release point is 40 pixels right of the button's right edge, outside the button although
    // the press began inside it.
    headless::releaseButton(dialog, {button.right - box.left + 40, button.top - box.top + 5});
    pump(dialog);
    EXPECT_TRUE(commands.empty()) << "a press released off the button is no click";

    // With OK disabled, Return in the edit field sends no command at all rather than falling back
    // to another button.
    platform::enableWindow(item(platform::kIdOk), false);
    platform::setFocus(item(10));
    commands.clear();
    key(platform::kKeyReturn);
    EXPECT_TRUE(commands.empty()) << "a disabled OK is not pressed by Return";
}

TEST_F(DialogControls, KeysForOtherWindowsAreNotTheDialogs) {
    registerRecorder();
    Window* other = platform::createWindow("KeyRecorder", "other", platform::kStylePopup,
                                           {0, 0, 50, 50}, nullptr, 0, nullptr);
    const Message message{other, platform::kMsgKeyDown, platform::kKeyEscape, 0};
    // isDialogMessage returns false for a message addressed to a window outside the dialog,
    // leaving the caller to dispatch it, and it sends the dialog no Cancel command.
    EXPECT_FALSE(platform::isDialogMessage(dialog, message));
    EXPECT_TRUE(commands.empty());
    platform::destroyWindow(other);
}

} // namespace
