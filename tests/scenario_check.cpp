// Checks what orbhost printed against a scenario's expected document.
//
//   orbcheck compare [BUILD] EXPECTED STDOUT EXIT_CODE STDERR [NATIVE_STDOUT]
//                                                        the run against the expected file
//   orbcheck same [BUILD] EXPECTED NATIVE_STDOUT OTHER_STDOUT
//                                                        two platforms' documents against each other
//   BUILD: --build N --builds A,B,...                    the run of a scenario of several host
//                                                        builds (its host.builds) at build N
//
// Expected files hold the document keys to check (an object's keys left out are not checked;
// arrays must match in length and every element) plus harness keys: "exitCode" (default 0),
// "stderr" (text that must appear in stderr), "stdout" (the exact text, for non-JSON output),
// "tolerance" {"floatUlps": N, "abs": A} with "why", "platformTolerance" (the same form, for
// the two platforms' documents against each other; "tolerance" when absent), and
// "args"/"module"/"expandBuilds" (read by CMake).
// In the expected file of a scenario of several builds, any value may be {"byBuild": {"A": X,
// "B": Y, ...}}: X is expected at build A, Y at B; it names every build of the scenario, no other.
// Everything else is expected at every build.
// Given the native output too (a run on another platform), panel positions are not compared
// when the two platforms' desktops differ: they follow from the desktop, which the platform
// decides, and the native run has checked them.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

const char *const kHarnessKeys[] = {"exitCode", "stderr", "stdout", "tolerance",   "platformTolerance",
                                    "why",      "args",   "module", "expandBuilds"};

struct Tolerance {
    int64_t ulps = 0;
    double abs = 0;
};

std::optional<std::string> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Floats in an order where neighbours differ by one.
int64_t Ordered(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits < 0 ? -static_cast<int64_t>(bits & 0x7FFFFFFF) : bits;
}

bool NumbersMatch(const Json &a, const Json &b, const Tolerance &t) {
    double x = a.get<double>(), y = b.get<double>();
    if (x == y) return true;
    if (t.abs > 0 && std::fabs(x - y) <= t.abs) return true;
    if (t.ulps > 0) {
        int64_t d = Ordered(static_cast<float>(x)) - Ordered(static_cast<float>(y));
        return (d < 0 ? -d : d) <= t.ulps;
    }
    return false;
}

std::string Show(const Json &v) {
    std::string s = v.dump();
    return s.size() > 200 ? s.substr(0, 200) + "..." : s;
}

// The path of the first difference, or none. `subset`: keys missing from `want` are not checked.
std::optional<std::string> Difference(const Json &want, const Json &got, const std::string &path, const Tolerance &t,
                                      bool subset) {
    auto differ = [&](const std::string &what) {
        return std::optional<std::string>((path.empty() ? "(document)" : path) + ": " + what);
    };
    if (want.is_number() && got.is_number()) {
        if (NumbersMatch(want, got, t)) return std::nullopt;
        return differ("expected " + Show(want) + ", got " + Show(got));
    }
    if (want.type() != got.type()) return differ("expected " + Show(want) + ", got " + Show(got));
    if (want.is_object()) {
        for (const auto &[key, value] : want.items()) {
            std::string sub = path.empty() ? key : path + "." + key;
            if (!got.contains(key)) return differ("missing key \"" + key + "\"");
            if (auto d = Difference(value, got[key], sub, t, subset)) return d;
        }
        if (!subset)
            for (const auto &[key, value] : got.items())
                if (!want.contains(key)) return differ("unexpected key \"" + key + "\"");
        return std::nullopt;
    }
    if (want.is_array()) {
        if (want.size() != got.size())
            return differ("expected " + std::to_string(want.size()) + " entries, got " + std::to_string(got.size()) +
                          ": " + Show(got));
        for (size_t i = 0; i < want.size(); ++i)
            if (auto d = Difference(want[i], got[i], path + "[" + std::to_string(i) + "]", t, subset)) return d;
        return std::nullopt;
    }
    if (want != got) return differ("expected " + Show(want) + ", got " + Show(got));
    return std::nullopt;
}

Tolerance ToleranceOf(const Json &expected, const char *key = "tolerance") {
    Tolerance t;
    if (expected.contains(key)) {
        const Json &j = expected[key];
        if (j.contains("floatUlps")) t.ulps = j["floatUlps"].get<int64_t>();
        if (j.contains("abs")) t.abs = j["abs"].get<double>();
    }
    return t;
}

int Fail(const std::string &message) {
    std::cerr << message << "\n";
    return 1;
}

// The build a run plays and every build of its scenario; no build for a scenario of one.
struct Builds {
    std::optional<std::string> build;
    std::vector<std::string> all;
};

std::vector<std::string> SplitList(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) out.push_back(item);
    return out;
}

// The expected document at the run's build: every {"byBuild": ...} replaced by its value for
// that build. Returns the path and the fault of the first one that is malformed.
std::optional<std::string> Resolve(Json &value, const Builds &builds, const std::string &path) {
    if (value.is_object() && value.size() == 1 && value.contains("byBuild")) {
        const std::string where = (path.empty() ? "(document)" : path) + ".byBuild";
        if (!builds.build) return where + ": the scenario lists no host.builds";
        const Json &choices = value["byBuild"];
        if (!choices.is_object()) return where + ": expected an object of values by build";
        std::vector<std::string> keys;
        for (const auto &[key, v] : choices.items()) keys.push_back(key);
        std::vector<std::string> want = builds.all;
        std::sort(keys.begin(), keys.end());
        std::sort(want.begin(), want.end());
        if (keys != want) {
            std::string list;
            for (const std::string &b : builds.all) list += (list.empty() ? "" : ", ") + b;
            return where + ": expected a value for each build of the scenario (" + list + ") and no other";
        }
        Json chosen = choices[*builds.build];
        value = std::move(chosen);
        return Resolve(value, builds, path);
    }
    if (value.is_object()) {
        for (auto &[key, v] : value.items())
            if (auto e = Resolve(v, builds, path.empty() ? key : path + "." + key)) return e;
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i)
            if (auto e = Resolve(value[i], builds, path + "[" + std::to_string(i) + "]")) return e;
    }
    return std::nullopt;
}

std::optional<Json> ParseDocument(const std::string &text, const std::string &what, std::string *error) {
    try {
        return Json::parse(text);
    } catch (const std::exception &e) {
        *error = what + " is not a JSON document: " + e.what();
        return std::nullopt;
    }
}

std::optional<Json> DesktopOf(const std::string &text) {
    try {
        Json doc = Json::parse(text);
        if (doc.is_object() && doc.contains("desktop")) return doc["desktop"];
    } catch (const std::exception &) {}
    return std::nullopt;
}

void DropPanelPositions(Json &doc) {
    if (!doc.is_object() || !doc.contains("steps") || !doc["steps"].is_array()) return;
    for (Json &step : doc["steps"])
        if (step.is_object() && step.contains("panels"))
            for (Json &panel : step["panels"])
                if (panel.is_object() && panel.contains("attrs")) {
                    panel["attrs"].erase("x");
                    panel["attrs"].erase("y");
                }
}

int Compare(const Json &expected, const std::string &out, int exitCode, const std::string &err,
            const std::optional<std::string> &native) {
    int wantExit = expected.value("exitCode", 0);
    if (exitCode != wantExit)
        return Fail("exit status " + std::to_string(exitCode) + ", expected " + std::to_string(wantExit) +
                    "\nstderr: " + err);
    if (expected.contains("stderr") && err.find(expected["stderr"].get<std::string>()) == std::string::npos)
        return Fail("stderr lacks " + Show(expected["stderr"]) + "\nstderr: " + err);
    if (expected.contains("stdout")) {
        if (out != expected["stdout"].get<std::string>()) return Fail("stdout differs:\n" + out);
        return 0;
    }
    Json want = expected;
    for (const char *key : kHarnessKeys) want.erase(key);
    if (want.empty()) {
        if (!out.empty()) return Fail("expected no output, got:\n" + out.substr(0, 400));
        return 0;
    }
    std::string error;
    auto got = ParseDocument(out, "stdout", &error);
    if (!got) return Fail(error + "\nstderr: " + err);
    if (native && DesktopOf(*native) != DesktopOf(out)) {
        DropPanelPositions(want);
        want.erase("desktop");
    }
    if (auto d = Difference(want, *got, "", ToleranceOf(expected), true)) return Fail("difference at " + *d);
    return 0;
}

// Equal but for what the platform decides: the desktop, and the panel positions that follow
// from it when the two desktops differ.
int Same(const Json &expected, const std::string &nativeText, const std::string &otherText) {
    if (nativeText.empty() || nativeText[0] != '{' || otherText.empty() || otherText[0] != '{') {
        if (nativeText != otherText) return Fail("native and other platform print different text");
        return 0;
    }
    std::string error;
    auto native = ParseDocument(nativeText, "the native output", &error);
    if (!native) return Fail(error);
    auto other = ParseDocument(otherText, "the other platform's output", &error);
    if (!other) return Fail(error);
    bool sameDesktop = native->value("desktop", Json()) == other->value("desktop", Json());
    for (Json *doc : {&*native, &*other}) {
        doc->erase("desktop");
        if (!sameDesktop) DropPanelPositions(*doc);
    }
    const char *key = expected.contains("platformTolerance") ? "platformTolerance" : "tolerance";
    if (auto d = Difference(*native, *other, "", ToleranceOf(expected, key), false))
        return Fail("native and other platform differ at " + *d);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return Fail("usage: orbcheck compare|same ...");
    std::string mode = argv[1];
    Builds builds;
    if (argc >= 6 && std::strcmp(argv[2], "--build") == 0 && std::strcmp(argv[4], "--builds") == 0) {
        builds.build = argv[3];
        builds.all = SplitList(argv[5]);
        argv += 4;
        argc -= 4;
    }
    if ((mode == "compare" && argc != 6 && argc != 7) || (mode == "same" && argc != 5))
        return Fail("usage: orbcheck compare [--build N --builds LIST] EXPECTED STDOUT EXIT_CODE STDERR [NATIVE]"
                    " | same [--build N --builds LIST] EXPECTED NATIVE OTHER");
    auto expectedText = ReadFile(argv[2]);
    if (!expectedText) return Fail(std::string("cannot read ") + argv[2]);
    std::string error;
    auto expected = ParseDocument(*expectedText, argv[2], &error);
    if (!expected) return Fail(error);
    if (auto e = Resolve(*expected, builds, "")) return Fail(std::string(argv[2]) + ": " + *e);
    auto out = ReadFile(argv[3]);
    if (mode == "same") {
        auto other = ReadFile(argv[4]);
        if (!out || !other) return Fail("cannot read the outputs");
        return Same(*expected, *out, *other);
    }
    auto err = ReadFile(argv[5]);
    std::optional<std::string> native;
    if (argc == 7) native = ReadFile(argv[6]).value_or("");
    return Compare(*expected, out.value_or(""), std::atoi(argv[4]), err.value_or(""), native);
}
