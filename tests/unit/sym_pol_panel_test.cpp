/*
 * Runs the module's two-choice panel against a simulated host with scripted key presses and checks
 * what it shows, returns and remembers. Each test first sets the global RememberedChoices, since
 * the panel takes its opening values from it, then builds a host and goes through Show, which
 * plays one step and returns the result, both axis outputs and the logged opening. The panel's
 * controls and layout are read from the host afterwards. The word outlives a test, so none may
 * rely on the value another left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/sym_pol.h"
#include "frame/panels.h"
#include "test_host.h"
#include "test_panels.h"

namespace {

using testpanels::Json;
using testpanels::LastSet;

struct PanelRun {
    int result;
    int32_t mirrorAxis, uvAxis;
    Json opening; // the host's record of the panel's opening, null when it never opened
};

// Opens the panel once as one step of `host`, the user pressing the keys and then confirming
// (or cancelling).
PanelRun Show(hostsim::Host &host, const std::vector<uint32_t> &keys, int confirm) {
    const std::vector<hostsim::PanelAction> actions = testpanels::KeysThen(keys, confirm != 0);
    host.BeginStep(0, &actions);
    // The axes start at -1, which is neither choice, so an output the panel never wrote can be
    // told from a written 0.
    PanelRun run = {0, -1, -1, nullptr};
    run.result = ShowSymPolPanel(hostsim::Host::Global(), &run.mirrorAxis, &run.uvAxis);
    // The step has to end before its log can be read; the opening is taken from that log.
    Json step = hostsim::StepLogJson(host.EndStep("the panel"));
    if (!step["panels"].empty()) run.opening = step["panels"][0];
    return run;
}

TEST(SymPolPanel, BuildsTwoChoicesFromTheRememberedBits) {
    RememberedChoices = 0x2550; // "< X >", "< V >"
    hostsim::Host host({}, {});
    PanelRun run = Show(host, {}, 0);
    ASSERT_NE(testpanels::LastPanel(host), nullptr);
    testpanels::Panel &p = *testpanels::LastPanel(host);
    EXPECT_EQ(p.title, "UV_Sym_Pol");
    ASSERT_EQ(p.controls.size(), 2u);
    EXPECT_EQ(p.controls[0]->label, "sym decide");
    EXPECT_EQ(p.controls[1]->label, "uv sym");
    // 0x2550 has bit 12 clear and bit 13 set, so the first control opens at 0 and the second at 1.
    EXPECT_EQ(p.controls[0]->intValue, 0);
    EXPECT_EQ(p.controls[1]->intValue, 1);
    // The layout the module set, not the host's default one.
    ASSERT_TRUE(LastSet(*p.controls[0], CTL_X).has_value());
    ASSERT_TRUE(LastSet(*p.controls[1], CTL_Y).has_value());
    EXPECT_EQ(LastSet(*p.controls[0], CTL_X)->intv, 13);
    EXPECT_EQ(LastSet(*p.controls[1], CTL_Y)->intv, 20);
    EXPECT_EQ(p.controls[0]->x, 13);
    EXPECT_EQ(p.controls[1]->y, 20);
    // Compares the whole sequence, so a set that is added, dropped or moved fails here.
    EXPECT_EQ(p.setOrder, (std::vector<int>{PAN_USERDATA, PAN_USERKEYS, PAN_USEROPEN, PAN_W, PAN_H, PAN_Y, PAN_X}));
    EXPECT_EQ(p.width, 170);
    EXPECT_EQ(p.height, 45);
    EXPECT_EQ(run.opening["flags"], PANF_BLOCKING | PANF_CANCEL);
    EXPECT_TRUE(p.destroyed);
    EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
}

TEST(SymPolPanel, ConfirmWritesBitsTwelveAndThirteenOnly) {
    // Bit 12 holds the mirror axis, flipped by 'q', and bit 13 the UV axis, flipped by 'w': from
    // 0x3550, 'w' clears bit 13 and leaves 0x1550, axes 1 and 0.
    struct Case {
        uint32_t before;
        std::vector<uint32_t> keys;
        int confirm;
        uint32_t after;
        int32_t mirrorAxis, uvAxis; // -1: untouched
    } cases[] = {
        {0x550, {'q', 'w'}, 1, 0x3550, 1, 1},
        {0x550, {'q', 'w'}, 0, 0x550, -1, -1}, // cancelled: word and outputs untouched
        {0x3550, {'w'}, 1, 0x1550, 1, 0},
        {0xFFFF3ABCu, {'q', 'q'}, 1, 0x3ABC, 1, 1}, // bits 14 to 31 cleared, 0 to 11 kept
        {0x550, {}, 1, 0x550, 0, 0},
    };
    for (const Case &c : cases) {
        RememberedChoices = c.before;
        hostsim::Host host({}, {});
        PanelRun run = Show(host, c.keys, c.confirm);
        EXPECT_EQ(run.result, c.confirm);
        EXPECT_EQ(RememberedChoices, c.after) << std::hex << c.before;
        EXPECT_EQ(run.mirrorAxis, c.mirrorAxis) << std::hex << c.before;
        EXPECT_EQ(run.uvAxis, c.uvAxis) << std::hex << c.before;
        EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
    }
    // Puts the global back, as the last case leaves it at 0x550.
    RememberedChoices = kRememberedChoicesInitial;
}

TEST(SymPolPanel, NoServicesOrNoPanelIsNotAConfirmation) {
    RememberedChoices = 0x550;
    hostsim::HostConfig noServices;
    noServices.missing = {LWPANELFUNCS_GLOBAL};
    hostsim::HostConfig noPanel;
    noPanel.panelCreate = false;
    for (const hostsim::HostConfig &config : {noServices, noPanel}) {
        hostsim::Host host(config, {});
        // The script presses 'q' and confirms, which would store 0x1550 if a panel opened, so an
        // unchanged word shows that no input was taken.
        PanelRun run = Show(host, {'q'}, 1);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.opening, nullptr);
        EXPECT_EQ(RememberedChoices, 0x550u);
        EXPECT_EQ(run.mirrorAxis, -1);
        EXPECT_EQ(run.uvAxis, -1);
    }
}

} // namespace
