#include "input.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace orbhost {

namespace {

// Marks a string value that holds the text of a JSON number with a fraction or an exponent.
const std::string kNumberMark = "\x01#num#";

bool IsMarked(const Json &value) {
    return value.is_string() && value.get_ref<const std::string &>().compare(0, kNumberMark.size(), kNumberMark) == 0;
}

const char *MarkedText(const Json &value) { return value.get_ref<const std::string &>().c_str() + kNumberMark.size(); }

class Reader : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    explicit Reader(Json &root) : json_sax_dom_parser(root, true) {}

    bool number_float(double, const std::string &text) {
        std::string marked = kNumberMark + text;
        return string(marked);
    }
    bool start_object(std::size_t n) {
        if (!Deeper()) return false;
        keys_.emplace_back();
        return json_sax_dom_parser::start_object(n);
    }
    bool start_array(std::size_t n) { return Deeper() && json_sax_dom_parser::start_array(n); }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser::end_array();
    }
    bool key(std::string &k) {
        if (!keys_.back().insert(k).second) duplicate_ = k;
        return duplicate_.empty() && json_sax_dom_parser::key(k);
    }
    bool end_object() {
        --depth_;
        keys_.pop_back();
        return json_sax_dom_parser::end_object();
    }
    // Every error of the parse passes here, also a number too large for a double, which the
    // parser reports as out_of_range rather than as a parse error: keep where it was.
    template <class Exception> bool parse_error(std::size_t position, const std::string &token, const Exception &e) {
        errorByte_ = position;
        return json_sax_dom_parser::parse_error(position, token, e);
    }
    const std::string &duplicate() const { return duplicate_; }
    bool tooDeep() const { return tooDeep_; }
    size_t errorByte() const { return errorByte_; }

private:
    // Stops the parse at the first array or object beyond the limit.
    bool Deeper() {
        tooDeep_ = ++depth_ > kMaxNesting;
        return !tooDeep_;
    }

    size_t depth_ = 0;
    bool tooDeep_ = false;
    std::vector<std::set<std::string>> keys_;
    std::string duplicate_;
    size_t errorByte_ = 0;
};

std::string Place(const std::string &text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the nesting first goes beyond the limit: the byte of that '[' or '{'. Only asked once
// the parser stopped there, so the text before it is valid JSON and its strings are where this
// scan finds them.
size_t TooDeepAt(const std::string &text) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

} // namespace

Json ParseInput(const std::string &text) {
    Json root;
    Reader reader(root);
    try {
        bool ok = Json::sax_parse(text, &reader);
        if (reader.tooDeep())
            throw InputError(Place(text, TooDeepAt(text) + 1) + ": expected at most " + std::to_string(kMaxNesting) +
                             " levels of nested arrays and objects");
        if (!reader.duplicate().empty()) throw InputError("duplicate key \"" + reader.duplicate() + "\"");
        if (!ok) throw InputError("invalid JSON");
    } catch (const nlohmann::json::parse_error &e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
        std::string what = e.what();
        size_t colon = what.find(": ");
        std::string detail = colon == std::string::npos ? what : what.substr(colon + 2);
        throw InputError(Place(text, e.byte) + ": invalid JSON: " + detail);
    } catch (const nlohmann::json::out_of_range &e) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
        std::string what = e.what();
        size_t tag = what.find("] ");
        std::string detail = tag == std::string::npos ? what : what.substr(tag + 2);
        throw InputError(Place(text, reader.errorByte()) + ": invalid JSON: " + detail);
    }
    return root;
}

bool IsNumber(const Json &value) { return value.is_number() || IsMarked(value); }

bool IsIntegerNumber(const Json &value) { return value.is_number_integer(); }

double DoubleOf(const Json &value) {
    if (IsMarked(value)) return std::strtod(MarkedText(value), nullptr);
    if (value.is_number()) return value.get<double>();
    const std::string &s = value.get_ref<const std::string &>();
    if (s == "nan") return NAN;
    return s == "inf" ? INFINITY : -INFINITY;
}

float FloatOf(const Json &value) {
    if (IsMarked(value)) return std::strtof(MarkedText(value), nullptr);
    if (value.is_number_unsigned()) return static_cast<float>(value.get<uint64_t>());
    if (value.is_number_integer()) return static_cast<float>(value.get<int64_t>());
    return static_cast<float>(DoubleOf(value));
}

Json Plain(const Json &value) {
    if (IsMarked(value)) return hostsim::DoubleJson(DoubleOf(value));
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &v : value) out.push_back(Plain(v));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto &[k, v] : value.items()) out[k] = Plain(v);
        return out;
    }
    return value;
}

} // namespace orbhost
