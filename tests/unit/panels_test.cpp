#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fake_panel.h"
#include "frame/panels.h"
#include "platform/shim_control.h"

namespace {

using fakepanel::Panel;
using fakepanel::Services;

// A panel of the given kind with n controls, its context attached and its callbacks installed
// as every option panel does it.
struct KeyedPanel {
    Services services;
    Panel *panel;
    LWControl *handles[4] = {};
    PanelContext context = {};

    KeyedPanel(PanelKind kind, size_t n) {
        panel = &services.MakePanel(n);
        for (size_t i = 0; i < n; ++i) handles[i] = panel->Handle(i);
        context.controls = handles;
        context.kind = kind;
        AttachPanelContext(&services.funcs, nullptr, &context);
        InstallPanelCallbacks(&services.funcs, panel->Id(), PanelKeyHandler);
    }
    fakepanel::Control &Control(size_t i) { return *panel->controls.at(i); }
};

TEST(PanelKeyHandler, ClaimsExactlyTheTableKeysForEveryKind) {
    const uint32_t claimed[] = {9, 13, 100, '1', '2', '3', '4', '5', 'q', 'w'};
    // Neighbours of claimed keys, capitals and the high bits that must be ignored.
    const uint32_t unclaimed[] = {0, 8, 10, 'x', '0', '6', 'D', 'Q', 'W', 'e', 0x10000 | 'x'};
    for (PanelKind kind : {AlignPanel, ValuePanel, TwoChoicePanel}) {
        for (uint32_t key : claimed) {
            KeyedPanel p(kind, 4);
            EXPECT_EQ(p.panel->Key(key), 1) << "kind " << kind << " key " << key;
            EXPECT_EQ(p.panel->Key(key | 0xABCD0000u), 1) << "kind " << kind << " key " << key;
        }
        for (uint32_t key : unclaimed) {
            KeyedPanel p(kind, 4);
            EXPECT_EQ(p.panel->Key(key), 0) << "kind " << kind << " key " << key;
            EXPECT_FALSE(p.panel->closed);
        }
    }
}

TEST(PanelKeyHandler, EnterAndDCloseEveryPanel) {
    for (PanelKind kind : {AlignPanel, ValuePanel, TwoChoicePanel})
        for (uint32_t key : {13u, 100u, 0x70000u | 13u}) {
            KeyedPanel p(kind, 4);
            p.panel->Key(key);
            EXPECT_TRUE(p.panel->closed) << "kind " << kind << " key " << key;
        }
}

TEST(PanelKeyHandler, TabActivatesTheFieldOfTheKind) {
    // Alignment panel: the "V" field for " V", the "U" field for every other mode, also for
    // "Orth" and "Each" where both are ghosted.
    for (int32_t mode = 0; mode <= 4; ++mode) {
        KeyedPanel p(AlignPanel, 4);
        p.Control(0).SetInt(mode);
        p.panel->Key(9);
        EXPECT_EQ(p.Control(1).activations, mode == 1 ? 0 : 1) << "mode " << mode;
        EXPECT_EQ(p.Control(2).activations, mode == 1 ? 1 : 0) << "mode " << mode;
        EXPECT_EQ(p.Control(mode == 1 ? 2 : 1).Find(CTL_ACTIVATE).intv, 0);
        EXPECT_EQ(p.Control(0).activations + p.Control(3).activations, 0);
    }
    KeyedPanel value(ValuePanel, 1);
    value.panel->Key(9);
    EXPECT_EQ(value.Control(0).activations, 1);

    KeyedPanel two(TwoChoicePanel, 2);
    two.panel->Key(9);
    EXPECT_EQ(two.Control(0).activations + two.Control(1).activations, 0);
}

TEST(PanelKeyHandler, DigitsPickTheAlignModeAndRedrawItsFields) {
    struct Case {
        uint32_t key;
        int32_t mode;
        int drawU, drawV;
    } cases[] = {
        {'1', 0, DR_RENDER, DR_GHOST}, {'2', 1, DR_GHOST, DR_RENDER},
        {'3', 2, DR_RENDER, DR_RENDER}, {'4', 3, DR_GHOST, DR_GHOST},
        {'5', 4, DR_GHOST, DR_GHOST},
    };
    for (const Case &c : cases) {
        KeyedPanel p(AlignPanel, 4);
        p.Control(0).SetInt(2);
        p.panel->Key(c.key);
        EXPECT_EQ(p.Control(0).Int(), c.mode) << "key " << c.key;
        EXPECT_EQ(p.Control(0).Find(CTL_VALUE).type, LWT_INTEGER);
        ASSERT_EQ(p.Control(1).draws.size(), 1u) << "key " << c.key;
        ASSERT_EQ(p.Control(2).draws.size(), 1u) << "key " << c.key;
        EXPECT_EQ(p.Control(1).LastDraw(), c.drawU) << "key " << c.key;
        EXPECT_EQ(p.Control(2).LastDraw(), c.drawV) << "key " << c.key;
        EXPECT_TRUE(p.Control(0).draws.empty() && p.Control(3).draws.empty());
    }
    // Elsewhere the digits are claimed but change nothing.
    for (PanelKind kind : {ValuePanel, TwoChoicePanel}) {
        KeyedPanel p(kind, 2);
        p.Control(0).SetInt(1);
        p.panel->Key('4');
        EXPECT_EQ(p.Control(0).Int(), 1);
        EXPECT_TRUE(p.Control(0).draws.empty() && p.Control(1).draws.empty());
    }
}

TEST(PanelKeyHandler, QAndWToggleOnlyTheTwoChoicePanel) {
    KeyedPanel two(TwoChoicePanel, 2);
    two.Control(0).SetInt(0);
    two.Control(1).SetInt(1);
    two.panel->Key('q');
    EXPECT_EQ(two.Control(0).Int(), 1);
    EXPECT_EQ(two.Control(1).Int(), 1);
    two.panel->Key('w');
    two.panel->Key('q');
    EXPECT_EQ(two.Control(0).Int(), 0);
    EXPECT_EQ(two.Control(1).Int(), 0);
    EXPECT_TRUE(two.Control(0).draws.empty() && two.Control(1).draws.empty());

    for (PanelKind kind : {AlignPanel, ValuePanel}) {
        KeyedPanel p(kind, 4);
        for (size_t i = 0; i < 4; ++i) p.Control(i).SetInt(0);
        p.panel->Key('q');
        p.panel->Key('w');
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.Control(i).Int(), 0) << "kind " << kind;
    }
}

TEST(UpdateValueControls, DrawsUThenVForEachMode) {
    const int expected[5][2] = {{DR_RENDER, DR_GHOST}, {DR_GHOST, DR_RENDER},
                                {DR_RENDER, DR_RENDER}, {DR_GHOST, DR_GHOST},
                                {DR_GHOST, DR_GHOST}};
    for (int32_t mode = 0; mode <= 4; ++mode) {
        KeyedPanel p(AlignPanel, 4);
        p.Control(0).SetInt(mode);
        UpdateValueControls(p.handles[0], &p.context);
        const std::vector<std::pair<size_t, int>> drawn = {{1, expected[mode][0]},
                                                           {2, expected[mode][1]}};
        EXPECT_EQ(p.panel->drawLog, drawn) << "mode " << mode;
    }
}

class DesktopTest : public ::testing::Test {
  protected:
    void TearDown() override { ShimSetDesktopSize(1920, 1080); }
};

TEST_F(DesktopTest, PanelsSitInTheMiddleRoundedDown) {
    struct Case {
        int width, height;
        int32_t x, y;
    } cases[] = {
        {1920, 1080, 800, 415}, {320, 250, 0, 0},   {321, 251, 0, 0},
        {319, 249, -1, -1},     {100, 100, -110, -75}, {0, 0, -160, -125},
    };
    for (const Case &c : cases) {
        ShimSetDesktopSize(c.width, c.height);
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
    p.context.x = -37;
    p.context.y = 415;
    EXPECT_EQ(p.panel->integers.count(PAN_X), 0u);
    p.services.funcs.open(p.panel->Id(), PANF_BLOCKING | PANF_CANCEL);
    EXPECT_EQ(p.panel->integers.at(PAN_X), -37);
    EXPECT_EQ(p.panel->integers.count(PAN_Y), 0u); // y is the command's to set, before open
}

TEST(PanelHelpers, ContextReachesTheCallbacksThroughTheServicesRecord) {
    KeyedPanel p(AlignPanel, 4);
    GlobalFunc *global = [](const char *, int) -> void * { return nullptr; };
    AttachPanelContext(&p.services.funcs, global, &p.context);
    EXPECT_EQ(p.services.funcs.globalFun, global);
    EXPECT_EQ(p.services.funcs.user_data, &p.context);
    // User data, then the key callback, then the open callback.
    EXPECT_EQ(p.panel->attributeOrder, (std::vector<int>{PAN_USERDATA, PAN_USERKEYS, PAN_USEROPEN}));
    EXPECT_EQ(p.panel->pointers.at(PAN_USERDATA), &p.services.funcs);
    EXPECT_EQ(p.panel->KeyHandler(), PanelKeyHandler);
    EXPECT_EQ(p.panel->OpenHandler(), PanelOpenHandler);

    fakepanel::Control &c = p.Control(0);
    SetControlEvent(p.handles[0], &p.context, UpdateValueControls);
    EXPECT_EQ(c.Find(CTL_USERDATA).ptr, &p.context);
    EXPECT_EQ(c.Find(CTL_USEREVENT).ptr, reinterpret_cast<void *>(UpdateValueControls));
}

TEST(PanelHelpers, ValueRecordsCarryTheirType) {
    KeyedPanel p(ValuePanel, 1);
    fakepanel::Control &c = p.Control(0);
    SetControlFloat(p.handles[0], CTL_VALUE, 0.1);
    EXPECT_EQ(c.Find(CTL_VALUE).type, LWT_FLOAT);
    EXPECT_EQ(GetControlFloat(p.handles[0], CTL_VALUE), 0.1);
    SetControlInt(p.handles[0], CTL_X, -20);
    EXPECT_EQ(c.Find(CTL_X).type, LWT_INTEGER);
    EXPECT_EQ(GetControlInt(p.handles[0], CTL_X), -20);
    SetPanelInt(&p.services.funcs, p.panel->Id(), PAN_W, 170);
    EXPECT_EQ(p.panel->integers.at(PAN_W), 170);
}

class ClipboardTest : public ::testing::Test {
  protected:
    HostDisplayInfo display = {};
    void SetUp() override {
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
        ASSERT_NE(ShimClipboardText(), nullptr);
        EXPECT_EQ(std::string(ShimClipboardText()), text);
        EXPECT_EQ(ShimClipboardBlockSize(), text.size() + 1);
        EXPECT_EQ(ShimClipboardIsOpen(), 0);
        EXPECT_EQ(ShimLiveBlocks(), live); // the clipboard owns the block
    }
}

TEST_F(ClipboardTest, FailsWithoutTouchingTheClipboardOrLeakingTheBlock) {
    ASSERT_EQ(CopyTextToClipboard(&display, "old"), 0);
    size_t live = ShimLiveBlocks();
    for (ShimClipboardMode mode : {SHIM_CLIPBOARD_NO_MEMORY, SHIM_CLIPBOARD_BUSY}) {
        ShimSetClipboardMode(mode);
        EXPECT_EQ(CopyTextToClipboard(&display, "new"), 1) << "mode " << mode;
        EXPECT_EQ(ShimLiveBlocks(), live) << "mode " << mode;
        EXPECT_EQ(std::string(ShimClipboardText()), "old");
        EXPECT_EQ(ShimClipboardSets(), 1u);
    }
}

} // namespace
