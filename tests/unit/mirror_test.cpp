// The mirror arithmetic, and the shared body against a minimal fake host for what a scenario
// cannot show: the centre panel's exact set-up, a host that delivers fewer points than it
// counted, and allocation failure after a confirmed panel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/mirror.h"
#include "commands/mirror_kernel.h"
#include "fake_panel.h"
#include "frame/memory.h"
#include "host_records.h"
#include "frame/panels.h"
#include "frame/servers.h"
#include "platform/shim_control.h"

namespace {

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

// --- The body against a fake host ------------------------------------------------------

struct FakeMesh {
    int counted = 0;                          // what pointCount reports
    std::vector<std::optional<std::vector<float>>> values; // per point; delivered in order
    size_t deliver = 0;                       // how many points the scan hands out
    std::map<int, std::vector<float>> writes; // point index -> written value
    std::vector<int> done;
    std::vector<std::string> messages;
    bool nullRead = false;
    bool panels = true;
} mesh;

char tokens[16];
LWPntID Id(size_t i) { return reinterpret_cast<LWPntID>(&tokens[i]); }
int Index(LWPntID id) { return static_cast<int>(reinterpret_cast<char *>(id) - tokens); }

fakepanel::Services *panelServices = nullptr;

void Warning(const char *first, const char *) { mesh.messages.push_back(std::string("warning:") + first); }
void Error(const char *first, const char *) { mesh.messages.push_back(std::string("error:") + first); }
void Info(const char *first, const char *) { mesh.messages.push_back(std::string("info:") + first); }
const char *Vmap(int, LWID *) { return "Texture"; }
LWStateQueryFuncs query = StateQueryWith(Vmap);
LWMessageFuncs message = MessagesWith(Info, Error, Warning);

void *Global(const char *name, int) {
    if (!std::strcmp(name, LWSTATEQUERYFUNCS_GLOBAL)) return &query;
    if (!std::strcmp(name, LWMESSAGEFUNCS_GLOBAL)) return &message;
    if (!std::strcmp(name, LWPRODUCTINFO_GLOBAL)) return reinterpret_cast<void *>(uintptr_t(3000 << 4));
    if (!std::strcmp(name, LWPANELFUNCS_GLOBAL) && mesh.panels) return &panelServices->funcs;
    return nullptr;
}

MeshEditOp edit;

MeshEditOp *EditBegin(int, int, EDSelectionMode) {
    edit = MeshEditOp{};
    edit.done = [](EDStateRef, EDError code, int) { mesh.done.push_back(code); };
    edit.pointCount = [](EDStateRef, EltOpLayer, int) { return mesh.counted; };
    edit.pointVSet = [](EDStateRef, void *, LWID, const char *) { return 0; };
    edit.idPointScan = [](EDStateRef, EDPointIDScanFunc *func, void *data, EltOpLayer, int) -> EDError {
        for (size_t i = 0; i < mesh.deliver; ++i) func(data, Id(i));
        return 0;
    };
    edit.pointVGet = [](EDStateRef, LWPntID id, float *value) -> int {
        if (id == nullptr) {
            mesh.nullRead = true;
            return 0;
        }
        const auto &v = mesh.values.at(Index(id));
        if (!v) return 0;
        value[0] = (*v)[0];
        value[1] = (*v)[1];
        return 1;
    };
    edit.pntVMap = [](EDStateRef, LWPntID id, LWID, const char *, int, const float *value) -> EDError {
        mesh.writes[Index(id)] = {value[0], value[1]};
        return 0;
    };
    return &edit;
}

struct MirrorBody : ::testing::Test {
    fakepanel::Services services;
    void SetUp() override {
        mesh = FakeMesh{};
        panelServices = &services;
        MirrorCentres[0] = MirrorCentres[1] = 0.5f;
    }
    void TearDown() override {
        ModuleAllocFailAt(0);
        MirrorCentres[0] = MirrorCentres[1] = 0.5f;
    }
    void Points(std::vector<std::optional<std::vector<float>>> values) {
        mesh.values = values;
        mesh.counted = static_cast<int>(values.size());
        mesh.deliver = values.size();
    }
};

TEST_F(MirrorBody, CentrePanelIsBuiltAsTheCommandsAndItsValueBecomesTheCentre) {
    Points({std::vector<float>{0.2f, 0.7f}, std::vector<float>{0.0f, 0.0f}});
    services.onOpen = [](fakepanel::Panel &p) {
        p.controls.at(0)->SetFloat(0.30000001192092896 + 1e-12); // narrowed to 0.3f
        return 1;
    };
    EXPECT_EQ(SymmetrizePoints(Global, EditBegin, 1), 0);

    fakepanel::Panel &p = *services.panel;
    EXPECT_EQ(p.title, kNameYSymmetrize);
    ASSERT_EQ(p.controls.size(), 1u);
    fakepanel::Control &field = *p.controls[0];
    EXPECT_EQ(field.type, "FloatControl");
    EXPECT_EQ(field.label, "center V");
    EXPECT_EQ(field.Find(CTL_X).intv, 20);
    EXPECT_EQ(field.attributes.count(CTL_Y), 0u);
    EXPECT_EQ(p.attributeOrder,
              (std::vector<int>{PAN_USERDATA, PAN_USERKEYS, PAN_USEROPEN, PAN_W, PAN_H, PAN_Y, PAN_X}));
    EXPECT_EQ(p.integers.at(PAN_W), 170);
    EXPECT_EQ(p.integers.at(PAN_H), 45);
    EXPECT_EQ(p.integers.at(PAN_X), 800);
    EXPECT_EQ(p.integers.at(PAN_Y), 415);
    EXPECT_EQ(p.openFlags, 3);
    EXPECT_TRUE(p.destroyed);
    EXPECT_EQ(services.funcs.globalFun, Global);
    EXPECT_EQ(p.KeyHandler(), PanelKeyHandler);
    // The confirmed value is the Y command's new centre; the X command's stays.
    EXPECT_EQ(MirrorCentres[1], 0.3f);
    EXPECT_EQ(MirrorCentres[0], 0.5f);
    EXPECT_EQ(mesh.writes.at(1), (std::vector<float>{0.2f, MirrorComponent(0.7f, 0.3f)}));
    EXPECT_EQ(mesh.done, (std::vector<int>{0}));
}

TEST_F(MirrorBody, FieldOffersTheRememberedCentreWidened) {
    Points({std::vector<float>{0.2f, 0.7f}, std::nullopt});
    MirrorCentres[0] = 0.1f;
    double offered = 0;
    services.onOpen = [&offered](fakepanel::Panel &p) {
        offered = p.controls.at(0)->Float();
        return 0;
    };
    EXPECT_EQ(SymmetrizePoints(Global, EditBegin, 0), 0);
    EXPECT_EQ(offered, static_cast<double>(0.1f));
    EXPECT_EQ(services.panel->controls[0]->label, "center U");
    EXPECT_TRUE(mesh.writes.empty());
    EXPECT_EQ(mesh.done, (std::vector<int>{4}));
    EXPECT_EQ(MirrorCentres[0], 0.1f);
}

TEST_F(MirrorBody, PanelThatCannotBeHadEndsTheEdit) {
    Points({std::vector<float>{0.2f, 0.7f}, std::nullopt});
    mesh.panels = false;
    EXPECT_EQ(SymmetrizePoints(Global, EditBegin, 0), 0);
    mesh.panels = true;
    services.failCreate = true;
    EXPECT_EQ(SymmetrizePoints(Global, EditBegin, 0), 0);
    EXPECT_TRUE(mesh.writes.empty());
    EXPECT_TRUE(mesh.messages.empty());
    EXPECT_EQ(mesh.done, (std::vector<int>{4, 4}));
}

TEST_F(MirrorBody, OnlyThePointsTheHostDeliveredArePaired) {
    // Five counted, three delivered: the centre and one pair; the missing ones are never read.
    Points({std::vector<float>{0.25f, 0.0f}, std::vector<float>{0.1f, 0.6f},
            std::vector<float>{0.0f, 0.0f}, std::vector<float>{0.3f, 0.3f},
            std::vector<float>{0.0f, 0.0f}});
    mesh.deliver = 3;
    EXPECT_EQ(SymmetrizePoints(Global, EditBegin, 0), 0);
    EXPECT_FALSE(mesh.nullRead);
    EXPECT_EQ(mesh.writes.size(), 1u);
    EXPECT_EQ(mesh.writes.at(2), (std::vector<float>{0.4f, 0.6f}));
    EXPECT_EQ(mesh.done, (std::vector<int>{0}));
    EXPECT_EQ(MirrorCentres[0], 0.25f);

    // Three counted, none delivered: there is no centre point to read.
    mesh = FakeMesh{};
    Points({std::vector<float>{0.25f, 0.0f}, std::nullopt, std::nullopt});
    mesh.deliver = 0;
    EXPECT_EQ(SymmetrizePoints(Global, EditBegin, 0), 0);
    EXPECT_FALSE(mesh.nullRead);
    EXPECT_EQ(mesh.messages, (std::vector<std::string>{"warning:no Mapped UV"}));
    EXPECT_EQ(mesh.done, (std::vector<int>{4}));
    EXPECT_EQ(MirrorCentres[0], 0.25f); // still the first run's centre
}

TEST_F(MirrorBody, ListAllocationFailureAfterAConfirmedPanelKeepsTheNewCentre) {
    Points({std::vector<float>{0.2f, 0.7f}, std::nullopt});
    services.onOpen = [](fakepanel::Panel &p) {
        p.controls.at(0)->SetFloat(0.75);
        return 1;
    };
    ModuleAllocFailAt(1);
    long live = ModuleAllocLive();
    EXPECT_EQ(SymmetrizePoints(Global, EditBegin, 0), 0);
    EXPECT_EQ(mesh.messages, (std::vector<std::string>{"error:err"}));
    EXPECT_TRUE(mesh.writes.empty());
    EXPECT_EQ(mesh.done, (std::vector<int>{4}));
    EXPECT_EQ(MirrorCentres[0], 0.75f);
    EXPECT_EQ(ModuleAllocLive(), live);
}

TEST(MirrorServers, RowsSitInTableOrderWithTheSelectedPointTags) {
    // The full table's order; the rows present must follow it.
    const char *const order[] = {"UV_SetAlign", "UV_XSymmetrize", "UV_YSymmetrize",
                                 "RoundUVValue", "UV_Sym_Tool", "UV_Sym_Pol", "UV_GetAngle",
                                 "UV_GetLength", "UV_RotX", "UV_RotY"};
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
