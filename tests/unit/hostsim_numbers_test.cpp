// Numbers in and out of the runner: a scenario's UV is read as a float from its digits (not
// rounded twice through a double), and results print in the shortest text that reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hostsim/json.h"
#include "runner/input.h"

namespace {

TEST(RunnerInput, FloatsAreReadFromTheirDigits) {
    // Just above the midpoint between 1 and the next float: through a double it becomes the
    // midpoint exactly, which rounds to even (1); read directly it rounds up.
    hostsim::Json doc = orbhost::ParseInput(R"({"uv": [1.00000005960464477539062501, 0.1]})");
    EXPECT_EQ(orbhost::FloatOf(doc["uv"][0]), std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(orbhost::FloatOf(doc["uv"][1]), 0.1f);
    EXPECT_EQ(orbhost::DoubleOf(doc["uv"][1]), 0.1);
    EXPECT_EQ(orbhost::Plain(doc)["uv"][1], hostsim::Json(0.1));
}

TEST(RunnerInput, SyntaxErrorsNameLineAndColumn) {
    try {
        orbhost::ParseInput("{\n  \"a\": [1,\n  ]\n}");
        FAIL() << "no error";
    } catch (const orbhost::InputError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("line 3, column 3: invalid JSON", 0), 0u) << e.what();
    }
    EXPECT_THROW(orbhost::ParseInput(R"({"a": 1, "a": 2})"), orbhost::InputError);
}

TEST(HostsimJson, ShortestTextOfFloatsAndDoubles) {
    struct Case {
        hostsim::Json value;
        const char *text;
    } cases[] = {
        {hostsim::FloatJson(0.1f), "0.1"},
        {hostsim::FloatJson(5.0f), "5"},
        {hostsim::FloatJson(-0.0f), "-0.0"},
        {hostsim::FloatJson(std::numeric_limits<float>::denorm_min()), "1e-45"},
        {hostsim::FloatJson(3.4028235e38f), "3.4028235e+38"},
        {hostsim::FloatJson(NAN), "\"nan\""},
        {hostsim::FloatJson(-INFINITY), "\"-inf\""},
        {hostsim::DoubleJson(0.1f), "0.10000000149011612"},
        {hostsim::DoubleJson(INFINITY), "\"inf\""},
    };
    for (const Case &c : cases) EXPECT_EQ(c.value.dump(), c.text);
}

} // namespace
