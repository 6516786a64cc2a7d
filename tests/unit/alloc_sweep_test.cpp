// The allocation failure sweep: every command server and the tool's build run through the host
// simulator with their k-th allocation failing, k = 1, 2, ... until a run completes without a
// failure. A failing run must show its command's message, end its edit exactly once (the tool:
// not at all, the host discards it), write nothing, leak nothing and give the host no cause for
// a violation. The sites the sweep made fail are checked against every allocation call in the
// module's sources, so an allocation no sweep reaches fails the suite.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "frame/memory.h"
#include "frame/servers.h"
#include "frame/host_api.h"
#include "hostsim/edit.h"
#include "hostsim/host.h"

namespace {

namespace fs = std::filesystem;
using hostsim::Json;

// "frame/preamble.cpp:22", relative to the source tree, however the compiler named the file.
std::string SiteName(const ModuleAllocSite &site) {
    fs::path file = fs::weakly_canonical(site.file);
    fs::path root = fs::weakly_canonical(ORB_SOURCE_DIR);
    return fs::relative(file, root).generic_string() + ":" + std::to_string(site.line);
}

// Every call of the three allocators in the module's sources, found by reading them.
std::set<std::string> AllocationCallsInSources() {
    const std::regex call(R"(\bModuleAlloc(Array|Zeroed|Aligned16)\s*\()");
    std::set<std::string> sites;
    for (const char *dir : {"frame", "commands", "tool"}) {
        for (const auto &entry : fs::directory_iterator(fs::path(ORB_SOURCE_DIR) / dir)) {
            std::string name = entry.path().filename().string();
            if (name == "memory.h" || name == "memory.cpp") continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::string code = line.substr(0, line.find("//"));
                if (std::regex_search(code, call))
                    sites.insert(std::string(dir) + "/" + name + ":" + std::to_string(number));
            }
        }
    }
    return sites;
}

// Per command: the sites its sweep made fail, in order.
std::map<std::string, std::vector<std::string>> sitesReached;

// Mirror twins across X = 0 about a centre point, with shared and per-polygon values: every
// command finds what it needs to reach its allocations (three selected points: an odd count
// for the mirror commands, no panel for them; two selected polygons for UV_Sym_Pol).
hostsim::Mesh SweepMesh() {
    hostsim::Mesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh.polygons = {{0, 1, 3}, {0, 2, 4}};
    hostsim::UVMap map;
    map.name = "Texture";
    map.points = {hostsim::UV{0.5f, 0.5f}, hostsim::UV{0.7f, 0.2f}, hostsim::UV{0.3f, 0.25f}, hostsim::UV{0.8f, 0.9f},
                  std::nullopt};
    map.corners[{0, 3}] = hostsim::UV{0.81f, 0.91f};
    map.corners[{1, 4}] = hostsim::UV{0.1f, 0.9f};
    mesh.maps.push_back(map);
    mesh.currentMap = "Texture";
    mesh.selectedPoints = {0, 1, 2};
    mesh.selectedPolygons = {0, 1};
    return mesh;
}

// What each command shows when an allocation fails (the measuring of an angle allocates nothing).
const std::map<std::string, const char *> kFailureMessage = {
    {"UV_SetAlign", "err"},  {"UV_XSymmetrize", "err"}, {"UV_YSymmetrize", "err"},
    {"RoundUVValue", "err"}, {"UV_Sym_Pol", "memErr"},  {"UV_GetAngle", nullptr},
    {"UV_GetLength", "err"}, {"UV_RotX", "err"},        {"UV_RotY", "err"},
};

std::string ViolationText(const hostsim::Host &host) {
    std::string text;
    for (const auto &v : host.Violations()) text += v.kind + ": " + v.text + "\n";
    return text;
}

void SweepCommand(const ServerRecord &row) {
    const std::string name = row.name;
    auto expected = kFailureMessage.find(name);
    ASSERT_NE(expected, kFailureMessage.end()) << name << " has no entry in the sweep's table";
    std::vector<std::string> &reached = sitesReached[name];
    for (long k = 1;; ++k) {
        SCOPED_TRACE(name + ", allocation " + std::to_string(k) + " failing");
        hostsim::Host host(hostsim::HostConfig{}, SweepMesh());
        const Json before = host.Maps();
        const long liveBefore = ModuleAllocLive();
        ModuleAllocFailAt(k);
        Json step = hostsim::StepJson(host.RunCommand(0, name, row.activate, nullptr, nullptr));
        const ModuleAllocSite site = ModuleAllocFailedSite();
        ModuleAllocFailAt(0);

        EXPECT_EQ(ModuleAllocLive(), liveBefore) << "blocks leaked";
        EXPECT_TRUE(host.Violations().empty()) << ViolationText(host);
        EXPECT_EQ(step["status"], 0);
        ASSERT_EQ(step["edits"].size(), 1u) << step.dump();
        if (site.file == nullptr) { // the run went through: the sweep of this command is over
            EXPECT_EQ(step["edits"][0]["done"].size(), 1u) << step.dump();
            return;
        }
        reached.push_back(SiteName(site));
        ASSERT_NE(expected->second, nullptr) << name << " allocated at " << reached.back();
        Json message = {{"kind", "error"}, {"first", expected->second}, {"second", nullptr}};
        EXPECT_EQ(step["messages"], Json::array({message})) << step.dump();
        EXPECT_EQ(step["edits"][0]["done"], Json::array({4})) << step.dump();
        EXPECT_EQ(host.Maps(), before) << "a failing run wrote";
        EXPECT_EQ(step["clipboard"], nullptr);
        if (::testing::Test::HasFailure()) return;
    }
}

// The host's XPanel services are not what this sweep is about: a record that makes panels the
// tool never sees.
LWXPanelFuncs quietXPanel = {};
void *SweepGlobal(const char *name, int useMode) {
    if (std::strcmp(name, LWXPANELFUNCS_GLOBAL) == 0) return &quietXPanel;
    return hostsim::Host::Global()(name, useMode);
}

struct ToolRecords {
    LWToolFuncs funcs{};
    LWMeshEditTool record{};
    ToolRecords() { record.tool = &funcs; }
};

// Marks the first handle, applies it to the second and writes back; the collection must be
// whole for that to reach the mesh.
void MarkApplyWriteBack(hostsim::Host &host, ToolRecords &t) {
    LWToolEvent right{};
    right.flags = LWTOOLF_ALT_BUTTON;
    LWToolEvent left{};
    ASSERT_GE(t.funcs.count(t.record.instance, &left), 2);
    t.funcs.down(t.record.instance, &right);
    t.funcs.adjust(t.record.instance, &right, 0);
    t.funcs.down(t.record.instance, &left);
    t.funcs.adjust(t.record.instance, &left, 1);
    hostsim::Edit *edit = host.BeginEdit(0, false);
    EXPECT_EQ(t.record.build(t.record.instance, edit->Op()), nullptr);
    EXPECT_EQ(edit->Record()["done"], Json::array({0}));
}

void SweepTool(const ServerRecord &row) {
    std::vector<std::string> &reached = sitesReached[row.name];
    for (long k = 1;; ++k) {
        SCOPED_TRACE(std::string(row.name) + ", allocation " + std::to_string(k) + " failing");
        hostsim::Host host(hostsim::HostConfig{}, SweepMesh());
        host.BeginStep(0, nullptr);
        const Json before = host.Maps();
        const long liveBefore = ModuleAllocLive();
        ToolRecords t;
        ModuleAllocFailAt(k);
        int status = row.activate(1, SweepGlobal, &t.record, nullptr);
        if (status != AFUNC_OK) {
            const ModuleAllocSite site = ModuleAllocFailedSite();
            ModuleAllocFailAt(0);
            ASSERT_NE(site.file, nullptr) << "activation failed without a failing allocation";
            reached.push_back(SiteName(site));
            EXPECT_EQ(status, AFUNC_BADLOCAL);
            EXPECT_EQ(ModuleAllocLive(), liveBefore);
            continue;
        }
        hostsim::Edit *edit = host.BeginEdit(0, false);
        LWError result = t.record.build(t.record.instance, edit->Op());
        const ModuleAllocSite site = ModuleAllocFailedSite();
        ModuleAllocFailAt(0);
        if (site.file == nullptr) {
            EXPECT_EQ(result, nullptr);
            MarkApplyWriteBack(host, t);
            EXPECT_NE(host.Maps(), before) << "the completed run wrote nothing";
            t.funcs.done(t.record.instance);
            EXPECT_EQ(ModuleAllocLive(), liveBefore) << "blocks leaked";
            host.EndStep("the tool");
            EXPECT_TRUE(host.Violations().empty()) << ViolationText(host);
            return;
        }
        reached.push_back(SiteName(site));
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, "err");
        // A failed collection leaves the edit to the host and the instance uncollected.
        EXPECT_TRUE(edit->IsOpen());
        edit->Discard();
        EXPECT_STREQ(t.funcs.help(t.record.instance, nullptr), "UVSym(DISABLE)");
        EXPECT_EQ(t.funcs.count(t.record.instance, nullptr), 0);
        // The next build collects anew and works.
        hostsim::Edit *again = host.BeginEdit(0, false);
        EXPECT_EQ(t.record.build(t.record.instance, again->Op()), nullptr);
        again->Discard();
        MarkApplyWriteBack(host, t);
        t.funcs.done(t.record.instance);
        EXPECT_EQ(ModuleAllocLive(), liveBefore) << "blocks leaked";
        host.EndStep("the tool");
        EXPECT_TRUE(host.Violations().empty()) << ViolationText(host);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(AllocSweep, EveryServerFailsEachAllocationCleanly) {
    for (const ServerRecord *row = ServerTable; row->name != nullptr; ++row) {
        if (std::strcmp(row->className, "CommandSequence") == 0)
            SweepCommand(*row);
        else
            SweepTool(*row);
    }

    std::printf("allocation sites reached, per server:\n");
    std::set<std::string> reached;
    for (const ServerRecord *row = ServerTable; row->name != nullptr; ++row) {
        const auto &sites = sitesReached[row->name];
        std::printf("  %-16s %2zu", row->name, sites.size());
        for (const std::string &s : sites) std::printf("  %s", s.c_str());
        std::printf("\n");
        reached.insert(sites.begin(), sites.end());
    }
    const std::set<std::string> inSources = AllocationCallsInSources();
    std::printf("  %zu distinct sites reached of %zu allocation calls in the sources\n", reached.size(),
                inSources.size());
    EXPECT_EQ(reached, inSources);
}

} // namespace
