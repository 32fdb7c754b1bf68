// The desktop's audio state: call tokens and their counter, owner checks on release, the helper
// started once and only when needed, pending journals, page generations and the reading of the
// page's document identity. The helper is a scripted fake.

#include "core/desktop_audio/audio_control.h"
#include "core/desktop_audio/audio_document_check.h"

#include "fake_audio_helper.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <unistd.h>

namespace vrel::test {
namespace {

namespace fs = std::filesystem;

constexpr ViewId TAB = ViewId::Tab;
// Another web view: the tab bar's record, which the program never gives a page of calls, serves
// here as any second view would.
constexpr ViewId OTHER = ViewId::TabBar;

// For example, ("4242-1", "10") gives
// {"operation":"acquire","token":"4242-1","owned_processes":[10]}.
std::string acquire_line(std::string const& token, std::string const& owned) {
    return R"({"operation":"acquire","token":")" + token + R"(","owned_processes":[)" + owned + "]}";
}
std::string release_line(std::string const& token) { return R"({"operation":"release","token":")" + token + "\"}"; }
constexpr char RECOVER_LINE[] = R"({"operation":"recover"})";
constexpr char ACKNOWLEDGE_LINE[] = R"({"operation":"acknowledge_recovery"})";

class AudioStateTest : public ::testing::Test {
protected:
    // The folder is removed before and after each test, so no journal from an earlier test or run
    // is found. Its name carries the process id, so runs at the same time don't share it.
    AudioStateTest() { fs::remove_all(folder); }
    ~AudioStateTest() override { fs::remove_all(folder); }

    // The page of `view` completed under generation 1, its engine processes `ids`.
    void completed_page(ViewId view, std::vector<std::uint32_t> ids = {10}) {
        // Raising returns a result, so the ASSERT stops the test if generation 1 is refused.
        ASSERT_TRUE(raise_audio_generation(audio, view, 1));
        complete_audio_navigation(audio, view, 1);
        set_audio_processes(audio, view, std::move(ids));
    }
    std::size_t call_count() { return audio.record.lock()->calls.size(); }

    fs::path folder = fs::temp_directory_path() / ("vrel-audio-state-" + std::to_string(::getpid()));
    std::shared_ptr<FakeHelperScript> helper = std::make_shared<FakeHelperScript>();
    // The launcher wraps the shared script, so the test reads every line the helper received and
    // how many times it was started.
    Audio audio{folder / "audio-recovery", 4242, std::make_shared<FakeHelperLauncher>(helper)};
};

TEST_F(AudioStateTest, tokens_carry_the_process_id_and_a_counter_from_one_and_a_refused_acquire_leaves_a_gap) {
    completed_page(TAB);
    // Tokens 1 and 2 are granted. Token 3 is refused by the helper after being sent. An empty
    // process list is refused before the helper yet still uses counter 4, which is why the next
    // grant is 4242-5 and no line for 4 exists. Three calls stay recorded: 1, 2 and 5.
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1), "4242-1");
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1), "4242-2");
    helper->answers.push_back(fail("Outra instância do Vrel Quivra está anunciando."));
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1).error().text, "Outra instância do Vrel Quivra está anunciando.");
    set_audio_processes(audio, TAB, {});
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1).error().text, AUDIO_NO_ENGINE_PROCESSES);
    set_audio_processes(audio, TAB, {10});
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1), "4242-5");
    EXPECT_EQ(helper->spawns, 1);
    EXPECT_EQ(helper->logged(), (std::vector<std::string>{acquire_line("4242-1", "10"), acquire_line("4242-2", "10"),
                                                          acquire_line("4242-3", "10"), acquire_line("4242-5", "10")}));
    EXPECT_EQ(call_count(), 3u);
}

TEST_F(AudioStateTest, the_processes_of_every_view_are_spared_duplicates_kept) {
    completed_page(TAB, {10, 11});
    set_audio_processes(audio, OTHER, {11});
    ASSERT_TRUE(acquire_audio_call(audio, TAB, 1));
    auto line = helper->logged().at(0);
    auto owned = nlohmann::json::parse(line)["owned_processes"].get<std::vector<std::uint32_t>>();
    // Sorted because the order of processes across views is not fixed here. OTHER's 11 is kept
    // next to TAB's 11.
    std::ranges::sort(owned);
    EXPECT_EQ(owned, (std::vector<std::uint32_t>{10, 11, 11}));
}

TEST_F(AudioStateTest, the_counter_at_its_limit_refuses_without_asking_the_helper) {
    completed_page(TAB);
    // At its maximum the counter cannot draw another token, so acquire is refused and nothing is
    // sent.
    audio.record.lock()->call_counter = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1).error().text, AUDIO_CALL_LIMIT);
    EXPECT_TRUE(helper->logged().empty());
}

TEST_F(AudioStateTest, an_acquire_for_a_page_that_is_not_the_checked_one_is_refused_before_the_helper_starts) {
    struct Case {
        char const* what;
        std::function<void(Audio&)> arrange;
    };
    std::vector<Case> const cases{
        {"no page", [](Audio&) {}},
        {"not completed", [](Audio& a) { (void)raise_audio_generation(a, TAB, 1); }},
        {"navigated since", [](Audio& a) {
             (void)raise_audio_generation(a, TAB, 1);
             complete_audio_navigation(a, TAB, 1);
             (void)raise_audio_generation(a, TAB, 2);
             complete_audio_navigation(a, TAB, 2);
         }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Audio per case shares the one helper. No starts across all cases, with the
        // counter still at 0, shows that each refusal came before a token was drawn.
        Audio fresh{folder, 4242, std::make_shared<FakeHelperLauncher>(helper)};
        c.arrange(fresh);
        set_audio_processes(fresh, TAB, {10});
        EXPECT_EQ(acquire_audio_call(fresh, TAB, 1).error().text, AUDIO_PAGE_GONE);
        EXPECT_EQ(fresh.record.lock()->call_counter, 0u);
    }
    EXPECT_EQ(helper->spawns, 0);
}

TEST_F(AudioStateTest, a_helper_that_cannot_start_is_tried_again_by_the_next_acquire) {
    completed_page(TAB);
    // The launch failure text is the acquire's error, and no token is drawn. The next acquire
    // starts the helper and gets 4242-1.
    helper->spawn_failure = "Não foi possível iniciar o controle de áudio: No such file or directory (os error 2)";
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1).error().text, *helper->spawn_failure);
    EXPECT_EQ(audio.record.lock()->call_counter, 0u);
    helper->spawn_failure.reset();
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1), "4242-1");
    EXPECT_EQ(helper->spawns, 1);
}

TEST_F(AudioStateTest, a_navigation_during_the_acquire_exchange_ends_the_new_call_at_once) {
    completed_page(TAB);
    // Raising the generation inside the acquire exchange makes the new call stale. It is released
    // right away, left unrecorded, and the acquire is refused as page gone.
    helper->on_exchange = [this](audio::Request const& request) {
        if (std::holds_alternative<audio::AcquireRequest>(request))
            (void)raise_audio_generation(audio, TAB, 2);
    };
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1).error().text, AUDIO_PAGE_GONE);
    EXPECT_EQ(helper->logged(), (std::vector<std::string>{acquire_line("4242-1", "10"), release_line("4242-1")}));
    EXPECT_EQ(call_count(), 0u);
}

TEST_F(AudioStateTest, a_late_call_whose_release_fails_stays_recorded_for_the_next_navigation) {
    completed_page(TAB);
    // The release of the late call fails here, so the call stays recorded, and the next raise, to
    // generation 3, hands back its token for release.
    helper->on_exchange = [this](audio::Request const& request) {
        if (std::holds_alternative<audio::AcquireRequest>(request)) {
            (void)raise_audio_generation(audio, TAB, 2);
            helper->answers.push_back({});
            helper->answers.push_back(fail("falhou"));
        }
    };
    EXPECT_EQ(acquire_audio_call(audio, TAB, 1).error().text, AUDIO_PAGE_GONE);
    helper->on_exchange = nullptr;
    EXPECT_EQ(raise_audio_generation(audio, TAB, 3), (std::vector<std::string>{"4242-1"}));
}

TEST_F(AudioStateTest, release_checks_the_token_and_its_owner_before_the_helper) {
    completed_page(TAB);
    ASSERT_EQ(acquire_audio_call(audio, TAB, 1), "4242-1");
    // Clears the acquire's line so that only the release requests below are checked.
    helper->requests.clear();

    // An unknown token releases without the helper for any caller. A known one is refused to OTHER
    // and to a caller that is no view.
    EXPECT_TRUE(release_audio_call(audio, TAB, "4242-9"));
    EXPECT_EQ(release_audio_call(audio, OTHER, "4242-1").error().text, AUDIO_CALL_OF_ANOTHER_VIEW);
    // A caller that is no web view of this program owns no call.
    EXPECT_EQ(release_audio_call(audio, std::nullopt, "4242-1").error().text, AUDIO_CALL_OF_ANOTHER_VIEW);
    EXPECT_TRUE(release_audio_call(audio, std::nullopt, "4242-9"));
    EXPECT_TRUE(helper->logged().empty());

    // The helper's failure leaves the call recorded, and the retry removes it. The third release
    // finds no such token and sends nothing, so only two lines are logged.
    helper->answers.push_back(fail("O processo de restauração de áudio encerrou inesperadamente."));
    EXPECT_FALSE(release_audio_call(audio, TAB, "4242-1"));
    EXPECT_EQ(call_count(), 1u);
    EXPECT_TRUE(release_audio_call(audio, TAB, "4242-1"));
    EXPECT_TRUE(release_audio_call(audio, TAB, "4242-1"));
    EXPECT_EQ(helper->logged(), (std::vector<std::string>{release_line("4242-1"), release_line("4242-1")}));
    EXPECT_EQ(call_count(), 0u);
}

TEST_F(AudioStateTest, releases_of_several_calls_join_their_failures_in_order) {
    completed_page(TAB);
    ASSERT_TRUE(acquire_audio_call(audio, TAB, 1));
    ASSERT_TRUE(acquire_audio_call(audio, TAB, 1));
    // Failures are joined with "; " in the order the tokens were given, which is 2 then 1.
    helper->answers = {fail("a"), fail("b")};
    EXPECT_EQ(release_audio_calls(audio, TAB, {"4242-2", "4242-1"}).error().text, "a; b");
}

TEST_F(AudioStateTest, acknowledge_needs_a_running_helper_and_never_starts_one) {
    // With no helper running, acknowledge is refused as unavailable and no helper is started.
    EXPECT_EQ(acknowledge_audio_recovery(audio).error().text, AUDIO_UNAVAILABLE);
    EXPECT_EQ(helper->spawns, 0);
    completed_page(TAB);
    ASSERT_TRUE(acquire_audio_call(audio, TAB, 1));
    EXPECT_TRUE(acknowledge_audio_recovery(audio));
    EXPECT_EQ(helper->logged().back(), ACKNOWLEDGE_LINE);
}

TEST_F(AudioStateTest, a_pending_journal_is_what_starts_the_helper_for_recovery) {
    struct Case {
        char const* what;
        std::vector<char const*> files;
        std::vector<char const*> folders;
        bool starts;
    };
    // By these cases, only an entry named exactly like "active-….json" counts, compared with case.
    // An entry counts even when it is a folder.
    std::vector<Case> const cases{
        {"no directory", {}, {}, false},
        {"empty directory", {}, {"."}, false},
        {"a temporary journal only", {"active-1-2.json.pending"}, {}, false},
        {"names that only resemble a journal", {"xactive-1.json", "active-1.JSON", "active-1.json~"}, {}, false},
        {"a journal", {"notes.txt", "active-77-1.json"}, {}, true},
        {"a folder named like a journal", {}, {"active-x.json"}, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        auto directory = folder / "audio-recovery";
        for (auto name : c.folders)
            fs::create_directories(directory / name);
        for (auto name : c.files) {
            fs::create_directories(directory);
            std::ofstream(directory / name) << "{}";
        }
        auto script = std::make_shared<FakeHelperScript>();
        // The queued failure is the helper's answer to recover, and check_audio_recovery returns
        // it as its error.
        script->answers.push_back(fail("AUDIO_RECOVERY_REQUIRED:1 sessões"));
        Audio fresh{directory, 4242, std::make_shared<FakeHelperLauncher>(script)};
        auto checked = check_audio_recovery(fresh);
        EXPECT_EQ(script->spawns, c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(checked.error().text, "AUDIO_RECOVERY_REQUIRED:1 sessões");
            EXPECT_EQ(script->logged(), std::vector<std::string>{RECOVER_LINE});
        } else {
            EXPECT_TRUE(checked);
        }
    }
}

// The journal folder does not even exist here, yet recover is sent because the helper is already
// running.
TEST_F(AudioStateTest, with_the_helper_running_recovery_is_asked_of_it_without_looking_at_the_directory) {
    completed_page(TAB);
    ASSERT_TRUE(acquire_audio_call(audio, TAB, 1));
    EXPECT_TRUE(check_audio_recovery(audio));
    EXPECT_EQ(helper->logged().back(), RECOVER_LINE);
}

TEST_F(AudioStateTest, a_journal_directory_that_cannot_be_listed_is_told) {
    fs::create_directories(folder);
    // A file in place of the directory makes the listing fail with its system error, and no helper
    // is started.
    std::ofstream(folder / "audio-recovery") << "not a folder";
    EXPECT_EQ(check_audio_recovery(audio).error().text,
              std::string(AUDIO_JOURNAL_UNREADABLE_PREFIX) + "Not a directory (os error 20)");
    EXPECT_EQ(helper->spawns, 0);
}

TEST_F(AudioStateTest, page_generations_rise_at_every_start_and_only_the_latest_navigation_completes) {
    // Trace: generations 1 and 2 collect no calls, and completing 1 is stale. Completing 2 gives
    // generation 2. A process failure raises to 3 with no navigation, so completing 2 no longer
    // applies and the page stays incomplete.
    EXPECT_EQ(raise_audio_generation(audio, TAB, 1), std::vector<std::string>{});
    EXPECT_EQ(raise_audio_generation(audio, TAB, 2), std::vector<std::string>{});
    complete_audio_navigation(audio, TAB, 1); // superseded
    EXPECT_EQ(completed_page_generation(audio, TAB).error().text, AUDIO_PAGE_GONE);
    complete_audio_navigation(audio, TAB, 2);
    EXPECT_EQ(completed_page_generation(audio, TAB), 2u);
    ASSERT_TRUE(raise_audio_generation(audio, TAB, std::nullopt)); // a process failure
    complete_audio_navigation(audio, TAB, 2);
    EXPECT_EQ((audio.record.lock()->views[TAB].page), (AudioPage{std::nullopt, 3, false}));
    // OTHER never started a page, so it has no completed generation.
    EXPECT_EQ(completed_page_generation(audio, OTHER).error().text, AUDIO_PAGE_GONE);
}

TEST_F(AudioStateTest, a_generation_at_its_limit_changes_nothing) {
    // With the generation at its maximum, the raise is refused with the limit error and the page
    // keeps every field.
    audio.record.lock()->views[TAB].page = AudioPage{7, std::numeric_limits<std::uint64_t>::max(), true};
    EXPECT_EQ(raise_audio_generation(audio, TAB, 8).error().text, AUDIO_NAVIGATION_LIMIT);
    EXPECT_EQ(audio.record.lock()->views[TAB].page, (AudioPage{7, std::numeric_limits<std::uint64_t>::max(), true}));
}

TEST_F(AudioStateTest, a_navigation_collects_only_the_calls_of_its_own_view) {
    completed_page(TAB);
    completed_page(OTHER);
    ASSERT_TRUE(acquire_audio_call(audio, TAB, 1));
    ASSERT_TRUE(acquire_audio_call(audio, OTHER, 1));
    // Raising OTHER collects only OTHER's call, 4242-2. Both calls stay recorded until each is
    // released.
    EXPECT_EQ(raise_audio_generation(audio, OTHER, 2), std::vector<std::string>{"4242-2"});
    EXPECT_EQ(call_count(), 2u); // released later, one by one
}

struct DocumentCase {
    char const* value;
    char const* document_id;
    // A value of expected that ends in ": " is checked as a prefix.
    char const* expected; // empty: accepted; ends with ": " to match a prefix
};

TEST(AudioDocument, the_page_identity_is_read_as_null_or_one_string) {
    std::string const invalid = AUDIO_DOCUMENT_INVALID_PREFIX;
    // Accepted only when the value is one JSON string equal to the id, with whitespace allowed
    // around it. null, another string, an inner trailing space, or an empty identity even against
    // an empty id are page gone. Non-strings, arrays, trailing text, empty input and undefined are
    // invalid.
    std::vector<DocumentCase> const cases{
        {R"("doc-1")", "doc-1", ""},
        {" \"doc-1\" \t\r\n", "doc-1", ""},
        {"null", "doc-1", AUDIO_PAGE_GONE},
        {R"("doc-1")", "doc-2", AUDIO_PAGE_GONE},
        {R"("doc-1 ")", "doc-1", AUDIO_PAGE_GONE},
        {R"("")", "", AUDIO_PAGE_GONE},
        {"null", "", AUDIO_PAGE_GONE},
        {"5", "doc-1", AUDIO_DOCUMENT_INVALID_PREFIX},
        {R"(["doc-1"])", "doc-1", AUDIO_DOCUMENT_INVALID_PREFIX},
        {R"("doc-1" x)", "doc-1", AUDIO_DOCUMENT_INVALID_PREFIX},
        {"", "doc-1", AUDIO_DOCUMENT_INVALID_PREFIX},
        {"undefined", "doc-1", AUDIO_DOCUMENT_INVALID_PREFIX},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.document_id);
        auto read = read_audio_document(c.value, c.document_id);
        std::string expected = c.expected;
        if (expected.empty()) {
            EXPECT_TRUE(read);
        } else if (expected == invalid) {
            ASSERT_FALSE(read);
            EXPECT_TRUE(read.error().text.starts_with(invalid));
            // Something follows the prefix, so the invalid answer says more than the prefix alone.
            EXPECT_GT(read.error().text.size(), invalid.size());
        } else {
            EXPECT_EQ(read.error().text, expected);
        }
    }
}

TEST(AudioDocument, the_one_shot_channel_gives_the_result_or_tells_why_there_is_none) {
    {
        auto [sender, receiver] = document_check_channel();
        // The result is sent from another thread, and the wait receives 7.
        std::thread later([sender = std::move(sender)]() mutable { sender.send(DocumentCheckResult(7u)); });
        EXPECT_EQ(receiver.wait(std::chrono::seconds(30)), 7u);
        later.join();
    }
    {
        auto [sender, receiver] = document_check_channel();
        { auto dropped = std::move(sender); }
        EXPECT_EQ(receiver.wait(std::chrono::seconds(30)).error().text, CHANNEL_CLOSED);
    }
    {
        auto [sender, receiver] = document_check_channel();
        // The sender is still alive but sends nothing, so the 1 ms wait ends as timed out rather
        // than closed.
        EXPECT_EQ(receiver.wait(std::chrono::milliseconds(1)).error().text, CHANNEL_TIMED_OUT);
    }
}

} // namespace
} // namespace vrel::test
