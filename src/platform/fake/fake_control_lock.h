#pragma once
// The control lock in memory: several FakeControlLock objects that share one FakeLockTable
// behave like helpers of one user session competing for the same lock.

#include "core/audio/control_lock.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vrel::fake {

class FakeLockTable {
public:
    // The holder's name, if any.
    std::optional<std::string> holder() const;
    // The holder died: the kernel releases its lock.
    void abandon();

private:
    friend class FakeControlLock;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_holder;
};

class FakeControlLock final : public audio::ControlLock {
public:
    FakeControlLock(std::shared_ptr<FakeLockTable> table, std::string name);

    // The next attempts (take or release) fail with `text` (nullopt: they work again).
    void fail_with(std::optional<std::string> text);
    int take_count() const;

    Result<audio::LockAttempt> try_take() override;
    Result<void> release() override;

private:
    std::shared_ptr<FakeLockTable> m_table;
    std::string m_name;
    std::optional<std::string> m_failure;
    int m_take_count = 0;
};

} // namespace vrel::fake
