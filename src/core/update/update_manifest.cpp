#include "core/update/update_manifest.h"

#include "core/update/semantic_version.h"
#include "core/util/json_input.h"

#include <nlohmann/json.hpp>

#include <set>

namespace vrel {

namespace {

// Parses every byte, also after a NUL byte, without exceptions, and refuses a repeated member of
// the manifest object, where nlohmann would let the last one win. Only the top level is tracked:
// every allowed member is a string, so anything nested is refused anyway.
Result<nlohmann::json> parse_object(std::string_view text) {
    bool duplicate = false;
    std::set<std::string> top_keys;
    auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1 &&
            !top_keys.insert(parsed.get<std::string>()).second)
            duplicate = true;
        return true;
    };
    std::string storage;
    auto input = whole_json_input(text, storage);
    auto document = nlohmann::json::parse(input.begin(), input.end(), callback, false);
    if (document.is_discarded())
        return fail("manifest is not JSON");
    if (duplicate)
        return fail("manifest repeats a member");
    if (!document.is_object())
        return fail("manifest is not an object");
    return document;
}

Result<std::string> string_member(nlohmann::json const& object, char const* key) {
    auto found = object.find(key);
    if (found == object.end())
        return fail(std::string("manifest without ") + key);
    if (!found->is_string())
        return fail(std::string("manifest member ") + key + " is not a string");
    return found->get<std::string>();
}

// An https URL with a host: "https://", then at least one character before any "/", "?" or "#".
// The transport parses it again and refuses what its parser refuses.
bool is_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (!url.starts_with(scheme))
        return false;
    auto rest = url.substr(scheme.size());
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty())
        return false;
    for (unsigned char c : url)
        if (c <= ' ' || c >= 0x7f)
            return false;
    return true;
}

} // namespace

Result<UpdateManifest> read_update_manifest(std::string_view json_text) {
    auto document = TRY(parse_object(json_text));
    for (auto const& [key, value] : document.items())
        if (key != "version" && key != "url" && key != "signature" && key != "notes")
            return fail("manifest has an unknown member " + key);
    auto version_text = TRY(string_member(document, "version"));
    auto url = TRY(string_member(document, "url"));
    auto signature = TRY(string_member(document, "signature"));
    std::optional<std::string> notes;
    if (document.contains("notes"))
        notes = TRY(string_member(document, "notes"));
    auto version = TRY(read_semantic_version(version_text));
    if (!is_https_url(url))
        return fail("package URL is not https");
    if (signature.empty())
        return fail("manifest without signature");
    UpdateManifest manifest;
    manifest.version_text = std::move(version_text);
    manifest.version = version;
    manifest.url = std::move(url);
    manifest.signature_base64 = std::move(signature);
    manifest.notes = std::move(notes);
    return manifest;
}

bool offers_update(UpdateManifest const& manifest, SemanticVersion const& running) {
    return compare_versions(manifest.version, running) > 0;
}

} // namespace vrel
