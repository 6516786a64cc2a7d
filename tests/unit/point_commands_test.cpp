// Whole activations of the alignment, rounding and measuring commands against a small fake
// host, for what the scenario runner cannot show: the order of the edit's end against the
// message box, and allocations that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_host.h"
#include "commands/align_kernel.h"
#include "frame/memory.h"
#include "frame/panels.h"
#include "frame/servers.h"
#include "platform/shim_control.h"

namespace {

using Events = std::vector<std::string>;

struct PointCommandsTest : ::testing::Test {
    cmdhost::Host host;
    void SetUp() override {
        RememberedChoices = kRememberedChoicesInitial;
        ShimSetClipboardMode(SHIM_CLIPBOARD_FREE);
        ShimClearClipboard();
        ModuleAllocFailAt(0);
        host.points = {{{{0, 0}}}, {{{1, 1}}}, {{{1, 0}}}, {{{0.5f, 0.5f}}}};
        host.selected = {0, 1, 2};
    }
    void TearDown() override {
        ModuleAllocFailAt(0);
        EXPECT_EQ(ModuleAllocLive(), 0);
    }
    std::string Clipboard() {
        const char *text = ShimClipboardText();
        return text ? text : "(none)";
    }
};

TEST_F(PointCommandsTest, MeasuringEndsTheEditBeforeTheMessageAndCopiesTheFirstLine) {
    EXPECT_EQ(host.Run(ActivateGetLength), 0);
    EXPECT_EQ(host.events, (Events{"editBegin:2", "done:4", "info:2.4142136|Copied"}));
    EXPECT_EQ(Clipboard(), "2.4142136");

    host.events.clear();
    host.selected = {3, 0}; // two points on one UV: the two-point angle is 0 / 0
    host.points[0].uv = host.points[3].uv;
    EXPECT_EQ(host.Run(ActivateGetAngle), 0);
    EXPECT_EQ(host.events, (Events{"editBegin:2", "done:4", "info:nan|Copied"}));
    EXPECT_EQ(Clipboard(), "nan");
}

TEST_F(PointCommandsTest, MeasuringWithoutDisplayInfoEndsTheEditSilently) {
    host.haveDisplay = false;
    for (ActivateFunc *activate : {ActivateGetLength, ActivateGetAngle}) {
        host.events.clear();
        EXPECT_EQ(host.Run(activate), 0);
        EXPECT_EQ(host.events, (Events{"editBegin:2", "done:4"}));
    }
    EXPECT_EQ(Clipboard(), "(none)");
}

TEST_F(PointCommandsTest, LengthArrayThatCannotBeAllocatedReportsErr) {
    ModuleAllocFailAt(1);
    EXPECT_EQ(host.Run(ActivateGetLength), 0);
    EXPECT_EQ(host.events, (Events{"editBegin:2", "error:err", "done:4"}));
}

TEST_F(PointCommandsTest, PointListThatCannotBeAllocatedDiscardsTheEditButKeepsTheChoices) {
    host.panels.onOpen = [](fakepanel::Panel &panel) {
        panel.controls[0]->SetInt(AlignUV);
        return 1;
    };
    ModuleAllocFailAt(1);
    EXPECT_EQ(host.Run(ActivateSetAlign), 0);
    EXPECT_EQ(host.events, (Events{"editBegin:2", "error:err", "done:4"}));
    EXPECT_EQ(RememberedChoices, 0x552u);

    host.events.clear();
    host.panels.onOpen = [](fakepanel::Panel &panel) {
        panel.controls[0]->SetInt(0); // "<Center>"
        return 1;
    };
    ModuleAllocFailAt(1);
    EXPECT_EQ(host.Run(ActivateRoundUVValue), 0);
    EXPECT_EQ(host.events, (Events{"editBegin:1", "error:err", "done:4"}));
    EXPECT_EQ(RememberedChoices, 0x542u);
}

} // namespace
