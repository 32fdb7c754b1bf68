// The command channel with real WebKit views: who may call what, with the exact texts the page
// receives; subframes that cannot reach the channel; pages that try to fake their way in; and
// events that reach listeners until they unlisten.

#include "core/app/permissions.h"
#include "shell_test_support.h"

#include "shell/main_thread.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

namespace vrel::shell::testing {
namespace {

using Json = nlohmann::json;

constexpr char LOCAL_PAGE[] = "vrel://localhost/index.html";
constexpr char WEB_SYSTEM_PAGE[] = "https://quivra.vrel.com.br/app/inicio";
constexpr char OTHER_SITE_PAGE[] = "https://other.example.com/";

using Shared = RecordingContext;
Shared* shared = nullptr;

// The other site's pages, served by a scheme of their own (secure, so that secure pages embed them).
// Requests of the other site's "/hang" that never get an answer: a navigation that stays pending.
std::vector<WebKitURISchemeRequest*> hanging_requests;

void serve_other_site(WebKitURISchemeRequest* request, gpointer) noexcept {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path == "/hang") {
        hanging_requests.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
        return;
    }
    auto body = read_test_file(path.substr(path.find_last_of('/') + 1));
    auto* stream = g_memory_input_stream_new_from_data(g_memdup2(body.data(), body.size()),
                                                        static_cast<gssize>(body.size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                     path.ends_with(".js") ? "text/javascript" : "text/html");
    g_object_unref(stream);
}

class CommandChannel : public ::testing::Test {
protected:
    void SetUp() override { shared->commands.calls.clear(); }

    Json invoke(TestView& view, std::string const& command, Json const& args = Json::object()) {
        return Json::parse(view.call("invoke.js", {{"command", command}, {"args", args.dump()}}));
    }

    static Json refusal(std::string const& text) { return Json{{"ok", false}, {"error", text}, {"type", "string"}}; }

    std::string page_at(TestView& view, char const* url) {
        if (std::string_view(url).starts_with("vrel:"))
            view.load_url(url);
        else
            view.load_html(read_test_file("index.html"), url);
        return url;
    }
};

TEST_F(CommandChannel, TabBarAtTheLocalOriginReachesTheCommandLayerWithItsLabelAndCommittedUrl) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    auto answer = invoke(bar, "tabs_action", {{"action", "new"}, {"id", nullptr}});
    EXPECT_EQ(answer, (Json{{"ok", true}, {"value", {{"command", "tabs_action"}, {"args", {{"action", "new"}, {"id", nullptr}}}}}}));
    ASSERT_EQ(shared->commands.calls.size(), 1u);
    EXPECT_EQ(shared->commands.calls[0].label, "quivra");
    EXPECT_EQ(shared->commands.calls[0].page_url, LOCAL_PAGE);
}

struct CallerCase {
    char const* label;
    char const* page;
    char const* command;
    char const* rejection; // null: admitted and answered
};

TEST_F(CommandChannel, EachKindOfCallerGetsExactlyItsGrantsAndTheExactTexts) {
    CallerCase const cases[] = {
        {"quivra", LOCAL_PAGE, "tabs_snapshot", nullptr},
        {"quivra", LOCAL_PAGE, "desktop_version", "Command desktop_version not found"},
        {"quivra", LOCAL_PAGE, "read_session", "Command read_session not allowed by ACL"},
        {"quivra", LOCAL_PAGE, "plugin:window|minimize", "Command plugin:window|minimize not allowed by ACL"},
        {"quivra", LOCAL_PAGE, "plugin:event|emit", "Command plugin:event|emit not allowed by ACL"},
        {"quivra", LOCAL_PAGE, "TABS_SNAPSHOT", "Command TABS_SNAPSHOT not allowed by ACL"},
        {"quivra", LOCAL_PAGE, "tabs_snapshot ", "Command tabs_snapshot  not allowed by ACL"},
        {"quivra", WEB_SYSTEM_PAGE, "tabs_snapshot", "Command tabs_snapshot not allowed by ACL"},
        {"tab-0", LOCAL_PAGE, "open_quivra", "Command open_quivra not found"},
        {"tab-0", LOCAL_PAGE, "tabs_snapshot", "Command tabs_snapshot not allowed by ACL"},
        {"tab-0", LOCAL_PAGE, "desktop_ready", "Command desktop_ready not allowed by ACL"},
        {"tab-0", LOCAL_PAGE, "plugin:event|listen", "Command plugin:event|listen not allowed by ACL"},
        {"tab-0", WEB_SYSTEM_PAGE, "read_session", "Command read_session not found"},
        {"tab-0", WEB_SYSTEM_PAGE, "tabs_snapshot", "Command tabs_snapshot not allowed by ACL"},
        {"tab-0", WEB_SYSTEM_PAGE, "desktop_version", "Command desktop_version not allowed by ACL"},
        {"tab-0", WEB_SYSTEM_PAGE, "plugin:window|start_dragging", "Command plugin:window|start_dragging not allowed by ACL"},
        {"tab-0", OTHER_SITE_PAGE, "desktop_version", "Command desktop_version not allowed by ACL"},
        {"tab-0", OTHER_SITE_PAGE, "read_session", "Command read_session not allowed by ACL"},
        {"tab-7", OTHER_SITE_PAGE, "tabs_action", "Command tabs_action not allowed by ACL"},
    };
    // One view per label and page: a view costs a web process.
    std::map<std::pair<std::string, std::string>, std::unique_ptr<TestView>> views;
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.label) + " at " + test.page + " calls " + test.command);
        auto const id = view_from_label(test.label);
        if (!id) {
            // No view of the program carries this label, so no page can call with it; the table
            // the channel asks refuses it all the same.
            EXPECT_EQ(shared->routing.admit(test.command, test.label, test.page), fail(test.rejection));
            continue;
        }
        auto& view = views[{test.label, test.page}];
        if (!view) {
            view = std::make_unique<TestView>(shared->context, shared->routing, *id);
            page_at(*view, test.page);
        }
        auto answer = invoke(*view, test.command);
        if (test.rejection == nullptr)
            EXPECT_EQ(answer["ok"], true) << answer;
        else
            EXPECT_EQ(answer, refusal(test.rejection));
    }
}

// A name is the whole text the page sent: one holding a NUL names no command, whatever comes before
// the NUL, and is refused by the permission table like any other unknown name.
TEST_F(CommandChannel, ACommandNameHoldingANulIsNoCommand) {
    using namespace std::string_literals;
    struct Case {
        char const* label;
        char const* page;
        std::string command;
    };
    Case const cases[] = {
        {"quivra", LOCAL_PAGE, "tabs_snapshot\0"s},
        {"quivra", LOCAL_PAGE, "tabs_action\0tabs_snapshot"s},
        {"quivra", LOCAL_PAGE, "\0tabs_snapshot"s},
        {"tab-0", WEB_SYSTEM_PAGE, "read_session\0"s},
        {"tab-0", WEB_SYSTEM_PAGE, "plugin:event|listen\0"s},
    };
    std::map<std::pair<std::string, std::string>, std::unique_ptr<TestView>> views;
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.label) + " calls " + Json(test.command).dump());
        auto& view = views[{test.label, test.page}];
        if (!view) {
            view = std::make_unique<TestView>(shared->context, shared->routing, *view_from_label(test.label));
            page_at(*view, test.page);
        }
        auto answer = Json::parse(
            view->call("invoke_named.js", {{"name", Json(test.command).dump()}, {"args", R"({"action":"new"})"}}));
        EXPECT_EQ(answer, refusal("Command " + test.command + " not allowed by ACL"));
    }
    EXPECT_TRUE(shared->commands.calls.empty());
}

// A page's name is UTF-16, the window reads UTF-8, and the engine's conversion ends a string at its
// first lone surrogate: "read_session\uD800" would arrive as "read_session". A name that is not
// well-formed UTF-16 names no command; it reaches the permission table whole, each lone surrogate
// written U+FFFD, and is refused like any other unknown name.
TEST_F(CommandChannel, ACommandNameThatIsNotWellFormedUtf16IsNoCommand) {
    struct Case {
        char const* label;
        char const* page;
        char const* name_json; // JSON text, which can hold a lone surrogate
        char const* refused_name;
    };
    Case const cases[] = {
        {"tab-0", WEB_SYSTEM_PAGE, R"("read_session\ud800")", "read_session\uFFFD"},
        {"tab-0", WEB_SYSTEM_PAGE, R"("read_session\udbff\udbff")", "read_session\uFFFD\uFFFD"},
        {"tab-0", WEB_SYSTEM_PAGE, R"("tab_title\udc00")", "tab_title\uFFFD"},
        {"quivra", LOCAL_PAGE, R"("tabs_snapshot\ud800")", "tabs_snapshot\uFFFD"},
        {"quivra", LOCAL_PAGE, R"("tabs_action\udc00tabs_snapshot")", "tabs_action\uFFFDtabs_snapshot"},
        {"quivra", LOCAL_PAGE, R"("\ud800tabs_snapshot")", "\uFFFDtabs_snapshot"},
    };
    std::map<std::pair<std::string, std::string>, std::unique_ptr<TestView>> views;
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.label) + " calls " + test.name_json);
        auto& view = views[{test.label, test.page}];
        if (!view) {
            view = std::make_unique<TestView>(shared->context, shared->routing, *view_from_label(test.label));
            page_at(*view, test.page);
        }
        auto answer = Json::parse(view->call("invoke_named.js", {{"name", test.name_json}, {"args", R"({"action":"new"})"}}));
        EXPECT_EQ(answer, refusal("Command " + std::string(test.refused_name) + " not allowed by ACL"));
    }
    EXPECT_TRUE(shared->commands.calls.empty());
}

// The window's own check of the same: a message that the engine could not carry whole (a lone
// surrogate cut it short, with whatever followed) is refused, never read as the shorter text.
TEST_F(CommandChannel, TheWindowRefusesAMessageThatDidNotArriveWhole) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    struct Case {
        char const* message_json; // JSON text, which can hold a lone surrogate
        Json answer;
    };
    auto const invalid = Json{{"ok", false}, {"error", "Invalid desktop request"}};
    Case const cases[] = {
        {R"("{}\ntabs_snapshot\ud800")", invalid},
        {R"("{}\ntabs_snapshot\udc00\ud800")", invalid},
        {R"("{\"action\":\"new\ud800\"}\ntabs_action")", invalid},
        {R"("\udbff{}\ntabs_snapshot")", invalid},
        // A surrogate pair is one character, and arrives.
        {R"("{}\ntabs_snapshot\ud83d\ude00")", {{"ok", false}, {"error", "Command tabs_snapshot\U0001F600 not allowed by ACL"}}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.message_json);
        auto text = call_script(bar.view().web_view(), "bridge_post.js", {{"message", test.message_json}}, "vrel-desktop-bridge");
        EXPECT_EQ(Json::parse(text, nullptr, false), test.answer) << text;
    }
    EXPECT_TRUE(shared->commands.calls.empty());
}

// The bridge posts one string to the window: the arguments' JSON text, a line feed, and the name,
// which is the whole rest. The window reads nothing else.
TEST_F(CommandChannel, TheWindowTakesOnlyTheBridgesOneStringForm) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    struct Case {
        Json message;
        Json answer;
    };
    auto const invalid = Json{{"ok", false}, {"error", "Invalid desktop request"}};
    Case const cases[] = {
        {"{}\ntabs_snapshot", {{"ok", true}, {"value", {{"command", "tabs_snapshot"}, {"args", Json::object()}}}}},
        {"{\"action\":\"new\"}\ntabs_action",
         {{"ok", true}, {"value", {{"command", "tabs_action"}, {"args", {{"action", "new"}}}}}}},
        {"{}\ntabs_snapshot\n", {{"ok", false}, {"error", "Command tabs_snapshot\n not allowed by ACL"}}},
        {"{}\ntabs_action\ntabs_snapshot", {{"ok", false}, {"error", "Command tabs_action\ntabs_snapshot not allowed by ACL"}}},
        {"tabs_snapshot", invalid},
        {"", invalid},
        {{{"command", "tabs_snapshot"}, {"args", "{}"}}, invalid},
        {42, invalid},
        {nullptr, invalid},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.message.dump());
        auto text = call_script(bar.view().web_view(), "bridge_post.js", {{"message", test.message.dump()}},
                                "vrel-desktop-bridge");
        EXPECT_EQ(Json::parse(text, nullptr, false), test.answer) << text;
    }
    ASSERT_EQ(shared->commands.calls.size(), 2u);
    EXPECT_EQ(shared->commands.calls[1].arguments_json, R"({"action":"new"})");
}

TEST_F(CommandChannel, RefusedCommandsNeverReachTheCommandLayer) {
    TestView tab(shared->context, shared->routing, ViewId::Tab);
    page_at(tab, OTHER_SITE_PAGE);
    invoke(tab, "tabs_snapshot");
    invoke(tab, "tabs_action", {{"action", "new"}});
    EXPECT_TRUE(shared->commands.calls.empty());
}

TEST_F(CommandChannel, FrameworkCommandsRejectUndecodableArguments) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    EXPECT_EQ(invoke(bar, "plugin:event|listen"), refusal("Argumento inválido para o comando plugin:event|listen: event"));
    EXPECT_EQ(invoke(bar, "plugin:event|listen", {{"event", 7}}), refusal("Argumento inválido para o comando plugin:event|listen: event"));
    EXPECT_EQ(invoke(bar, "plugin:event|unlisten", {{"event", "desktop-tabs"}, {"eventId", -1}}),
              refusal("Argumento inválido para o comando plugin:event|unlisten: eventId"));
    EXPECT_EQ(invoke(bar, "plugin:window|start_dragging"), (Json{{"ok", true}, {"value", nullptr}}));
}

TEST_F(CommandChannel, ARequestOverTheSizeLimitIsRefusedBeforeItIsParsed) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    auto large = invoke(bar, "tabs_action", {{"action", "new"}, {"pad", std::string(3 * 1024 * 1024, 'x')}});
    EXPECT_EQ(large["ok"], true) << large.dump().substr(0, 200);
    auto too_large = invoke(bar, "tabs_action", {{"action", "new"}, {"pad", std::string(MAX_REQUEST_BYTES, 'x')}});
    EXPECT_EQ(too_large.dump().substr(0, 200), refusal(REQUEST_TOO_LARGE_TEXT).dump());
    EXPECT_EQ(shared->commands.calls.size(), 1u);
}

// The window weighs every request itself, in UTF-8 bytes: the page's side and the bridge weigh UTF-16
// code units, and a text of accented letters passes them at half its size in bytes.
TEST_F(CommandChannel, TheWindowWeighsEveryRequestInBytesItself) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    std::string accented;
    for (std::size_t i = 0; i < 3 * 1024 * 1024; ++i)
        accented += "\u00e9";
    auto through_the_page = invoke(bar, "tabs_action", {{"action", "new"}, {"pad", accented}});
    EXPECT_EQ(through_the_page, refusal(REQUEST_TOO_LARGE_TEXT));
    auto posted = call_script(bar.view().web_view(), "bridge_post.js",
                              {{"message", Json("{}\ntabs_snapshot" + std::string(MAX_REQUEST_BYTES, ' ')).dump()}},
                              "vrel-desktop-bridge");
    EXPECT_EQ(Json::parse(posted, nullptr, false), (Json{{"ok", false}, {"error", REQUEST_TOO_LARGE_TEXT}}));
    EXPECT_TRUE(shared->commands.calls.empty());
}

// Every request that carries an id settles. Arguments that JSON text cannot carry, or that are over
// the size limit, are refused by the page's side itself, with a text, and never leave the page.
TEST_F(CommandChannel, ARequestThatCannotBeCarriedIsRefusedByThePagesOwnSide) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    for (auto const* kind : {"cycle", "bigint", "deep", "oversized"}) {
        SCOPED_TRACE(kind);
        auto answer = Json::parse(bar.call("invoke_uncarriable.js", {{"kind", kind}}), nullptr, false);
        EXPECT_EQ(answer["ok"], false) << answer;
        EXPECT_EQ(answer["type"], "string") << answer;
        EXPECT_NE(answer["error"], "") << answer;
        EXPECT_EQ(answer["sent"], 0) << answer;
    }
    auto oversized = Json::parse(bar.call("invoke_uncarriable.js", {{"kind", "oversized"}}), nullptr, false);
    EXPECT_EQ(oversized["error"], REQUEST_TOO_LARGE_TEXT);
    EXPECT_TRUE(shared->commands.calls.empty());
}

// A page may send request events of its own, around its window.__VREL_DESKTOP__. Each that carries
// an id is answered under that id: over the size limit, by the bridge before anything is parsed or
// posted; nested 100,000 deep, by the window, whose decoding refuses what it cannot use.
TEST_F(CommandChannel, ARequestEventThatThePageSendsItselfIsAnsweredUnderItsId) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    struct Case {
        char const* command;
        char const* depth;
        char const* pad;
        char const* error;
    };
    Case const cases[] = {
        {"tabs_snapshot", "0", "5242880", REQUEST_TOO_LARGE_TEXT},
        {"read_session", "100000", "0", "Command read_session not allowed by ACL"},
        {"plugin:event|listen", "100000", "0", "Argumento inválido para o comando plugin:event|listen: event"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.command) + " nested " + test.depth + " deep, padded " + test.pad);
        auto reply = Json::parse(bar.call("forge_request.js", {{"command", test.command}, {"depth", test.depth},
                                                               {"pad", test.pad}}),
                                 nullptr, false);
        EXPECT_EQ(reply, (Json{{"id", 4243}, {"ok", false}, {"error", test.error}}));
    }
    EXPECT_FALSE(bar.view().listens_to(""));
    EXPECT_TRUE(shared->commands.calls.empty());
}

TEST_F(CommandChannel, SubframesHaveNoChannelOfTheirOwn) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    bar.load_url("vrel://localhost/frames.html");
    auto reports = Json::parse(bar.call("frames_probe.js", {}));
    for (auto const* frame : {"same", "cross"}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(reports[frame]["desktop"], "undefined");
        EXPECT_EQ(reports[frame]["handler"], "undefined");
    }
    EXPECT_EQ(reports["sameFromTop"]["desktop"], "undefined");
    EXPECT_EQ(reports["cross"]["parentDocument"], "unreachable");

    // A marker after the frames' attempts: whatever reached the command layer came before it.
    invoke(bar, "tabs_action", {{"action", "marker"}});
    ASSERT_FALSE(shared->commands.calls.empty());
    EXPECT_EQ(shared->commands.calls.back().arguments_json, R"({"action":"marker"})");
    for (auto const& call : shared->commands.calls) {
        // The request a frame sends in its own document reaches nothing.
        EXPECT_EQ(call.arguments_json.find(R"("from":"subframe")"), std::string::npos) << call.arguments_json;
        // A same-origin frame can touch its parent's document, as the parent's own script could;
        // it is then judged as the top document, never by the frame's URL.
        EXPECT_EQ(call.page_url, "vrel://localhost/frames.html");
    }
}

TEST_F(CommandChannel, APageCannotClaimAnotherLabelOrOrigin) {
    for (auto const* page : {OTHER_SITE_PAGE, WEB_SYSTEM_PAGE}) {
        SCOPED_TRACE(page);
        TestView tab(shared->context, shared->routing, ViewId::Tab);
        page_at(tab, page);
        auto outcome = Json::parse(tab.call("forge.js", {{"command", "tabs_snapshot"}}));
        EXPECT_EQ(outcome["reply"], (Json{{"id", 4242}, {"ok", false}, {"error", "Command tabs_snapshot not allowed by ACL"}}));
        // The page's own world never sees the message handler.
        EXPECT_EQ(outcome["pageHandler"], "undefined");
    }
    EXPECT_TRUE(shared->commands.calls.empty());
}

TEST_F(CommandChannel, TheCommittedDocumentDecidesNotANavigationStillPending) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    webkit_web_view_load_uri(bar.view().web_view(), "vreltest://site/hang");
    ASSERT_TRUE(run_until([] { return !hanging_requests.empty(); }));
    // The engine already reports the pending URL; the channel does not use it.
    EXPECT_STREQ(webkit_web_view_get_uri(bar.view().web_view()), "vreltest://site/hang");
    EXPECT_EQ(invoke(bar, "tabs_snapshot")["ok"], true);
    ASSERT_EQ(shared->commands.calls.size(), 1u);
    EXPECT_EQ(shared->commands.calls[0].page_url, LOCAL_PAGE);
    for (auto* request : hanging_requests) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "cancelled");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_object_unref(request);
    }
    hanging_requests.clear();
}

TEST_F(CommandChannel, ACallMadeAtDocumentStartIsAnswered) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    bar.view().add_initialization_script(read_test_file("early_call.js"));
    page_at(bar, LOCAL_PAGE);
    EXPECT_EQ(Json::parse(bar.call("early_result.js", {})),
              (Json{{"ok", true}, {"value", {{"command", "tabs_action"}, {"args", {{"action", "early"}}}}}}));
}

TEST_F(CommandChannel, EventsReachListenersUntilTheyUnlisten) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    EXPECT_EQ(bar.call("listen.js", {{"event", "desktop-tabs"}}), "listening");
    EXPECT_EQ(bar.call("listen.js", {{"event", "desktop-workspace-error"}}), "listening");
    EXPECT_TRUE(bar.view().listens_to("desktop-tabs"));

    auto hostile = Json{{"title", "</script><script>window.__hit=1</script>\"'`${x}\\u2028"}, {"revision", 1}};
    bar.view().emit("desktop-tabs", hostile.dump());
    ASSERT_TRUE(run_until([&] { return Json::parse(bar.call("received.js", {{"event", "desktop-tabs"}})).size() == 1; }));
    EXPECT_EQ(Json::parse(bar.call("received.js", {{"event", "desktop-tabs"}})), Json::array({hostile}));

    EXPECT_EQ(bar.call("unlisten.js", {{"event", "desktop-tabs"}}), "stopped");
    EXPECT_FALSE(bar.view().listens_to("desktop-tabs"));
    bar.view().emit("desktop-tabs", R"({"revision":2})");
    bar.view().emit("desktop-workspace-error", R"("falhou")");
    // Deliveries keep their order: once the second event is in, the first would be too.
    ASSERT_TRUE(run_until([&] { return Json::parse(bar.call("received.js", {{"event", "desktop-workspace-error"}})).size() == 1; }));
    EXPECT_EQ(Json::parse(bar.call("received.js", {{"event", "desktop-tabs"}})), Json::array({hostile}));
    EXPECT_EQ(Json::parse(bar.call("received.js", {{"event", "desktop-workspace-error"}})), Json::array({"falhou"}));
}

TEST_F(CommandChannel, ANewDocumentStartsWithoutListeners) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    bar.call("listen.js", {{"event", "desktop-tabs"}});
    ASSERT_TRUE(bar.view().listens_to("desktop-tabs"));
    page_at(bar, LOCAL_PAGE);
    EXPECT_FALSE(bar.view().listens_to("desktop-tabs"));
}

// A document restored from the back/forward cache would keep its page-side subscriptions while
// the view, which forgets listeners at every committed load, no longer delivers to them. The cache
// is off for our views: going back or forward loads the document anew, and its new subscriptions work.
TEST_F(CommandChannel, BackAndForwardAcrossAListeningPageLoadsItAnewAndItsNewSubscriptionsWork) {
    TestView bar(shared->context, shared->routing, ViewId::TabBar);
    page_at(bar, LOCAL_PAGE);
    ASSERT_EQ(bar.call("listen.js", {{"event", "desktop-tabs"}}), "listening");
    page_at(bar, "vrel://localhost/probe.html");
    EXPECT_FALSE(bar.view().listens_to("desktop-tabs"));

    auto travel = [&](bool back, char const* url) {
        back ? webkit_web_view_go_back(bar.view().web_view()) : webkit_web_view_go_forward(bar.view().web_view());
        return run_until([&] { return bar.view().committed_url() == url && !webkit_web_view_is_loading(bar.view().web_view()); });
    };
    ASSERT_TRUE(travel(true, LOCAL_PAGE));
    EXPECT_EQ(bar.call("listener_state.js", {}), "undefined");
    ASSERT_EQ(bar.call("listen.js", {{"event", "desktop-tabs"}}), "listening");
    bar.view().emit("desktop-tabs", R"({"revision":1})");
    EXPECT_TRUE(run_until([&] { return Json::parse(bar.call("received.js", {{"event", "desktop-tabs"}})).size() == 1; }));

    ASSERT_TRUE(travel(false, "vrel://localhost/probe.html"));
    ASSERT_TRUE(travel(true, LOCAL_PAGE));
    EXPECT_EQ(bar.call("listener_state.js", {}), "undefined");
}

} // namespace
} // namespace vrel::shell::testing

int main(int argc, char** argv) {
    if (!vrel::shell::testing::start_test_program(argc, argv))
        return 1;
    vrel::shell::testing::Shared shared;
    vrel::shell::testing::shared = &shared;
    webkit_web_context_register_uri_scheme(shared.context.get(), vrel::shell::testing::OTHER_SITE_SCHEME,
                                           vrel::shell::testing::serve_other_site, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(shared.context.get()),
                                                          vrel::shell::testing::OTHER_SITE_SCHEME);
    return RUN_ALL_TESTS();
}
