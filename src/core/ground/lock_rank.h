#pragma once
// Every lock of the desktop process that the lock rules name, with its rank and its rules, in one
// table. The thread and nesting rules themselves are explained in core/ground/states.h; this table is
// what the lock-order check (core/ground/lock_order_check.h) enforces.
//
// A lock may be taken only while every lock the thread already holds is one of its permitted
// outer locks. Permitted outer locks always have a lower rank, so the stated order is a strict
// order and two threads can never wait for each other through these locks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vrel {

enum class LockRank : std::uint8_t {
    TabsAction,          // Tabs::action_lock
    WorkspaceSequence,   // Workspace::sequence
    AudioExchange,       // Audio::exchange
    AudioRecord,         // Audio::record
    WorkspaceOwnerView, // Workspace::owner_view
    TabsState,           // Tabs::tab_state
    Sessions,            // Sessions::last_seen
    Vault,               // VAULT_LOCK
};

inline constexpr std::size_t LOCK_RANK_COUNT = 8;

enum class OnMainThread : std::uint8_t { Allowed, Forbidden };

struct LockRule {
    std::string_view name;
    // Forbidden for the locks that someone holds while waiting for a step on the main thread or for
    // a helper exchange: the main thread may never wait for them.
    OnMainThread main_thread;
    // Bit set of the ranks that may already be held when this lock is taken.
    std::uint32_t outer;
};

constexpr std::uint32_t rank_bit(LockRank rank) { return 1u << static_cast<unsigned>(rank); }

inline constexpr std::array<LockRule, LOCK_RANK_COUNT> LOCK_RULES{{
    {"Tabs::action_lock", OnMainThread::Forbidden, 0},
    {"Workspace::sequence", OnMainThread::Forbidden, 0},
    {"Audio::exchange", OnMainThread::Forbidden, rank_bit(LockRank::TabsAction)},
    {"Audio::record", OnMainThread::Allowed, rank_bit(LockRank::TabsAction) | rank_bit(LockRank::AudioExchange)},
    {"Workspace::owner_view", OnMainThread::Allowed,
     rank_bit(LockRank::TabsAction) | rank_bit(LockRank::WorkspaceSequence)},
    {"Tabs::tab_state", OnMainThread::Allowed, rank_bit(LockRank::TabsAction) | rank_bit(LockRank::WorkspaceSequence)},
    {"Sessions", OnMainThread::Forbidden, 0},
    {"VAULT_LOCK", OnMainThread::Forbidden, rank_bit(LockRank::Sessions)},
}};

constexpr LockRule const& lock_rule(LockRank rank) { return LOCK_RULES[static_cast<std::size_t>(rank)]; }

namespace detail {
constexpr bool outer_locks_rank_lower() {
    for (std::size_t inner = 0; inner < LOCK_RANK_COUNT; ++inner)
        for (std::size_t outer = inner; outer < LOCK_RANK_COUNT; ++outer)
            if (LOCK_RULES[inner].outer & (1u << outer))
                return false;
    return true;
}
} // namespace detail
static_assert(detail::outer_locks_rank_lower(), "a permitted outer lock must rank below the lock it encloses");

} // namespace vrel
