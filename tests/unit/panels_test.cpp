/*
 * Tests the option panels' key handling, field drawing, placement, service helpers and clipboard
 * copy against a simulated host. Most tests build a KeyedPanel, give its controls values, play one
 * key into an opening of the panel, and then read back what the host recorded: draws, sets,
 * attributes and leftover input. Each KeyedPanel owns its host, so nothing recorded in one case
 * reaches the next. The desktop size and the clipboard belong to the platform shim and outlive a
 * test, so two fixtures put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/panels.h"
#include "platform/shim_control.h"
#include "test_host.h"
#include "test_panels.h"

namespace {

using testpanels::DrawsOf;
using testpanels::Json;
using testpanels::LastSet;
using testpanels::SetCount;

// The null ends the list. The five entries give the choice values 0 to 4, which are the align
// modes the tests go through.
const char *kItems[] = {"0", "1", "2", "3", "4", nullptr};

// A panel of the given kind with n choice controls on a host of its own, its context attached
// and its callbacks installed as every option panel does it.
struct KeyedPanel {
    // Must stay the first member: members are initialised in declaration order, funcs comes from
    // this host, and id is created through funcs.
    hostsim::Host host{hostsim::HostConfig{}, hostsim::Mesh{}};
    LWPanelFuncs *funcs = host.panels().Services();
    LWPanelID id = funcs->create("test", nullptr);
    // Room for four controls, and the constructor does not check n against it. Slots from n on
    // stay null.
    LWControl *handles[4] = {};
    PanelContext context = {};

    KeyedPanel(PanelKind kind, size_t n) {
        LWPanControlDesc desc{};
        desc.choice.type = DESC_CHOICE;
        desc.choice.items = kItems;
        for (size_t i = 0; i < n; ++i) handles[i] = funcs->addControl(id, "ChoiceControl", &desc, "");
        // The context points into this object, and the services record points to the context, so a
        // KeyedPanel must stay where it was built; a copy would still refer to the first one.
        context.controls = handles;
        context.kind = kind;
        // The context goes into the services record, and the next call makes that record the
        // panel's user data, so a callback reaches the context through the record.
        AttachPanelContext(funcs, nullptr, &context);
        InstallPanelCallbacks(funcs, id, PanelKeyHandler);
    }
    testpanels::Panel &Record() { return *testpanels::LastPanel(host); }
    testpanels::Control &Control(size_t i) { return testpanels::RecordOf(handles[i]); }
    int32_t Int(size_t i) { return testpanels::Int(handles[i]); }
    void SetInt(size_t i, int32_t value) { testpanels::SetInt(handles[i], value); }
    // The user presses `key` while the panel is open: whether the module claimed it.
    int Key(uint32_t key) { return Press(key)["keys"][0]["handled"].get<int>(); }
    // The host's record of the opening in which the user pressed `key` and then cancelled.
    Json Press(uint32_t key) { return testpanels::PressKeys(host, id, {key}); }
    // Input is left over when the key itself ended the opening, before the scripted Cancel could
    // be played.
    static bool Closed(const Json &opening) { return !opening["unplayed"].empty(); }
};

TEST(PanelKeyHandler, ClaimsExactlyTheTableKeysForEveryKind) {
    const uint32_t claimed[] = {9, 13, 100, '1', '2', '3', '4', '5', 'q', 'w'};
    // Neighbours of claimed keys, capitals and the high bits that must be ignored.
    const uint32_t unclaimed[] = {0, 8, 10, 'x', '0', '6', 'D', 'Q', 'W', 'e', 0x10000 | 'x'};
    for (PanelKind kind : {AlignPanel, ValuePanel, TwoChoicePanel}) {
        for (uint32_t key : claimed) {
            KeyedPanel p(kind, 4);
            EXPECT_EQ(p.Key(key), 1) << "kind " << kind << " key " << key;
            // Only the low 16 bits may count: 9 becomes 0xABCD0009 here and must still act as 9.
            // This opens the same panel a second time, also after Enter or 'd' closed it.
            EXPECT_EQ(p.Key(key | 0xABCD0000u), 1) << "kind " << kind << " key " << key;
        }
        for (uint32_t key : unclaimed) {
            KeyedPanel p(kind, 4);
            Json opening = p.Press(key);
            EXPECT_EQ(opening["keys"][0]["handled"], 0) << "kind " << kind << " key " << key;
            EXPECT_FALSE(KeyedPanel::Closed(opening));
            EXPECT_EQ(opening["result"], 0); // the user's Cancel was played
        }
    }
}

TEST(PanelKeyHandler, EnterAndDCloseEveryPanel) {
    for (PanelKind kind : {AlignPanel, ValuePanel, TwoChoicePanel})
        for (uint32_t key : {13u, 100u, 0x70000u | 13u}) {
            // 0x70000 | 13 is 0x7000D, whose low 16 bits are 13, so the third key must close the
            // panel just as plain Enter does.
            KeyedPanel p(kind, 4);
            EXPECT_TRUE(KeyedPanel::Closed(p.Press(key))) << "kind " << kind << " key " << key;
        }
}

TEST(PanelKeyHandler, TabActivatesTheFieldOfTheKind) {
    // Alignment panel: the "V" field for " V", the "U" field for every other mode, also for
    // "Orth" and "Each" where both are ghosted.
    for (int32_t mode = 0; mode <= 4; ++mode) {
        KeyedPanel p(AlignPanel, 4);
        p.SetInt(0, mode);
        p.Key(9);
        EXPECT_EQ(SetCount(p.Control(1), CTL_ACTIVATE), mode == 1 ? 0 : 1) << "mode " << mode;
        EXPECT_EQ(SetCount(p.Control(2), CTL_ACTIVATE), mode == 1 ? 1 : 0) << "mode " << mode;
        auto activation = LastSet(p.Control(mode == 1 ? 2 : 1), CTL_ACTIVATE);
        // This has to be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(activation.has_value()) << "mode " << mode;
        EXPECT_EQ(activation->intv, 0);
        // The sum is 0 only if neither the mode choice nor the fourth control was activated.
        EXPECT_EQ(SetCount(p.Control(0), CTL_ACTIVATE) + SetCount(p.Control(3), CTL_ACTIVATE), 0);
    }
    KeyedPanel value(ValuePanel, 1);
    value.Key(9);
    EXPECT_EQ(SetCount(value.Control(0), CTL_ACTIVATE), 1);

    KeyedPanel two(TwoChoicePanel, 2);
    two.Key(9);
    // Tab is claimed for this kind too, but it must activate neither choice.
    EXPECT_EQ(SetCount(two.Control(0), CTL_ACTIVATE) + SetCount(two.Control(1), CTL_ACTIVATE), 0);
}

TEST(PanelKeyHandler, DigitsPickTheAlignModeAndRedrawItsFields) {
    struct Case {
        uint32_t key;
        // The mode is the key minus '1', so '4' gives 3.
        int32_t mode;
        int drawU, drawV;
    } cases[] = {
        {'1', 0, DR_RENDER, DR_GHOST}, {'2', 1, DR_GHOST, DR_RENDER}, {'3', 2, DR_RENDER, DR_RENDER},
        {'4', 3, DR_GHOST, DR_GHOST},  {'5', 4, DR_GHOST, DR_GHOST},
    };
    for (const Case &c : cases) {
        KeyedPanel p(AlignPanel, 4);
        // Starting at mode 2 makes '1' a real change, down to 0. For '3' the value stays 2, and it
        // is the recorded draws that show the key worked.
        p.SetInt(0, 2);
        p.Key(c.key);
        EXPECT_EQ(p.Int(0), c.mode) << "key " << c.key;
        EXPECT_EQ(LastSet(p.Control(0), CTL_VALUE)->type, LWT_INTEGER);
        const std::vector<int> u = DrawsOf(p.Record(), 1), v = DrawsOf(p.Record(), 2);
        // The sizes are asserted before back() is used, since back() on an empty vector is
        // undefined. Exactly one draw per field also rules out a double redraw.
        ASSERT_EQ(u.size(), 1u) << "key " << c.key;
        ASSERT_EQ(v.size(), 1u) << "key " << c.key;
        EXPECT_EQ(u.back(), c.drawU) << "key " << c.key;
        EXPECT_EQ(v.back(), c.drawV) << "key " << c.key;
        EXPECT_TRUE(DrawsOf(p.Record(), 0).empty() && DrawsOf(p.Record(), 3).empty());
    }
    // Elsewhere the digits are claimed but change nothing.
    for (PanelKind kind : {ValuePanel, TwoChoicePanel}) {
        KeyedPanel p(kind, 2);
        // The value 1 differs from the 3 that '4' picks on an align panel, so a digit wrongly
        // applied here would show.
        p.SetInt(0, 1);
        p.Key('4');
        EXPECT_EQ(p.Int(0), 1);
        EXPECT_TRUE(p.Record().draws.empty());
    }
}

TEST(PanelKeyHandler, QAndWToggleOnlyTheTwoChoicePanel) {
    KeyedPanel two(TwoChoicePanel, 2);
    two.SetInt(0, 0);
    two.SetInt(1, 1);
    two.Key('q');
    EXPECT_EQ(two.Int(0), 1);
    EXPECT_EQ(two.Int(1), 1);
    // From (1, 1), 'w' gives (1, 0) and the second 'q' gives (0, 0): 'q' moves only the first
    // choice and 'w' only the second.
    two.Key('w');
    two.Key('q');
    EXPECT_EQ(two.Int(0), 0);
    EXPECT_EQ(two.Int(1), 0);
    EXPECT_TRUE(two.Record().draws.empty());

    for (PanelKind kind : {AlignPanel, ValuePanel}) {
        KeyedPanel p(kind, 4);
        // With every control at 0, a stray toggle would leave a 1 behind.
        for (size_t i = 0; i < 4; ++i) p.SetInt(i, 0);
        p.Key('q');
        p.Key('w');
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.Int(i), 0) << "kind " << kind;
    }
}

TEST(UpdateValueControls, DrawsUThenVForEachMode) {
    // Indexed by mode; each row holds the draw expected for control 1, then the one for control 2.
    const int expected[5][2] = {{DR_RENDER, DR_GHOST},
                                {DR_GHOST, DR_RENDER},
                                {DR_RENDER, DR_RENDER},
                                {DR_GHOST, DR_GHOST},
                                {DR_GHOST, DR_GHOST}};
    for (int32_t mode = 0; mode <= 4; ++mode) {
        KeyedPanel p(AlignPanel, 4);
        p.SetInt(0, mode);
        UpdateValueControls(p.handles[0], &p.context);
        const std::vector<std::pair<size_t, int>> drawn = {{1, expected[mode][0]}, {2, expected[mode][1]}};
        // Comparing the whole list fixes the order as well: mode 1 must give (1, DR_GHOST), then
        // (2, DR_RENDER), and no draw of controls 0 or 3.
        EXPECT_EQ(p.Record().draws, drawn) << "mode " << mode;
    }
}

// TearDown runs even after a failed ASSERT, so a size set by one test cannot leak into the next.
class DesktopTest : public ::testing::Test {
protected:
    void TearDown() override { ShimSetDesktopSize(1920, 1080); }
};

// The table follows x = floor((width - 320) / 2) and y = floor((height - 250) / 2). Width 1920
// gives 800. Width 319 gives floor(-0.5) = -1, where plain integer division of -1 by 2 would give
// 0.
TEST_F(DesktopTest, PanelsSitInTheMiddleRoundedDown) {
    struct Case {
        int width, height;
        int32_t x, y;
    } cases[] = {
        {1920, 1080, 800, 415}, {320, 250, 0, 0},      {321, 251, 0, 0},
        {319, 249, -1, -1},     {100, 100, -110, -75}, {0, 0, -160, -125},
    };
    for (const Case &c : cases) {
        ShimSetDesktopSize(c.width, c.height);
        // No expected coordinate is 7, so one that is left unwritten fails the comparison.
        int32_t position[2] = {7, 7};
        DesktopPanelPosition(position);
        EXPECT_EQ(position[0], c.x) << c.width << "x" << c.height;
        EXPECT_EQ(position[1], c.y) << c.width << "x" << c.height;
        PanelContext context = {};
        DesktopPanelPosition(&context);
        EXPECT_EQ(context.x, c.x);
        EXPECT_EQ(context.y, c.y);
    }
}

TEST(PanelOpenHandler, AppliesTheContextsXWhenThePanelOpens) {
    KeyedPanel p(ValuePanel, 1);
    // Set after the callbacks were installed, so the open callback has to read the context at
    // opening time, not a value taken earlier.
    p.context.x = -37;
    p.context.y = 415;
    // Shows that installing the callbacks sets no x; it must appear only through the opening
    // below.
    EXPECT_FALSE(p.Record().attrs.contains("x"));
    p.funcs->open(p.id, PANF_BLOCKING | PANF_CANCEL);
    EXPECT_EQ(p.Record().attrs["x"], -37);
    EXPECT_EQ(p.Record().x, -37);
    EXPECT_FALSE(p.Record().attrs.contains("y")); // y is the command's to set, before open
}

TEST(PanelHelpers, ContextReachesTheCallbacksThroughTheServicesRecord) {
    KeyedPanel p(AlignPanel, 4);
    // A lambda without captures converts to a function pointer. It gives a non-null value to tell
    // apart from the nullptr attached by the constructor.
    GlobalFunc *global = [](const char *, int) -> void * { return nullptr; };
    AttachPanelContext(p.funcs, global, &p.context);
    EXPECT_EQ(p.funcs->globalFun, global);
    EXPECT_EQ(p.funcs->user_data, &p.context);
    // User data, then the key callback, then the open callback.
    EXPECT_EQ(p.Record().setOrder, (std::vector<int>{PAN_USERDATA, PAN_USERKEYS, PAN_USEROPEN}));
    // The panel's user data is the services record, not the context.
    EXPECT_EQ(p.Record().userData, p.funcs);
    EXPECT_EQ(p.Record().keyCallback, PanelKeyHandler);
    EXPECT_EQ(p.Record().openCallback, PanelOpenHandler);

    testpanels::Control &c = p.Control(0);
    SetControlEvent(p.handles[0], &p.context, UpdateValueControls);
    // Control events differ from panel callbacks here: they get the context directly, which is
    // what UpdateValueControls takes as its second argument.
    EXPECT_EQ(c.userData, &p.context);
    EXPECT_EQ(c.event, UpdateValueControls);
    EXPECT_TRUE(p.host.Violations().empty()) << testhost::ViolationText(p.host);
}

TEST(PanelHelpers, ValueRecordsCarryTheirType) {
    KeyedPanel p(ValuePanel, 1);
    LWPanControlDesc desc{};
    desc.type = DESC_FLOAT;
    LWControl *field = p.funcs->addControl(p.id, "FloatControl", &desc, "value");
    ASSERT_NE(field, nullptr);
    testpanels::Control &c = testpanels::RecordOf(field);
    SetControlFloat(field, CTL_VALUE, 0.1);
    EXPECT_EQ(LastSet(c, CTL_VALUE)->type, LWT_FLOAT);
    // Exact equality needs the value to stay a double all the way; 0.1 passed through a float
    // would come back as about 0.1000000015.
    EXPECT_EQ(GetControlFloat(field, CTL_VALUE), 0.1);
    // An integer attribute on a float field: the type goes with the value being set, not with the
    // kind of control.
    SetControlInt(field, CTL_X, -20);
    EXPECT_EQ(LastSet(c, CTL_X)->type, LWT_INTEGER);
    EXPECT_EQ(GetControlInt(field, CTL_X), -20);
    SetPanelInt(p.funcs, p.id, PAN_W, 170);
    EXPECT_EQ(p.Record().attrs["width"], 170);
    EXPECT_EQ(p.Record().width, 170);
    EXPECT_TRUE(p.host.Violations().empty()) << testhost::ViolationText(p.host);
}

class ClipboardTest : public ::testing::Test {
protected:
    HostDisplayInfo display = {};
    void SetUp() override {
        // A made-up nonzero handle. It points at no object, so it may be handed on but not
        // dereferenced.
        display.window = reinterpret_cast<void *>(0x1234);
        ShimSetClipboardMode(SHIM_CLIPBOARD_FREE);
        ShimClearClipboard();
    }
    void TearDown() override {
        ShimSetClipboardMode(SHIM_CLIPBOARD_FREE);
        ShimClearClipboard();
    }
};

TEST_F(ClipboardTest, CopiesTheTextExactlyWithItsTerminator) {
    size_t live = ShimLiveBlocks();
    for (std::string text : {"25, 75\n", "0.3", ""}) {
        EXPECT_EQ(CopyTextToClipboard(&display, text.c_str()), 0);
        // Constructing a std::string from a null pointer is undefined, so the test must stop here
        // if no text was stored.
        ASSERT_NE(ShimClipboardText(), nullptr);
        EXPECT_EQ(std::string(ShimClipboardText()), text);
        // The block includes the terminator: "25, 75\n" has 7 characters and needs 8 bytes, and
        // the empty text needs 1.
        EXPECT_EQ(ShimClipboardBlockSize(), text.size() + 1);
        EXPECT_EQ(ShimClipboardIsOpen(), 0);
        EXPECT_EQ(ShimLiveBlocks(), live); // the clipboard owns the block
    }
}

TEST_F(ClipboardTest, FailsWithoutTouchingTheClipboardOrLeakingTheBlock) {
    ASSERT_EQ(CopyTextToClipboard(&display, "old"), 0);
    // Counted after the copy of "old" succeeded, so any rise in the loop comes from a failed
    // attempt that kept its block.
    size_t live = ShimLiveBlocks();
    for (ShimClipboardMode mode : {SHIM_CLIPBOARD_NO_MEMORY, SHIM_CLIPBOARD_BUSY}) {
        ShimSetClipboardMode(mode);
        EXPECT_EQ(CopyTextToClipboard(&display, "new"), 1) << "mode " << mode;
        EXPECT_EQ(ShimLiveBlocks(), live) << "mode " << mode;
        EXPECT_EQ(std::string(ShimClipboardText()), "old");
        // The one set counted is the copy of "old"; a failed attempt must not add another.
        EXPECT_EQ(ShimClipboardSets(), 1u);
    }
}

} // namespace
