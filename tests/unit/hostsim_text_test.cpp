// Texts in the result document: whatever bytes a name holds (a map name read from an LWO2
// file may be Latin-1), the document prints as valid UTF-8 and the original bytes can be told
// back from what it printed.
#include <gtest/gtest.h>

#include <string>

#include "hostsim/json.h"

namespace {

using hostsim::Json;

const std::string kMark = "\xEF\xBF\xBD"; // U+FFFD

// The bytes a printed text stands for: every U+FFFD and the two hex digits after it are one byte.
std::string Original(const std::string &printed) {
    std::string out;
    for (size_t i = 0; i < printed.size();) {
        if (printed.compare(i, kMark.size(), kMark) == 0) {
            out += static_cast<char>(std::stoi(printed.substr(i + kMark.size(), 2), nullptr, 16));
            i += kMark.size() + 2;
        } else {
            out += printed[i++];
        }
    }
    return out;
}

TEST(HostsimText, BytesThatAreNotUtf8PrintAsTheirHexDigits) {
    struct Case {
        std::string text, printed;
    } cases[] = {
        {"Texture", "Texture"},
        {"Textur\xC3\xA4 \xF0\x9F\x98\x80", "Textur\xC3\xA4 \xF0\x9F\x98\x80"}, // valid: unchanged
        {"Textur\xE4", "Textur" + kMark + "E4"},                                // Latin-1
        {"a\xFF"
         "b",
         "a" + kMark + "FFb"},
        {"end\xC3", "end" + kMark + "C3"},                                               // cut short
        {"\xC0\x80", kMark + "C0" + kMark + "80"},                                       // overlong
        {"\xED\xA0\x80", kMark + "ED" + kMark + "A0" + kMark + "80"},                    // a surrogate
        {"\xF4\x90\x80\x80", kMark + "F4" + kMark + "90" + kMark + "80" + kMark + "80"}, // > U+10FFFF
        {"\xE2\x82"
         "x",
         kMark + "E2" + kMark + "82x"}, // a lead without its tail
        // A U+FFFD of the text itself is escaped too, so that every mark stands for one byte.
        {"?" + kMark, "?" + kMark + "EF" + kMark + "BF" + kMark + "BD"},
    };
    for (const Case &c : cases) {
        const std::string printed = hostsim::PrintableText(c.text);
        EXPECT_EQ(printed, c.printed) << c.text;
        EXPECT_EQ(Original(printed), c.text) << c.text;
        EXPECT_NO_THROW(Json(printed).dump()) << c.text; // valid UTF-8
    }
}

TEST(HostsimText, DocumentsWithSuchTextsPrintWithoutThrowing) {
    Json doc = Json::object();
    doc["maps"]["Textur\xE4"] = {{"points", {Json::array({0.5, 1})}}};
    doc["trace"] = {{{"call", "pointVSet"}, {"map", "Textur\xE4"}}};
    ASSERT_THROW(doc.dump(), nlohmann::json::type_error);

    const std::string name = "\"Textur" + kMark + "E4\"";
    EXPECT_EQ(hostsim::Dump(doc), "{\"maps\":{" + name +
                                      ":{\"points\":[[0.5,1]]}},\"trace\":[{\"call\":\"pointVSet\","
                                      "\"map\":" +
                                      name + "}]}");
    EXPECT_EQ(Json::parse(hostsim::Pretty(doc)), Json::parse(hostsim::Dump(doc)));

    // A document of valid texts prints as dump() prints it.
    Json plain = {{"a", {1, "x\"y", nullptr, 0.25}}, {"b", Json::object()}, {"c", Json::array()}};
    EXPECT_EQ(hostsim::Dump(plain), plain.dump());
}

} // namespace
