/*
 * Models one lock shared by named takers: each FakeControlLock guards even its own counters with
 * its table's mutex, so takes, releases and holder queries on one table are serialised across all
 * its locks.
 */
#include "platform/fake/fake_control_lock.h"

namespace vrel::fake {

std::optional<std::string> FakeLockTable::holder() const {
    std::lock_guard lock(m_mutex);
    return m_holder;
}

void FakeLockTable::abandon() {
    std::lock_guard lock(m_mutex);
    m_holder.reset();
}

FakeControlLock::FakeControlLock(std::shared_ptr<FakeLockTable> table, std::string name)
    : m_table(std::move(table)), m_name(std::move(name)) {}

void FakeControlLock::fail_with(std::optional<std::string> text) {
    std::lock_guard lock(m_table->m_mutex);
    m_failure = std::move(text);
}

int FakeControlLock::take_count() const {
    std::lock_guard lock(m_table->m_mutex);
    return m_take_count;
}

// Taking again while already the holder returns Taken; a scripted failure still counts as an
// attempt.
Result<audio::LockAttempt> FakeControlLock::try_take() {
    std::lock_guard lock(m_table->m_mutex);
    ++m_take_count;
    if (m_failure)
        return fail(*m_failure);
    if (m_table->m_holder && *m_table->m_holder != m_name)
        return audio::LockAttempt::HeldElsewhere;
    m_table->m_holder = m_name;
    return audio::LockAttempt::Taken;
}

// Releasing while another name or nobody holds the lock succeeds and changes nothing.
Result<void> FakeControlLock::release() {
    std::lock_guard lock(m_table->m_mutex);
    if (m_failure)
        return fail(*m_failure);
    if (m_table->m_holder == m_name)
        m_table->m_holder.reset();
    return {};
}

} // namespace vrel::fake
