// What `orbhost --version` and the batch verbs' --help tell, read from the orbhost program itself,
// and checked against the module: its servers and what its panels start with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runner/batch.h"
#include "runner/input.h"
#include "runner/module.h"
#include "runner/play.h"
#include "runner/scenario.h"
#include "orbhost_process.h"
#include "temp_folder.h"

#ifndef ORB_HOST_PATH
#define ORB_HOST_PATH "orbhost"
#endif
#ifndef ORB_VERSION
#define ORB_VERSION "unknown"
#endif

namespace {

using Outcome = testfiles::ProcessOutcome;

class HelpTest : public testfiles::TempFolderTest {
protected:
    HelpTest() : TempFolderTest("help") {}

    std::string Slurp(const std::string &name) const {
        std::ifstream in(Path(name));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // `orbhost ARGS...`, its stdout and stderr kept in the test's folder; stopped if it hangs.
    Outcome Orbhost(const std::vector<std::string> &args) const {
        return testfiles::RunProgram(ORB_HOST_PATH, args, Path(""));
    }

    std::unique_ptr<orbhost::Module> Load() const {
        std::string error;
        std::unique_ptr<orbhost::Module> module = orbhost::Module::Load(ORB_MODULE_PATH, &error);
        EXPECT_NE(module, nullptr) << error;
        return module;
    }

    // The result document of one step played on a fresh load of the module.
    orbhost::Json PlayStep(const std::string &mesh, const std::string &step) const {
        const orbhost::Scenario scenario = orbhost::ReadScenario(
            orbhost::ParseInput("{\"mesh\": " + mesh + ", \"steps\": [" + step + "]}"));
        std::unique_ptr<orbhost::Module> module = Load();
        if (!module) return nullptr;
        return orbhost::Play(scenario, *module).document["steps"][0];
    }
};

// An option as a help text lists it: the value it takes and its default.
struct Listed {
    std::string value, fallback;
};

// The options of a help text with a default ("  --name[, --other] VALUE  text (default: X)"),
// also where the text is on the line below the option's name.
std::map<std::string, Listed> ListedDefaults(const std::string &help) {
    std::vector<std::string> entries;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  -", 0) == 0)
            entries.push_back(line);
        else if (!entries.empty() && line.rfind("    ", 0) == 0)
            entries.back() += " " + line;
        else
            entries.push_back("");
    }
    static const std::regex option(R"(^  (?:-\w,)?(--[\w-]+)(?:, ?--[\w-]+)? (\S+) .*\(default: ([^)]*)\)$)");
    std::map<std::string, Listed> listed;
    for (const std::string &entry : entries) {
        std::smatch m;
        if (std::regex_match(entry, m, option)) listed[m[1]] = {m[2], m[3]};
    }
    return listed;
}

// "center/centre|border" -> center, border: the first spelling of each value.
std::vector<std::string> ChoiceNames(const std::string &value) {
    std::vector<std::string> names;
    std::istringstream in(value);
    for (std::string item; std::getline(in, item, '|');) names.push_back(item.substr(0, item.find('/')));
    return names;
}

// A panel item as an option value: "< U&V >" -> uv, "<Border>" -> border, " 1024" -> 1024.
std::string AsValue(const std::string &item) {
    std::string value;
    for (char ch : item)
        if (std::isalnum(static_cast<unsigned char>(ch))) value += char(std::tolower(static_cast<unsigned char>(ch)));
    return value;
}

const char *const kMesh = R"({"points": [[0,0,0], [1,0,0], [1,1,0], [0,1,0], [2,1,0]],
    "polygons": [[0,1,2,3], [1,4,2]],
    "maps": {"Texture": {"points": [[0.1,0.2], [0.9,0.2], [0.9,0.8], [0.1,0.8], [0.5,0.5]]}},
    "currentMap": "Texture", "selected": {"points": [0,1,2,3], "polygons": [0,1]}})";
const char *const kCentrePoint = R"({"points": [[0,0,0], [1,0,0], [1,1,0], [0,1,0], [2,1,0]],
    "polygons": [[0,1,2,3], [1,4,2]],
    "maps": {"Texture": {"points": [[0.1,0.2], [0.9,0.2], [0.9,0.8], [0.1,0.8], [0.5,0.5]]}},
    "currentMap": "Texture", "selected": {"points": [4], "polygons": [0,1]}})";

TEST_F(HelpTest, VersionAndHelpAnswerWithTheKeyFacts) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out, err;
    } cases[] = {
        {{"--version"}, 0, {"orbhost " ORB_VERSION "\n"}, {}},
        {{"run", "--help"},
         0,
         {"UV_SetAlign ", "UV_RotY ", "UV_Sym_Tool     interactive", "(orbhost tool, not run)", "--center FLOAT",
          "\n  0  ", "\n  3  ", "\n  2  ", "\n  1  "},
         {}},
        {{"run", "RoundUVValue", "--help"},
         0,
         {"orbhost run RoundUVValue: ", "--resolution 64|", "(default: 1024)", "--snap center/centre|border",
          "(default: border)", "as options of other servers: --mode, --u, --v, --clipboard, --centre,",
          "Taken by every server (orbhost run --help): --mesh, ", "\n  3  "},
         {}},
        // Help wins over whatever else is given, or missing (no --mesh).
        {{"run", "UV_XSymmetrize", "--points", "all", "--help"}, 0, {"--centre, --center FLOAT", "(default: 0.5)"}, {}},
        {{"run", "UV_GetAngle", "-h"}, 0, {"UV_GetAngle has no panel options.", "--mode, --u,"}, {}},
        // The options that find a selection in the model: the mirror commands', refused by the others.
        {{"run", "UV_Sym_Pol", "--help"},
         0,
         {"--pairs x|y (the mirror twins across X = 0 or Y = 0)", "--centre-point auto|N"},
         {}},
        {{"run", "UV_GetAngle", "--help"}, 0, {"--uv-axis, --pairs, --source, --centre-point\n"}, {}},
        {{"run", "UV_Sym_Tool", "--help"},
         0,
         {"played with `orbhost tool`", "--axis u|v", "(default: 0.01)", "\n  0  the tool changed values"},
         {}},
        {{"run", "UV_RotZ", "--help"},
         2,
         {},
         {"orbhost run: SERVER \"UV_RotZ\": expected one of UV_SetAlign, UV_XSymmetrize, "}},
        {{"tool", "--help"},
         0,
         {"--centre-at,--center-at U,V", "--centre,--center FLOAT", "(default: u)", "(default: 0.01)",
          "do not narrow it", "\n  0  the tool changed values", "\n  2  ", "\n  1  "},
         {}},
        {{"draw", "--help"}, 0, {"(default, or -: SVG on standard output)", "\n  0  ", "\n  2  "}, {}},
    };
    for (const auto &c : cases) {
        const Outcome o = Orbhost(c.args);
        const std::string call = ::testing::PrintToString(c.args);
        EXPECT_EQ(o.status, c.status) << call << o.err;
        for (const std::string &fact : c.out) EXPECT_NE(o.out.find(fact), std::string::npos) << call << fact << o.out;
        for (const std::string &fact : c.err) EXPECT_NE(o.err.find(fact), std::string::npos) << call << fact << o.err;
        if (c.err.empty()) {
            EXPECT_EQ(o.err, "") << call;
        }
        if (c.out.empty()) {
            EXPECT_EQ(o.out, "") << call;
        }
    }
    EXPECT_EQ(Orbhost({"--version"}).out, "orbhost " ORB_VERSION "\n");
}

// The servers `run --help` lists are the module's, in its order, the tool marked as the tool
// verb's; `run NAME --help` answers for every one of them.
TEST_F(HelpTest, TheServersListedAreTheModules) {
    std::unique_ptr<orbhost::Module> module = Load();
    ASSERT_NE(module, nullptr);
    const std::string help = Orbhost({"run", "--help"}).out;
    const size_t list = help.find("SERVER is one of");
    ASSERT_NE(list, std::string::npos) << help;
    std::istringstream in(help.substr(help.find('\n', list) + 1));
    for (const orbhost::ServerInfo &server : module->Servers()) {
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line.rfind("  " + server.name + " ", 0), 0u) << line;
        EXPECT_EQ(line.find("(orbhost tool") != std::string::npos, server.className == "MeshEditTool") << line;
        const Outcome o = Orbhost({"run", server.name, "--help"});
        EXPECT_EQ(o.status, 0) << server.name << o.err;
        EXPECT_EQ(o.out.rfind("orbhost run " + server.name + ": ", 0), 0u) << o.out;
    }
    std::string after;
    std::getline(in, after);
    EXPECT_EQ(after.rfind("  ", 0), std::string::npos) << "a server the module does not serve: " << after;
}

// Each default `run SERVER --help` gives is what that server's panel starts with on a fresh
// load, and each choice lists the panel's items.
TEST_F(HelpTest, RunDefaultsAreWhatThePanelsStartWith) {
    const struct {
        const char *server, *mesh;
        size_t options;
    } servers[] = {{"UV_SetAlign", kMesh, 3},
                   {"RoundUVValue", kMesh, 3},
                   {"UV_XSymmetrize", kMesh, 1},
                   {"UV_YSymmetrize", kMesh, 1},
                   {"UV_Sym_Pol", kCentrePoint, 2}};
    // The number fields, by the label they carry in the panel.
    const std::map<std::string, std::string> fields = {{"--u", "U"}, {"--v", "V"}, {"--centre", "center "}};
    for (const auto &s : servers) {
        const std::map<std::string, Listed> listed = ListedDefaults(Orbhost({"run", s.server, "--help"}).out);
        EXPECT_EQ(listed.size(), s.options) << s.server;
        const orbhost::Json step = PlayStep(s.mesh,
                                            std::string("{\"run\": \"") + s.server + "\", \"panel\": [\"ok\"]}");
        ASSERT_EQ(step["panels"].size(), 1u) << s.server << step.dump();
        const orbhost::Json &controls = step["panels"][0]["controls"];
        for (const auto &entry : listed) {
            const std::string &option = entry.first; // not a structured binding: the lambda below takes it
            const Listed &shown = entry.second;
            const std::string where = std::string(s.server) + " " + option + " (default: " + shown.fallback + ")";
            if (fields.count(option)) {
                const auto field = std::find_if(controls.begin(), controls.end(), [&](const orbhost::Json &c) {
                    return c["label"].get<std::string>().rfind(fields.at(option), 0) == 0 && c["initial"].is_number();
                });
                ASSERT_NE(field, controls.end()) << where;
                const double initial = (*field)["initial"].get<double>();
                // U and V start from the first selected point's value, in percent.
                if (shown.fallback == "the first selected point's U")
                    EXPECT_NEAR(initial, 10.0, 1e-5) << where;
                else if (shown.fallback == "the first selected point's V")
                    EXPECT_NEAR(initial, 20.0, 1e-5) << where;
                else
                    EXPECT_EQ(initial, std::stod(shown.fallback)) << where;
                continue;
            }
            const std::vector<std::string> names = ChoiceNames(shown.value);
            const auto choice = std::find_if(controls.begin(), controls.end(), [&](const orbhost::Json &c) {
                if (!c.contains("items") || !c["items"].is_array()) return false;
                std::vector<std::string> items;
                for (const orbhost::Json &item : c["items"]) items.push_back(AsValue(item.get<std::string>()));
                return items == names;
            });
            ASSERT_NE(choice, controls.end()) << where << ": no control with the items " << shown.value;
            const orbhost::Json &items = (*choice)["items"];
            EXPECT_EQ(AsValue(items[(*choice)["initial"].get<size_t>()].get<std::string>()), shown.fallback) << where;
        }
    }
}

// The tool's defaults are what its XPanel reads on a fresh load: Sym U/V, both centres.
TEST_F(HelpTest, ToolDefaultsAreWhatTheToolStartsWith) {
    const std::map<std::string, Listed> listed = ListedDefaults(Orbhost({"tool", "--help"}).out);
    ASSERT_EQ(listed.count("--axis"), 1u);
    ASSERT_EQ(listed.count("--centre"), 1u);
    ASSERT_EQ(listed.count("--pick-radius"), 1u);
    const orbhost::Json step = PlayStep(kMesh,
                                        R"({"tool": ["panel", {"xget": 32770}, {"xget": 32771}, {"xget": 32772}]})");
    const orbhost::Json &actions = step["actions"];
    ASSERT_EQ(actions.size(), 4u) << step.dump();
    const std::vector<std::string> axes = ChoiceNames(listed.at("--axis").value);
    EXPECT_EQ(axes, (std::vector<std::string>{"u", "v"}));
    EXPECT_EQ(axes.at(actions[1]["result"].get<size_t>()), listed.at("--axis").fallback);
    EXPECT_EQ(actions[2]["result"].get<double>(), std::stod(listed.at("--centre").fallback)); // centerU
    EXPECT_EQ(actions[3]["result"].get<double>(), std::stod(listed.at("--centre").fallback)); // centerV
    EXPECT_EQ(std::stod(listed.at("--pick-radius").fallback), orbhost::kDefaultPickRadius);
}

} // namespace
