// The mirror arithmetic, and the shared body against the host simulator for what a scenario
// cannot show: the centre panel's exact set-up, a host that delivers fewer points than it
// counted, and allocation failure after a confirmed panel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "commands/mirror.h"
#include "commands/mirror_kernel.h"
#include "frame/memory.h"
#include "frame/panels.h"
#include "frame/servers.h"
#include "test_host.h"
#include "test_panels.h"

namespace {

using hostsim::Json;

TEST(MirrorComponent, ReflectsInSinglePrecisionWithoutClamping) {
    struct Case {
        float value, centre, expected;
    } cases[] = {
        {0.2f, 0.5f, 0.8f},
        {0.2f, 1.0f, 1.8f},  // beyond the texture: no clamping
        {-2.5f, 0.5f, 3.5f}, // likewise from below
        {0.1f, 0.25f, 0.4f},
        // centre - (value - centre), not 2 * centre - value, which would give -0.1f
        {0.7f, 0.3f, -0x1.99999p-4f},
        {0.5f + 0x1p-22f, 0.5f, 0.5f - 0x1p-22f}, // just outside the snap
    };
    for (const Case &c : cases)
        EXPECT_EQ(MirrorComponent(c.value, c.centre), c.expected) << c.value << " about " << c.centre;
}

TEST(MirrorComponent, SourcesWithinTwoToTheMinus23LandOnTheCentre) {
    uint32_t bits;
    std::memcpy(&bits, &kMirrorSnap, sizeof bits);
    EXPECT_EQ(bits, 0x34000000u);
    for (float value : {0.5f + 0x1p-23f, 0.5f - 0x1p-23f, 0.5f + 0x1p-24f, 0.5f})
        EXPECT_EQ(MirrorComponent(value, 0.5f), 0.5f) << value;
    // Near zero the snap is wider than a float step: a source 2^-23 away snaps, 2^-22 not.
    EXPECT_EQ(MirrorComponent(0x1p-23f, 0.0f), 0.0f);
    EXPECT_EQ(MirrorComponent(0x1p-22f, 0.0f), -0x1p-22f);
}

TEST(MirrorValue, CopiesTheOtherComponentAndRefusesNonFiniteResults) {
    const float source[2] = {0.2f, 0.7f};
    float target[2] = {9, 9};
    ASSERT_TRUE(MirrorValue(source, 0, 0.5f, target));
    EXPECT_EQ(target[0], 0.8f);
    EXPECT_EQ(target[1], 0.7f);
    ASSERT_TRUE(MirrorValue(source, 1, 0.5f, target));
    EXPECT_EQ(target[0], 0.2f);
    EXPECT_EQ(target[1], MirrorComponent(0.7f, 0.5f));

    struct Case {
        float u, v, centre;
        int axis;
    } refused[] = {
        {NAN, 0.5f, 0.5f, 0},      {0.5f, INFINITY, 0.5f, 0}, // the copied component too
        {0.2f, 0.5f, NAN, 1},      {-3e38f, 0.5f, 3e38f, 0},  // overflow to infinity
        {0.2f, 0.5f, INFINITY, 0},
    };
    for (const Case &c : refused) {
        float in[2] = {c.u, c.v};
        float out[2] = {9, 9};
        EXPECT_FALSE(MirrorValue(in, c.axis, c.centre, out)) << c.u << " " << c.v << " " << c.centre;
        EXPECT_EQ(out[0], 9);
        EXPECT_EQ(out[1], 9);
    }
}

// --- The body against the host simulator ----------------------------------------------

// A mesh whose points are all selected in index order, each with the given value in the
// current map "Texture" or none.
hostsim::Mesh PointsWith(const std::vector<std::optional<hostsim::UV>> &values) {
    hostsim::Mesh mesh;
    hostsim::UVMap map;
    map.name = "Texture";
    for (uint32_t i = 0; i < values.size(); ++i) {
        mesh.points.push_back({double(i), 0, 0});
        mesh.selectedPoints.push_back(i);
        if (values[i]) map.points.Set(i, *values[i]);
    }
    mesh.maps.push_back(map);
    mesh.currentMap = "Texture";
    return mesh;
}

struct MirrorBody : ::testing::Test {
    testhost::Globals globals;
    testpanels::WriteRecorder recorder;
    void SetUp() override { MirrorCentres[0] = MirrorCentres[1] = 0.5f; }
    void TearDown() override {
        ModuleAllocFailAt(0);
        MirrorCentres[0] = MirrorCentres[1] = 0.5f;
    }
    // The body for `axis` as one step of `host`, the panel's user scripted by `actions` (null:
    // the panel confirms at once); the step's record. The edits' done codes go to `done`.
    Json Run(hostsim::Host &host, int axis, const std::vector<hostsim::PanelAction> *actions = nullptr) {
        host.BeginStep(0, actions);
        globals.ClearEvents();
        EXPECT_EQ(SymmetrizePoints(globals.Func(), recorder.Begin(), axis), 0);
        Json step = hostsim::StepLogJson(host.EndStep("the mirror"));
        for (const Json &edit : step["edits"])
            for (const Json &code : edit["done"]) done.push_back(code.get<int>());
        EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
        return step;
    }
    std::vector<int> done;
};

TEST_F(MirrorBody, CentrePanelIsBuiltAsTheCommandsAndItsValueBecomesTheCentre) {
    hostsim::Host host({}, PointsWith({hostsim::UV{0.2f, 0.7f}, hostsim::UV{0.0f, 0.0f}}));
    const auto actions = testhost::SetAndConfirm(0, 0.30000001192092896 + 1e-12); // narrowed to 0.3f
    Json step = Run(host, 1, &actions);

    ASSERT_NE(testpanels::LastPanel(host), nullptr);
    testpanels::Panel &p = *testpanels::LastPanel(host);
    EXPECT_EQ(p.title, kNameYSymmetrize);
    ASSERT_EQ(p.controls.size(), 1u);
    testpanels::Control &field = *p.controls[0];
    EXPECT_EQ(field.type, "FloatControl");
    EXPECT_EQ(field.label, "center V");
    ASSERT_TRUE(testpanels::LastSet(field, CTL_X).has_value());
    EXPECT_EQ(testpanels::LastSet(field, CTL_X)->intv, 20);
    EXPECT_EQ(testpanels::SetCount(field, CTL_Y), 0);
    EXPECT_EQ(p.setOrder, (std::vector<int>{PAN_USERDATA, PAN_USERKEYS, PAN_USEROPEN, PAN_W, PAN_H, PAN_Y, PAN_X}));
    EXPECT_EQ(p.width, 170);
    EXPECT_EQ(p.height, 45);
    EXPECT_EQ(p.x, 800);
    EXPECT_EQ(p.y, 415);
    ASSERT_EQ(step["panels"].size(), 1u);
    EXPECT_EQ(step["panels"][0]["flags"], 3);
    EXPECT_TRUE(p.destroyed);
    EXPECT_EQ(host.panels().Services()->globalFun, globals.Func());
    EXPECT_EQ(p.keyCallback, PanelKeyHandler);
    // The confirmed value is the Y command's new centre; the X command's stays.
    EXPECT_EQ(MirrorCentres[1], 0.3f);
    EXPECT_EQ(MirrorCentres[0], 0.5f);
    EXPECT_EQ(recorder.writes.at(1), (std::vector<float>{0.2f, MirrorComponent(0.7f, 0.3f)}));
    EXPECT_EQ(done, (std::vector<int>{0}));
}

TEST_F(MirrorBody, FieldOffersTheRememberedCentreWidened) {
    hostsim::Host host({}, PointsWith({hostsim::UV{0.2f, 0.7f}, std::nullopt}));
    MirrorCentres[0] = 0.1f;
    const auto cancel = testpanels::KeysThen({}, false);
    Json step = Run(host, 0, &cancel);
    ASSERT_EQ(step["panels"].size(), 1u);
    const Json &field = step["panels"][0]["controls"][0];
    EXPECT_EQ(field["initial"].get<double>(), static_cast<double>(0.1f));
    EXPECT_EQ(field["label"], "center U");
    EXPECT_TRUE(recorder.writes.empty());
    EXPECT_EQ(done, (std::vector<int>{4}));
    EXPECT_EQ(MirrorCentres[0], 0.1f);
}

TEST_F(MirrorBody, PanelThatCannotBeHadEndsTheEdit) {
    hostsim::HostConfig noServices;
    noServices.missing = {LWPANELFUNCS_GLOBAL};
    hostsim::HostConfig noPanel;
    noPanel.panelCreate = false;
    for (const hostsim::HostConfig &config : {noServices, noPanel}) {
        hostsim::Host host(config, PointsWith({hostsim::UV{0.2f, 0.7f}, std::nullopt}));
        Run(host, 0);
        EXPECT_TRUE(host.log().messages.empty());
    }
    EXPECT_TRUE(recorder.writes.empty());
    EXPECT_EQ(done, (std::vector<int>{4, 4}));
}

TEST_F(MirrorBody, OnlyThePointsTheHostDeliveredArePaired) {
    // Five counted, three delivered: the centre and one pair; the missing ones are never read
    // (the host reports a read of an ID it never gave out).
    {
        hostsim::HostConfig config;
        config.scanShort = 2;
        hostsim::Host host(config,
                           PointsWith({hostsim::UV{0.25f, 0.0f}, hostsim::UV{0.1f, 0.6f}, hostsim::UV{0.0f, 0.0f}}));
        Run(host, 0);
        EXPECT_EQ(recorder.writes.size(), 1u);
        EXPECT_EQ(recorder.writes.at(2), (std::vector<float>{0.4f, 0.6f}));
        EXPECT_EQ(done, (std::vector<int>{0}));
        EXPECT_EQ(MirrorCentres[0], 0.25f);
    }

    // Three counted, none delivered: there is no centre point to read.
    done.clear();
    hostsim::HostConfig config;
    config.scanShort = 3;
    hostsim::Mesh mesh = PointsWith({hostsim::UV{0.25f, 0.0f}, std::nullopt, std::nullopt});
    mesh.selectedPoints.clear();
    hostsim::Host host(config, mesh);
    Run(host, 0);
    EXPECT_EQ(testhost::MessageFirsts(host), (std::vector<std::string>{"warning:no Mapped UV"}));
    EXPECT_EQ(done, (std::vector<int>{4}));
    EXPECT_EQ(MirrorCentres[0], 0.25f); // still the first run's centre
}

TEST_F(MirrorBody, ListAllocationFailureAfterAConfirmedPanelKeepsTheNewCentre) {
    hostsim::Host host({}, PointsWith({hostsim::UV{0.2f, 0.7f}, std::nullopt}));
    const auto actions = testhost::SetAndConfirm(0, 0.75);
    ModuleAllocFailAt(1);
    long live = ModuleAllocLive();
    Run(host, 0, &actions);
    EXPECT_EQ(testhost::MessageFirsts(host), (std::vector<std::string>{"error:err"}));
    EXPECT_TRUE(recorder.writes.empty());
    EXPECT_EQ(done, (std::vector<int>{4}));
    EXPECT_EQ(MirrorCentres[0], 0.75f);
    EXPECT_EQ(ModuleAllocLive(), live);
}

TEST(MirrorServers, RowsSitInTableOrderWithTheSelectedPointTags) {
    // The full table's order; the rows present must follow it.
    const char *const order[] = {"UV_SetAlign", "UV_XSymmetrize", "UV_YSymmetrize", "RoundUVValue", "UV_Sym_Tool",
                                 "UV_Sym_Pol",  "UV_GetAngle",    "UV_GetLength",   "UV_RotX",      "UV_RotY"};
    size_t next = 0;
    const ServerRecord *x = nullptr;
    for (const ServerRecord *row = ServerTable; row->name != nullptr; ++row) {
        while (next < 10 && std::strcmp(order[next], row->name) != 0) ++next;
        ASSERT_LT(next, 10u) << row->name << " out of order";
        if (next == 1) x = row;
    }
    ASSERT_NE(x, nullptr);
    const ServerRecord *y = x + 1;
    ASSERT_STREQ(y->name, "UV_YSymmetrize");
    EXPECT_STREQ(x->className, "CommandSequence");
    EXPECT_STREQ(y->className, "CommandSequence");
    EXPECT_EQ(x->activate, ActivateXSymmetrize);
    EXPECT_EQ(y->activate, ActivateYSymmetrize);
    for (const ServerRecord *row : {x, y}) {
        EXPECT_STREQ(row->tagInfo[0].string, "spnt");
        EXPECT_EQ(row->tagInfo[0].tag, SRVTAG_ENABLE);
        EXPECT_STREQ(row->tagInfo[1].string, "Orbtools");
        EXPECT_EQ(row->tagInfo[2].string, nullptr);
    }
}

} // namespace
