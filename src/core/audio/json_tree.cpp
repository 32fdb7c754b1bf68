#include "core/audio/json_tree.h"

#include "core/util/json_input.h"
#include "core/util/json_wording.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace vrel::audio {

namespace {

std::string position_text(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The reason of a reader exception, without its "[json.exception...] parse error at ...:" head.
std::string reason_of(std::string const& what) {
    auto head = what.find("parse error");
    if (head == std::string::npos)
        return what;
    auto colon = what.find(": ", head);
    std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
    // The echoed input ("last read: '…'") may stop inside a UTF-8 sequence and would carry
    // the caller's bytes into an answer; the position says enough.
    constexpr std::string_view ECHO = "; last read: '";
    if (auto echo = reason.find(ECHO); echo != std::string::npos) {
        auto close = reason.find("'; ", echo + ECHO.size());
        reason.erase(echo, close == std::string::npos ? std::string::npos : close + 1 - echo);
    }
    return reason;
}

constexpr std::string_view WHITE_SPACE = " \t\r\n";

std::size_t digits_end(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    return at;
}

// One past the closing quote of the string that opens at `at`.
std::size_t string_end(std::string_view text, std::size_t at) {
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return text.size();
}

// One past the literal or number that starts at `at`: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
std::size_t scalar_end(std::string_view text, std::size_t at) {
    if (text[at] == 't' || text[at] == 'n')
        return at + 4;
    if (text[at] == 'f')
        return at + 5;
    if (text[at] == '-')
        ++at;
    at = at < text.size() && text[at] == '0' ? at + 1 : digits_end(text, at);
    if (at < text.size() && text[at] == '.')
        at = digits_end(text, at + 1);
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        at = digits_end(text, at);
    }
    return at;
}

// One past the value that `text` starts with, after white space. Only for a text whose reader got
// through a whole value: the value is well formed, so brackets and quotes are enough to follow it.
std::size_t value_end(std::string_view text) {
    std::size_t at = std::min(text.find_first_not_of(WHITE_SPACE), text.size());
    std::size_t depth = 0;
    while (at < text.size()) {
        char const c = text[at];
        if (c == '"') {
            at = string_end(text, at);
        } else if (c == '{' || c == '[') {
            ++depth;
            ++at;
        } else if (c == '}' || c == ']') {
            --depth;
            ++at;
        } else if (depth == 0) {
            return scalar_end(text, at);
        } else {
            ++at;
            continue;
        }
        if (depth == 0)
            return at;
    }
    return text.size();
}

// "trailing characters" where reading stops: at the first character after the value that is not
// white space.
std::string trailing_characters(std::string_view text) {
    auto const after = std::min(text.find_first_not_of(WHITE_SPACE, value_end(text)), text.size());
    return "trailing characters" + position_text(text, after + 1);
}

// Builds the tree from the reader's events; refuses nesting beyond the limit.
class TreeBuilder {
public:
    using json = nlohmann::json;

    explicit TreeBuilder(std::string_view text) : m_text(text) {}

    bool null() { return place(JsonNode{}); }
    bool boolean(bool value) {
        JsonNode node{.kind = JsonNode::Kind::Boolean};
        node.boolean = value;
        return place(std::move(node));
    }
    bool number_integer(json::number_integer_t value) {
        if (value >= 0) {
            JsonNode node{.kind = JsonNode::Kind::Unsigned};
            node.unsigned_integer = static_cast<std::uint64_t>(value);
            return place(std::move(node));
        }
        JsonNode node{.kind = JsonNode::Kind::Integer};
        node.integer = value;
        return place(std::move(node));
    }
    bool number_unsigned(json::number_unsigned_t value) {
        JsonNode node{.kind = JsonNode::Kind::Unsigned};
        node.unsigned_integer = value;
        return place(std::move(node));
    }
    bool number_float(json::number_float_t, json::string_t const& written) {
        JsonNode node{.kind = JsonNode::Kind::Float};
        node.text = written;
        return place(std::move(node));
    }
    bool string(json::string_t& value) {
        JsonNode node{.kind = JsonNode::Kind::String};
        node.text = std::move(value);
        return place(std::move(node));
    }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(JsonNode::Kind::Object); }
    bool key(json::string_t& name) {
        m_stack.back()->members.emplace_back(std::move(name), JsonNode{});
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(JsonNode::Kind::Array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, std::string const&, nlohmann::detail::exception const& error) {
        // The reader counts the byte it stopped at from 1.
        m_error = reason_of(error.what()) + position_text(m_text, position == 0 ? 0 : position - 1);
        return false;
    }

    JsonNode take_root() { return std::move(m_root); }
    std::string const& error() const { return m_error; }
    // The reader had got through a whole value: what it refused came after it.
    bool value_complete() const { return m_complete; }

private:
    JsonNode* slot() {
        if (m_stack.empty())
            return &m_root;
        JsonNode* container = m_stack.back();
        if (container->kind == JsonNode::Kind::Array) {
            container->items.emplace_back();
            return &container->items.back();
        }
        return &container->members.back().second;
    }
    bool place(JsonNode node) {
        *slot() = std::move(node);
        m_complete = m_stack.empty();
        return true;
    }
    bool open(JsonNode::Kind kind) {
        if (m_stack.size() >= JSON_NESTING_LIMIT) {
            // The reader reports no position here; the end of the text is where reading stops.
            m_error = "recursion limit exceeded" + end_position(m_text);
            return false;
        }
        JsonNode* node = slot();
        node->kind = kind;
        m_stack.push_back(node);
        return true;
    }
    bool close() {
        m_stack.pop_back();
        m_complete = m_stack.empty();
        return true;
    }

    std::string_view m_text;
    JsonNode m_root;
    std::vector<JsonNode*> m_stack;
    std::string m_error;
    bool m_complete = false;
};

} // namespace

Result<JsonNode> parse_json_tree(std::string_view text, TextAfterValue after) {
    // The reader would skip a byte-order mark silently; the lines and files read here never
    // carry one, so it is refused like any other stray character.
    if (text.starts_with("\xEF\xBB\xBF"))
        return fail("syntax error while parsing value - byte-order mark before the value at line 1 column 1");
    TreeBuilder builder(text);
    std::string storage;
    auto input = whole_json_input(text, storage);
    bool parsed = nlohmann::json::sax_parse(input.begin(), input.end(), &builder,
                                            nlohmann::json::input_format_t::json, true);
    if (!parsed) {
        if (after == TextAfterValue::TrailingCharacters && builder.value_complete())
            return fail(trailing_characters(input));
        return fail(builder.error());
    }
    return builder.take_root();
}

std::string end_position(std::string_view text) {
    auto end = text.find_last_not_of(" \t\r\n");
    return position_text(text, end == std::string_view::npos ? 0 : end + 1);
}

std::string describe_found(JsonNode const& node) {
    switch (node.kind) {
    case JsonNode::Kind::Null: return FOUND_NULL;
    case JsonNode::Kind::Boolean: return found_boolean(node.boolean);
    case JsonNode::Kind::Integer: return found_integer(std::to_string(node.integer));
    case JsonNode::Kind::Unsigned: return found_integer(std::to_string(node.unsigned_integer));
    case JsonNode::Kind::Float: return found_float(node.text);
    case JsonNode::Kind::String: return found_string(node.text);
    case JsonNode::Kind::Array: return FOUND_SEQUENCE;
    case JsonNode::Kind::Object: return FOUND_MAP;
    }
    return "value";
}

std::string invalid_type(JsonNode const& found, std::string_view expected) {
    return vrel::invalid_type(describe_found(found), expected);
}

Result<std::uint64_t> read_unsigned(JsonNode const& node, std::uint64_t max, std::string_view expected) {
    if (node.kind == JsonNode::Kind::Unsigned) {
        if (node.unsigned_integer > max)
            return fail(invalid_value(describe_found(node), expected));
        return node.unsigned_integer;
    }
    if (node.kind == JsonNode::Kind::Integer)
        return fail(invalid_value(describe_found(node), expected));
    return fail(invalid_type(node, expected));
}

} // namespace vrel::audio
