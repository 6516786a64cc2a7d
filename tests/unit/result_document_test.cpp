// The result document's parts that no single run shows whole: a file's record crossing from a
// child to the parent, the codes of the module's messages, and the one table of codes that the
// schema and the docs must both hold.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "hostsim/json.h"
#include "runner/batch_result.h"
#include "runner/codes.h"

namespace {

using hostsim::Json;

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// As the child prints its record and the parent reads it back.
std::optional<orbhost::FileRecord> Crossed(const orbhost::FileRecord &record) {
    return orbhost::FromJson(orbhost::BytesOfPrintable(Json::parse(hostsim::Pretty(orbhost::ToJson(record)))));
}

TEST(ResultDocument, RecordsCrossFromChildToParentWhole) {
    orbhost::FileRecord full;
    full.input = "in/x\xE4.lwo";
    full.status = 2;
    full.map = "Textur\xE4";
    full.messages = {{"info", "0.40000002", "Copied", "measured"}, {"warning", std::nullopt, "\xFF", "module-other"}};
    full.results = {{"clipboard", "12.5, 40", {12.5, 40}}, {"clipboard", "nan", {std::nullopt}}};
    full.hits = {{"apply", {0.551, 0.5}, 10, {0.55, 0.5}, 0, 2},
                 {"centre-at", {-1e-30, 2}, 3, {0.1, 0.30000001}, 1, 0}};
    full.notes = {"--apply 0.551,0.5 hit handle 10", "caf\xC3\xA9"};
    full.error = "--mark 0.1,0.52: no handle within the pick radius 0.01";
    full.code = orbhost::code::kClickOutOfReach;
    full.changes = {{"Textur\xE4", 3, 1}};
    full.mesh = "out/x\xE4.lwo";
    full.svg = "out/x.PNG";
    orbhost::FileRecord empty;
    empty.input = "a.obj";
    for (const orbhost::FileRecord &record : {full, empty}) {
        const std::optional<orbhost::FileRecord> back = Crossed(record);
        ASSERT_TRUE(back) << orbhost::ToJson(record).dump();
        EXPECT_EQ(orbhost::ToJson(*back), orbhost::ToJson(record));
        EXPECT_EQ(back->map, record.map);
        EXPECT_EQ(back->code, record.code);
        EXPECT_EQ(back->svg, record.svg);
        ASSERT_EQ(back->hits.size(), record.hits.size());
        for (size_t i = 0; i < record.hits.size(); ++i) EXPECT_EQ(back->hits[i].uv[1], record.hits[i].uv[1]);
    }
    EXPECT_EQ(orbhost::ToJson(full)["written"][1]["kind"], "png");
    // An entry that lacks a key, or holds one of another type, is no record.
    for (const char *key : {"hits", "code", "messages"}) {
        Json entry = orbhost::ToJson(full);
        entry.erase(key);
        if (std::string(key) == "code") entry["code"] = 7;
        EXPECT_EQ(orbhost::FromJson(entry).has_value(), std::string(key) == "code") << key;
    }
}

TEST(ResultDocument, MessagesHaveTheirCodeByServerAndText) {
    const struct {
        const char *server, *kind, *first, *second, *code;
    } cases[] = {
        {"UV_GetLength", "info", "0.40000002", "Copied", "measured"},
        {"UV_GetAngle", "info", "nan", "ClipBoardErr", "measured-not-copied"},
        {"UV_RotY", "info", "26.5651", nullptr, "angle"},
        {"UV_SetAlign", "info", "Copied", "0.5, 0.25", "values-copied"},
        {"UV_SetAlign", "warning", "no Mapped UV", "Last Pnt", "no-mapped-uv"},
        {"UV_XSymmetrize", "warning", "no Mapped UV", nullptr, "no-mapped-uv"},
        {"RoundUVValue", "warning", "no Select UV", nullptr, "no-texture-map"},
        {"UV_Sym_Pol", "error", "memErr", nullptr, "out-of-memory"},
        {"UV_GetLength", "error", "err", nullptr, "module-failed"},
        // Another server, kind or text than the table's is no message of ours.
        {"UV_GetLength", "error", "memErr", nullptr, "module-other"},
        {"UV_RotX", "warning", "26.5651", nullptr, "module-other"},
        {"UV_GetLength", "info", nullptr, "Copied", "module-other"},
        {"Bad_Abort", "info", "hello", nullptr, "module-other"},
    };
    for (const auto &c : cases) {
        auto text = [](const char *t) { return t ? std::optional<std::string>(t) : std::nullopt; };
        EXPECT_EQ(orbhost::MessageCode(c.server, c.kind, text(c.first), text(c.second)), c.code)
            << c.server << " " << c.kind << " " << (c.first ? c.first : "null");
    }
}

// Every code of the tables is in the schema's lists and in the docs' table, and the schema
// lists no other: a code added in one place only fails here.
TEST(ResultDocument, TheSchemaAndTheDocsHoldEveryCode) {
    const Json schema = Json::parse(Slurp(std::string(ORB_SOURCE_DIR) + "/docs/result.schema.json"));
    const std::string docs = Slurp(std::string(ORB_SOURCE_DIR) + "/docs/result-document.md");
    std::set<std::string> refusals, messages = {orbhost::kOtherMessage};
    for (const orbhost::CodeEntry &e : orbhost::RefusalCodes()) refusals.insert(e.code);
    for (const orbhost::MessageEntry &e : orbhost::MessageCodes()) messages.insert(e.code);
    EXPECT_EQ(schema["$defs"]["refusalCode"]["enum"].get<std::set<std::string>>(), refusals);
    EXPECT_EQ(schema["$defs"]["messageCode"]["enum"].get<std::set<std::string>>(), messages);
    for (const std::set<std::string> &codes : {refusals, messages})
        for (const std::string &code : codes)
            EXPECT_NE(docs.find("| `" + code + "` |"), std::string::npos) << code << " is not in the docs' table";
}

TEST(ResultDocument, ValuesAreTheNumbersOfTheirText) {
    const struct {
        const char *text;
        std::vector<std::optional<double>> numbers;
    } cases[] = {
        {"0.40000002", {0.40000002}}, {"-63.4349", {-63.4349}}, {"12.5, 40\n", {12.5, 40}},     {"nan", {std::nullopt}},
        {"1e999", {std::nullopt}},    {"", {std::nullopt}},     {"0.5,x", {0.5, std::nullopt}},
    };
    for (const auto &c : cases) EXPECT_EQ(orbhost::NumbersOf(c.text), c.numbers) << c.text;
}

} // namespace
