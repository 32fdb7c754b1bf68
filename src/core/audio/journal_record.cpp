/*
 * Turns a JournalRecord into its compact JSON text and back. serialize_record builds an ordered
 * document so the members come out in the fixed order. deserialize_record parses the text into a
 * JsonNode tree, which keeps member order and repeated members. read_record, read_owner and
 * read_originals then check the shape through read_struct, which accepts either the object form or
 * the array form. Shape errors get the end position of the text added, because the tree keeps no
 * position for its nodes.
 */
#include "core/audio/journal_record.h"

#include "core/audio/json_tree.h"
#include "core/audio/session_identity.h"
#include "core/util/json_string.h"

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

namespace vrel::audio {

namespace {

using Kind = JsonNode::Kind;

// Reads a struct given as an object (members by name, any order) or an array (by position).
// `read_field(index, node)` reads one member; names are the members in their order.
template <std::size_t N, typename ReadField>
Result<void> read_struct(JsonNode const& node, std::string_view shape, std::array<std::string_view, N> const& names,
                         ReadField&& read_field) {
    // Array form: elements are read by position. More than N elements fails at the first extra
    // one, before that element is read. Fewer fails only after the present elements are read, so a
    // bad element is reported before a short length; with N=3 and 2 items, both are read and then
    // invalid_length(2, …) is returned.
    if (node.kind == Kind::Array) {
        for (std::size_t i = 0; i < node.items.size(); ++i) {
            if (i >= N)
                return fail("trailing elements in " + std::string(shape) + " with " + std::to_string(N) + " elements");
            TRY(read_field(i, node.items[i]));
        }
        if (node.items.size() < N)
            return fail(invalid_length(node.items.size(),
                                       std::string(shape) + " with " + std::to_string(N) + " elements"));
        return {};
    }
    if (node.kind != Kind::Object)
        return fail(invalid_type(node, shape));
    std::array<bool, N> seen{};
    for (auto const& [name, value] : node.members) {
        // N means that no name matched; a match overwrites it with that name's position.
        std::size_t index = N;
        for (std::size_t i = 0; i < N; ++i)
            if (name == names[i])
                index = i;
        if (index == N) {
            // The message lists every accepted name, e.g. "`version`, `owner`, `originals`" for
            // the record.
            std::string expected;
            for (std::size_t i = 0; i < N; ++i)
                expected += (i == 0 ? "`" : ", `") + std::string(names[i]) + "`";
            return fail("unknown field `" + name + "`, expected one of " + expected);
        }
        if (seen[index])
            return fail(duplicate_field(name));
        seen[index] = true;
        TRY(read_field(index, value));
    }
    // This runs only after every present member was read, so an error inside a present member is
    // reported ahead of a missing one.
    for (std::size_t i = 0; i < N; ++i)
        if (!seen[i])
            return fail(missing_field(names[i]));
    return {};
}

Result<JournalOwner> read_owner(JsonNode const& node) {
    JournalOwner owner;
    static constexpr std::array<std::string_view, 3> NAMES = {"helper_pid", "helper_started", "parent_pid"};
    TRY(read_struct(node, "struct Owner", NAMES, [&](std::size_t index, JsonNode const& value) -> Result<void> {
        switch (index) {
        // read_unsigned has already bounded the value to UINT32_MAX, so the cast keeps every bit.
        case 0: owner.helper_pid = static_cast<std::uint32_t>(TRY(read_unsigned(value, UINT32_MAX, "u32"))); break;
        case 1: owner.helper_started = TRY(read_unsigned(value, UINT64_MAX, "u64")); break;
        default: owner.parent_pid = static_cast<std::uint32_t>(TRY(read_unsigned(value, UINT32_MAX, "u32"))); break;
        }
        return {};
    }));
    return owner;
}

Result<std::map<std::string, bool>> read_originals(JsonNode const& node) {
    // The originals must be an object in both record forms; an array here is refused as an invalid
    // type.
    if (node.kind != Kind::Object)
        return fail(invalid_type(node, "a map"));
    std::map<std::string, bool> originals;
    for (auto const& [identity, value] : node.members) {
        if (value.kind != Kind::Boolean)
            return fail(invalid_type(value, "a boolean"));
        originals[identity] = value.boolean; // a repeated identity keeps its last value
    }
    return originals;
}

Result<JournalRecord> read_record(JsonNode const& root) {
    JournalRecord record;
    static constexpr std::array<std::string_view, 3> NAMES = {"version", "owner", "originals"};
    TRY(read_struct(root, "struct Record", NAMES, [&](std::size_t index, JsonNode const& value) -> Result<void> {
        switch (index) {
        // Only the u8 range is checked here; comparing against JOURNAL_VERSION is done by the
        // recovery scans.
        case 0: record.version = static_cast<std::uint8_t>(TRY(read_unsigned(value, UINT8_MAX, "u8"))); break;
        case 1: record.owner = TRY(read_owner(value)); break;
        default: record.originals = TRY(read_originals(value)); break;
        }
        return {};
    }));
    return record;
}

} // namespace

std::string serialize_record(JournalRecord const& record) {
    // ordered_json keeps insertion order, so the output follows the order written here rather than
    // sorting the members.
    nlohmann::ordered_json originals = nlohmann::ordered_json::object();
    for (auto const& [identity, muted] : record.originals) // a std::map: identities in byte order
        originals[identity] = muted;
    nlohmann::ordered_json const document = {
        {"version", record.version},
        {"owner",
         {{"helper_pid", record.owner.helper_pid},
          {"helper_started", record.owner.helper_started},
          {"parent_pid", record.owner.parent_pid}}},
        {"originals", std::move(originals)},
    };
    return compact_json(document);
}

Result<JournalRecord> deserialize_record(std::string_view content) {
    // With TrailingCharacters, text after a complete value is reported as "trailing characters" at
    // that character rather than as a syntax error.
    auto root = TRY(parse_json_tree(content, TextAfterValue::TrailingCharacters));
    auto record = read_record(root);
    if (!record)
        return fail(record.error().text + end_position(content));
    return record;
}

std::string journal_parse_error(std::string const& reader_text) { return "Diário de áudio inválido: " + reader_text; }

std::string journal_file_name(JournalOwner const& owner) {
    // E.g. pid 412 started at tick 9000 gives "active-412-9000.json"; two runs that share a pid
    // but started at different ticks get different names.
    return "active-" + std::to_string(owner.helper_pid) + "-" + std::to_string(owner.helper_started) + ".json";
}

bool is_journal_name(std::string_view name) { return name.starts_with("active-") && name.ends_with(".json"); }

} // namespace vrel::audio
