/*
 * Checks the three caller guards, ensure_quivra_origin, ensure_local_bar and
 * ensure_workspace_origin. Each guard gets a caller built from a label and the URL that the fake
 * host reports for that label. Table rows set the view's URL, the caller's role and whether the
 * local origin is admitted. Each row then compares the guard's error text with the expected one,
 * where empty means success. Other tests check that a refusal decided by the label reads no URL,
 * and that admit_command and the guards agree on every listed URL.
 */
#include "app_fixture.h"

#include "core/app/caller_checks.h"
#include "core/app/permissions.h"

namespace vrel::test {
namespace {

// How arrange registers the caller's label: as a tab record, as the workspace owner, or not at
// all. Neither is refused even at the web system's URL or at an admitted local page.
enum class Role { TabRecord, WorkspaceOwner, Neither };

// One row of the ensure_quivra_origin table: what names the row in the failure trace, and local is
// the LocalOrigin handed to the guard.
struct GuardCase {
    char const* what;
    char const* label;
    Role role;
    std::optional<std::string> url; // none: the view is gone
    LocalOrigin local;
    std::string expected; // "" for success
};

// Flattens a guard's result into a comparable string, empty on success and the error's text
// otherwise, so one expected field covers both outcomes.
std::string outcome(Result<ViewId> const& result) { return result ? "" : result.error().text; }

// The caller as the shell's channel edge hands it over: none for a label that names no web view.
std::optional<ViewId> caller(std::string_view label) { return view_from_label(label); }

class CallerChecksTest : public AppTest {
protected:
    // Removes the label's view first, so a row whose url is none leaves no view at all. Only then
    // are the URL and the role set.
    void arrange(GuardCase const& c) {
        host.remove_view(c.label);
        if (c.url)
            host.set_view(c.label, *c.url);
        if (c.role == Role::TabRecord)
            add_tab_record(c.label);
        if (c.role == Role::WorkspaceOwner)
            set_owner(c.label);
    }
};

// Short names keep each row on one line. In these rows ensure_quivra_origin answers GONE when the
// view is missing or its URL is empty or unparsable. It answers REFUSED when the caller or its
// origin does not qualify.
constexpr auto NO = LocalOrigin::NotAdmitted;
constexpr auto YES = LocalOrigin::Admitted;
constexpr char REFUSED[] = "Origem não autorizada";
constexpr char GONE[] = "Origem indisponível";

TEST_F(CallerChecksTest, ensure_quivra_origin_admits_tabs_and_the_owner_at_the_web_systems_origin) {
    // An explicit port 443 still matches, but port 8443 or plain http does not. A blob URL counts
    // by its inner origin, and a longer host that only starts with the web system's host fails.
    // The local page passes only with YES. An unreadable URL gives GONE even for a caller with no
    // role, so the URL is read before the role decides.
    auto const cases = std::vector<GuardCase>{
        {"tab record at the web system", "tab-0", Role::TabRecord, QUIVRA_URL, NO, ""},
        {"owner at the web system", "tab-0", Role::WorkspaceOwner, QUIVRA_URL, NO, ""},
        {"neither", "tab-0", Role::Neither, QUIVRA_URL, NO, REFUSED},
        {"the tab bar", "quivra", Role::Neither, LOCAL_URL, YES, REFUSED},
        {"the tab bar at the web system", "quivra", Role::Neither, QUIVRA_URL, NO, REFUSED},
        {"explicit default port", "tab-0", Role::TabRecord, "https://quivra.vrel.com.br:443/x", NO, ""},
        {"other port", "tab-0", Role::TabRecord, "https://quivra.vrel.com.br:8443/x", NO, REFUSED},
        {"plain http", "tab-0", Role::TabRecord, "http://quivra.vrel.com.br/x", NO, REFUSED},
        {"blob of the web system", "tab-0", Role::TabRecord, "blob:https://quivra.vrel.com.br/1b2c-3d", NO, ""},
        {"blob of another site", "tab-0", Role::TabRecord, "blob:https://example.com/1b2c", NO, REFUSED},
        {"another site", "tab-0", Role::TabRecord, "https://example.com/", YES, REFUSED},
        {"longer host", "tab-0", Role::TabRecord, "https://quivra.vrel.com.br.example.com/", NO, REFUSED},
        {"local page, local admitted", "tab-0", Role::TabRecord, "vrel://localhost/recovery.html", YES, ""},
        {"local page, local not admitted", "tab-0", Role::TabRecord, "vrel://localhost/recovery.html", NO, REFUSED},
        {"local page of the owner, admitted", "tab-0", Role::WorkspaceOwner, "vrel://localhost/recovery.html", YES, ""},
        {"view gone", "tab-0", Role::TabRecord, std::nullopt, NO, GONE},
        {"view gone, not a tab either", "tab-9", Role::Neither, std::nullopt, NO, GONE},
        {"no URL", "tab-0", Role::TabRecord, "", YES, GONE},
        {"an unparsable URL", "tab-0", Role::TabRecord, "not a url", YES, GONE},
        {"an unparsable URL, not a tab either", "tab-9", Role::Neither, "http://[::1/", YES, GONE},
        {"a URL holding a NUL", "tab-0", Role::TabRecord, std::string("https://quivra.vrel.com.br\0/", 28), NO, GONE},
        {"plain-HTTP local form", "tab-0", Role::TabRecord, "http://vrel.localhost/recovery.html", YES, REFUSED},
        {"HTTPS local form on a port", "tab-0", Role::TabRecord, "https://vrel.localhost:8443/", YES, REFUSED},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh app for each row keeps tab records and the owner set by earlier rows from
        // carrying over.
        renew_app();
        arrange(c);
        EXPECT_EQ(outcome(ensure_quivra_origin(*app, caller(c.label), c.local)), c.expected);
    }
}

TEST_F(CallerChecksTest, the_tab_passes_again_as_owner_after_the_web_system_replaced_the_records) {
    host.set_view("tab-0", QUIVRA_URL);
    add_tab_record("tab-0");
    set_owner("tab-0");
    // Whatever replace_tabs does to tab-0's record, the owner role set above must keep the guard
    // admitting tab-0 afterwards.
    ASSERT_TRUE(replace_tabs(*app, {FrontTab{"workspace-a", "A", false}}, "workspace-a", true));
    EXPECT_EQ(outcome(ensure_quivra_origin(*app, caller("tab-0"), NO)), "");
}

TEST_F(CallerChecksTest, ensure_local_bar_admits_only_the_tab_bar_at_the_local_origin) {
    struct Case {
        char const* label;
        std::optional<std::string> url;
        std::string expected;
    };
    // Only the label quivra at the local origin as LOCAL_URL writes it passes. The http and https
    // local forms, another host of that scheme, plain localhost and the web system's URL are
    // refused. A missing or unparsable URL gives GONE. The label match is case-sensitive.
    auto const cases = std::vector<Case>{
        {"quivra", "vrel://localhost/index.html", ""},
        {"quivra", "http://vrel.localhost/index.html", "Ação exclusiva da barra local"},
        {"quivra", "https://vrel.localhost:8080/", "Ação exclusiva da barra local"},
        {"quivra", "vrel://evil/index.html", "Ação exclusiva da barra local"},
        {"quivra", "http://localhost/", "Ação exclusiva da barra local"},
        {"quivra", QUIVRA_URL, "Ação exclusiva da barra local"},
        {"quivra", std::nullopt, GONE},
        {"quivra", "not a url", GONE},
        {"tab-0", "vrel://localhost/recovery.html", "Ação exclusiva da barra local"},
        {"Quivra", "vrel://localhost/index.html", "Ação exclusiva da barra local"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.url.value_or("<gone>"));
        // The app is shared by all rows, so the label's previous view is removed before this row's
        // URL, if any, is set.
        host.remove_view(c.label);
        if (c.url)
            host.set_view(c.label, *c.url);
        EXPECT_EQ(outcome(ensure_local_bar(*app, caller(c.label))), c.expected);
    }
}

TEST_F(CallerChecksTest, ensure_local_bar_does_not_read_the_url_of_another_label) {
    host.set_view("tab-0", LOCAL_URL);
    // Snapshot of the host's URL-read counter. tab-0 is refused by its label alone, so the counter
    // must not move.
    auto reads = host.url_reads();
    EXPECT_EQ(outcome(ensure_local_bar(*app, caller("tab-0"))), "Ação exclusiva da barra local");
    EXPECT_EQ(host.url_reads(), reads);
}

TEST_F(CallerChecksTest, ensure_workspace_origin_admits_only_tab_0_at_the_web_systems_origin) {
    struct Case {
        char const* label;
        std::optional<std::string> url;
        std::string expected;
    };
    constexpr char WORKSPACE_REFUSED[] = "Origem da área de trabalho não autorizada";
    // Only tab-0 at the web system's URL passes. tab-1 with an unparsable URL gets the workspace
    // refusal rather than GONE, which shows the label is checked before any URL is read.
    auto const cases = std::vector<Case>{
        {"tab-0", QUIVRA_URL, ""},
        {"tab-0", "vrel://localhost/recovery.html", WORKSPACE_REFUSED},
        {"quivra", LOCAL_URL, WORKSPACE_REFUSED},
        {"tab-1", QUIVRA_URL, WORKSPACE_REFUSED},
        {"tab-0", std::nullopt, GONE},
        {"tab-0", "not a url", GONE},
        {"tab-1", "not a url", WORKSPACE_REFUSED},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.url.value_or("<gone>"));
        host.remove_view(c.label);
        if (c.url)
            host.set_view(c.label, *c.url);
        EXPECT_EQ(outcome(ensure_workspace_origin(*app, caller(c.label))), c.expected);
    }
}

TEST_F(CallerChecksTest, the_tab_bar_gets_origem_nao_autorizada_from_every_guarded_command) {
    for (auto name : {"desktop_ready", "read_session", "write_session", "clear_session", "tab_title",
                      "tab_open_link", "tab_shortcut", "open_quivra", "diagnostic_status", "diagnostic_exit",
                      "desktop_audio_capabilities", "desktop_audio_acknowledge_recovery"}) {
        SCOPED_TRACE(name);
        // One object carries every key these commands read, so each argument decodes and the
        // refusal comes from the caller check.
        nlohmann::json args = {{"value", "v"}, {"title", "t"}, {"url", "u"}, {"action", "a"}};
        EXPECT_EQ(rejection(name, args, "quivra"), REFUSED);
    }
}

// Where a page is, the permission table on the main thread and the caller checks on the command's
// pool decide by one rule: a page one admits as local or as the web system's, the other does too.
TEST_F(CallerChecksTest, the_permission_table_and_the_caller_checks_place_every_page_alike) {
    // URLs at the edges of the origin rules: port, user info, letter case, a trailing dot, other
    // local forms, a backslash before @, and schemes without a host.
    std::string const urls[] = {
        LOCAL_URL,
        "vrel://localhost/recovery.html",
        "vrel://localhost:8080/index.html",
        "vrel://user@localhost/index.html",
        "VREL://LOCALHOST/index.html",
        "vrel://localhost./index.html",
        "vrel://other/index.html",
        "http://vrel.localhost/index.html",
        "https://vrel.localhost/index.html",
        QUIVRA_URL,
        "https://quivra.vrel.com.br:443/x",
        "https://QUIVRA.vrel.com.br/x",
        "blob:https://quivra.vrel.com.br/1b2c-3d",
        "http://quivra.vrel.com.br/x",
        "https://quivra.vrel.com.br:8443/x",
        "https://quivra.vrel.com.br.example.com/",
        "https://evil.example\\@quivra.vrel.com.br/",
        "https://example.com/",
        "about:blank",
        "data:text/html,x",
    };
    // tab-0 needs a tab record so that ensure_quivra_origin is decided by the URL alone.
    add_tab_record("tab-0");
    for (auto const& url : urls) {
        SCOPED_TRACE(url);
        // Both labels get the same URL, so each pair below compares the two deciders on identical
        // input.
        host.set_view("tab-0", url);
        host.set_view("quivra", url);
        // open_quivra pairs with the guard at Admitted and read_session with NotAdmitted. Each
        // command's table entry must match the guard's answer.
        EXPECT_EQ(admit_command(app->urls(), "open_quivra", "tab-0", url).has_value(),
                  ensure_quivra_origin(*app, caller("tab-0"), LocalOrigin::Admitted).has_value());
        EXPECT_EQ(admit_command(app->urls(), "read_session", "tab-0", url).has_value(),
                  ensure_quivra_origin(*app, caller("tab-0"), LocalOrigin::NotAdmitted).has_value());
        EXPECT_EQ(admit_command(app->urls(), "tabs_snapshot", "quivra", url).has_value(),
                  ensure_local_bar(*app, caller("quivra")).has_value());
        EXPECT_EQ(admit_command(app->urls(), "workspace_sync", "tab-0", url).has_value(),
                  ensure_workspace_origin(*app, caller("tab-0")).has_value());
    }
}

} // namespace
} // namespace vrel::test
