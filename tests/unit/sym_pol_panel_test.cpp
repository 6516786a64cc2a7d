#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/sym_pol.h"
#include "fake_panel.h"
#include "frame/panels.h"

namespace {

using fakepanel::Panel;
using fakepanel::Services;

Services *services = nullptr;

void *Global(const char *name, int) {
    if (services != nullptr && std::strcmp(name, LWPANELFUNCS_GLOBAL) == 0) return &services->funcs;
    return nullptr;
}

struct PanelRun {
    int result;
    int32_t mirrorAxis, uvAxis;
};

// Opens the panel once, pressing the keys and then confirming (or cancelling).
PanelRun Show(Services &s, std::vector<uint32_t> keys, int confirm) {
    services = &s;
    s.onOpen = [keys, confirm](Panel &p) {
        for (uint32_t key : keys) p.Key(key);
        return confirm;
    };
    PanelRun run = {0, -1, -1};
    run.result = ShowSymPolPanel(Global, &run.mirrorAxis, &run.uvAxis);
    services = nullptr;
    return run;
}

TEST(SymPolPanel, BuildsTwoChoicesFromTheRememberedBits) {
    RememberedChoices = 0x2550; // "< X >", "< V >"
    Services s;
    Show(s, {}, 0);
    Panel &p = *s.panel;
    EXPECT_EQ(p.title, "UV_Sym_Pol");
    ASSERT_EQ(p.controls.size(), 2u);
    EXPECT_EQ(p.controls[0]->label, "sym decide");
    EXPECT_EQ(p.controls[1]->label, "uv sym");
    EXPECT_EQ(p.controls[0]->Int(), 0);
    EXPECT_EQ(p.controls[1]->Int(), 1);
    EXPECT_EQ(p.controls[0]->Int(CTL_X), 13);
    EXPECT_EQ(p.controls[1]->Int(CTL_Y), 20);
    EXPECT_EQ(p.attributeOrder, (std::vector<int>{PAN_USERDATA, PAN_USERKEYS, PAN_USEROPEN, PAN_W,
                                                  PAN_H, PAN_Y, PAN_X}));
    EXPECT_EQ(p.integers[PAN_W], 170);
    EXPECT_EQ(p.integers[PAN_H], 45);
    EXPECT_EQ(p.openFlags, PANF_BLOCKING | PANF_CANCEL);
    EXPECT_TRUE(p.destroyed);
}

TEST(SymPolPanel, ConfirmWritesBitsTwelveAndThirteenOnly) {
    struct Case {
        uint32_t before;
        std::vector<uint32_t> keys;
        int confirm;
        uint32_t after;
        int32_t mirrorAxis, uvAxis; // -1: untouched
    } cases[] = {
        {0x550, {'q', 'w'}, 1, 0x3550, 1, 1},
        {0x550, {'q', 'w'}, 0, 0x550, -1, -1},        // cancelled: word and outputs untouched
        {0x3550, {'w'}, 1, 0x1550, 1, 0},
        {0xFFFF3ABCu, {'q', 'q'}, 1, 0x3ABC, 1, 1},   // bits 14 to 31 cleared, 0 to 11 kept
        {0x550, {}, 1, 0x550, 0, 0},
    };
    for (const Case &c : cases) {
        RememberedChoices = c.before;
        Services s;
        PanelRun run = Show(s, c.keys, c.confirm);
        EXPECT_EQ(run.result, c.confirm);
        EXPECT_EQ(RememberedChoices, c.after) << std::hex << c.before;
        EXPECT_EQ(run.mirrorAxis, c.mirrorAxis) << std::hex << c.before;
        EXPECT_EQ(run.uvAxis, c.uvAxis) << std::hex << c.before;
    }
    RememberedChoices = kRememberedChoicesInitial;
}

TEST(SymPolPanel, NoServicesOrNoPanelIsNotAConfirmation) {
    RememberedChoices = 0x550;
    int32_t axis = -1, uv = -1;
    EXPECT_EQ(ShowSymPolPanel(Global, &axis, &uv), 0); // no panel services at all
    Services s;
    s.failCreate = true;
    EXPECT_EQ(Show(s, {'q'}, 1).result, 0);
    EXPECT_EQ(RememberedChoices, 0x550u);
    EXPECT_EQ(axis, -1);
}

} // namespace
