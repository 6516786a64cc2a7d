// Limits of the scenario reader: nesting beyond the limit is refused at its place before any
// recursive walk (echoing a step, printing, destroying) could overflow the stack; text that is
// not UTF-8 is refused at its place.
#include <gtest/gtest.h>

#include <string>

#include "runner/input.h"
#include "runner/scenario.h"

namespace {

std::string Nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string Refusal(const std::string &text) {
    try {
        orbhost::ReadScenario(orbhost::ParseInput(text));
    } catch (const orbhost::InputError &e) {
        return e.what();
    }
    return "(read)";
}

TEST(RunnerInput, NestingBeyondTheLimitIsRefusedWhereItPassesIt) {
    const std::string tooDeep = ": expected at most 256 levels of nested arrays and objects";
    const std::string deep = Nested(100000);
    struct Case {
        std::string text, refusal;
    } cases[] = {
        // Under keys that are never read as values, the depth is refused all the same.
        {R"({"comment": )" + deep + R"(, "steps": []})", "line 1, column 268" + tooDeep},
        {"{\"steps\": [],\n \"other\": {\"a\": " + deep + "}}", "line 2, column 271" + tooDeep},
        // A step's value is echoed into the document.
        {R"({"steps": [{"select": {"points": )" + deep + "}}]}", "line 1, column 286" + tooDeep},
        // A bracket in a string is no nesting.
        {R"({"comment": "[[[{{{", "steps": [{"run": "x", "panel": )" + Nested(300) + "}]}",
         "line 1, column 308" + tooDeep},
        // At the limit: read, and refused for what it is.
        {R"({"comment": )" + Nested(255) + R"(, "steps": []})", "comment: expected a string"},
        {R"({"steps": [{"select": {"points": )" + Nested(252) + "}}]}",
         "steps[0].select.points[0]: expected a point index, but there is none"},
    };
    for (const Case &c : cases) EXPECT_EQ(Refusal(c.text), c.refusal) << c.text.substr(0, 60);
}

TEST(RunnerInput, TextThatIsNotUtf8IsRefusedAtItsPlace) {
    for (const std::string text : {"{\"steps\": [],\n \"comm\xE9nt\": 1}", "{\"steps\": [],\n \"comment\": \"\xE9\"}"})
        EXPECT_EQ(Refusal(text).rfind("line 2, column ", 0), 0u) << Refusal(text);
}

} // namespace
