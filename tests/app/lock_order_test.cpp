// The lock-order check: the stated nestings pass, a wrong order, a second acquisition and a
// forbidden lock on the main thread end the process with a line that names the locks. The check
// exists in the checking build (the sanitizer build, Debug) only.

#include "core/ground/guarded.h"
#include "core/ground/lock_order_check.h"
#include "core/ground/ranked_mutex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vrel {
namespace {

// One RankedMutex per LockRank. Every test is skipped when lock_order::CHECKS_ENABLED is false,
// because no death would then occur.
class LockOrderCheck : public testing::Test {
protected:
    void SetUp() override {
        if (!lock_order::CHECKS_ENABLED)
            GTEST_SKIP() << "the lock-order check is compiled in the sanitizer and Debug builds only";
        // gtest's threadsafe style re-runs the test binary for each death child instead of forking
        // a parent that may already have threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // Indexes by the rank's underlying value, so the array below must list the ranks in enum
    // order; otherwise mutex(rank) returns a mutex of a different rank.
    RankedMutex& mutex(LockRank rank) { return m_mutexes[static_cast<std::size_t>(rank)]; }

private:
    std::array<RankedMutex, LOCK_RANK_COUNT> m_mutexes{
        RankedMutex(LockRank::TabsAction),          RankedMutex(LockRank::WorkspaceSequence),
        RankedMutex(LockRank::AudioExchange),       RankedMutex(LockRank::AudioRecord),
        RankedMutex(LockRank::WorkspaceOwnerView), RankedMutex(LockRank::TabsState),
        RankedMutex(LockRank::Sessions),            RankedMutex(LockRank::Vault)};
};

TEST_F(LockOrderCheck, every_stated_nesting_is_allowed) {
    std::vector<std::vector<LockRank>> const nestings{
        {LockRank::TabsAction, LockRank::WorkspaceOwnerView},
        {LockRank::TabsAction, LockRank::TabsState},
        {LockRank::TabsAction, LockRank::AudioExchange, LockRank::AudioRecord},
        {LockRank::WorkspaceSequence, LockRank::WorkspaceOwnerView},
        {LockRank::WorkspaceSequence, LockRank::TabsState},
        {LockRank::Sessions, LockRank::Vault},
    };
    // The vector of locks goes out of scope each iteration, so every nesting starts with nothing
    // held.
    for (auto const& nesting : nestings) {
        std::vector<std::unique_lock<RankedMutex>> held;
        for (LockRank rank : nesting)
            held.emplace_back(mutex(rank));
    }
}

// Releasing the outer lock first must still drop both entries from the thread's held record.
TEST_F(LockOrderCheck, locks_released_out_of_order_are_forgotten) {
    std::unique_lock outer(mutex(LockRank::TabsAction));
    std::unique_lock inner(mutex(LockRank::TabsState));
    outer.unlock();
    inner.unlock();
    // TabsAction then WorkspaceOwnerView is allowed, but TabsState then owner_view dies (next
    // test), so a stale TabsState entry would kill the process here.
    std::unique_lock again(mutex(LockRank::WorkspaceOwnerView));
}

TEST_F(LockOrderCheck, tab_state_then_owner_view_is_caught) {
    Guarded<int> tab_state(LockRank::TabsState, 0);
    Guarded<int> owner_view(LockRank::WorkspaceOwnerView, 0);
    // The expected text uses the rules' names (Workspace::owner_view, Tabs::tab_state), not the
    // enum names.
    EXPECT_DEATH(
        {
            auto state = tab_state.lock();
            auto owner = owner_view.lock();
        },
        "lock order: taking Workspace::owner_view while holding Tabs::tab_state");
}

// This is the reverse of the stated Sessions-then-Vault nesting.
TEST_F(LockOrderCheck, an_inner_lock_before_its_outer_lock_is_caught) {
    EXPECT_DEATH(
        {
            std::scoped_lock vault(mutex(LockRank::Vault));
            std::scoped_lock sessions(mutex(LockRank::Sessions));
        },
        "lock order: taking Sessions while holding VAULT_LOCK");
}

// The test relies on the check firing before the second acquisition could block on a lock this
// thread already holds.
TEST_F(LockOrderCheck, a_lock_taken_twice_by_one_thread_is_caught) {
    EXPECT_DEATH(
        {
            std::scoped_lock first(mutex(LockRank::TabsAction));
            std::scoped_lock second(mutex(LockRank::TabsAction));
        },
        "lock order: taking Tabs::action_lock again while holding it");
}

TEST_F(LockOrderCheck, a_lock_held_across_host_calls_is_caught_on_the_main_thread) {
    for (LockRank rank : {LockRank::TabsAction, LockRank::WorkspaceSequence, LockRank::AudioExchange,
                          LockRank::Sessions, LockRank::Vault}) {
        // The main thread is marked inside the child only, so the parent stays unmarked, which the
        // later unmarked checks rely on. The streamed name tells which rank failed.
        EXPECT_DEATH(
            {
                lock_order::mark_main_thread();
                std::scoped_lock held(mutex(rank));
            },
            "on the main thread")
            << lock_rule(rank).name;
    }
}

TEST_F(LockOrderCheck, the_main_thread_may_take_the_brief_locks) {
    // std::exit(0) is needed because EXPECT_EXIT requires the statement to end the process.
    EXPECT_EXIT(
        {
            lock_order::mark_main_thread();
            for (LockRank rank : {LockRank::TabsState, LockRank::WorkspaceOwnerView, LockRank::AudioRecord})
                std::scoped_lock held(mutex(rank));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(LockOrderCheck, main_thread_code_on_another_thread_is_caught) {
    EXPECT_DEATH(
        {
            lock_order::mark_main_thread();
            std::thread([] { lock_order::assert_main_thread(); }).join();
        },
        "main-thread code on another thread");
}

TEST_F(LockOrderCheck, main_thread_code_passes_on_the_main_thread_and_where_none_is_marked) {
    // With no thread marked, assert_main_thread passes on any thread, including the spawned one
    // below.
    lock_order::assert_main_thread(); // core's own tests mark no main thread
    std::thread([] { lock_order::assert_main_thread(); }).join();
    EXPECT_EXIT(
        {
            lock_order::mark_main_thread();
            lock_order::assert_main_thread();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Held locks are recorded per thread, so this thread's Sessions lock does not constrain the
// spawned thread.
TEST_F(LockOrderCheck, other_threads_keep_their_own_held_locks) {
    std::scoped_lock sessions(mutex(LockRank::Sessions));
    // Another thread holds nothing: it may take action_lock although this one holds Sessions.
    std::thread([&] { std::scoped_lock action(mutex(LockRank::TabsAction)); }).join();
}

} // namespace
} // namespace vrel
