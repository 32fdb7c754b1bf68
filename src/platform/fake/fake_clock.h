#pragma once
// A clock that moves only when the code under test sleeps, so retries take no real time.

#include "core/audio/clock.h"

#include <atomic>
#include <vector>

namespace vrel::fake {

class FakeClock final : public audio::Clock {
public:
    TimePoint now() override { return TimePoint(std::chrono::milliseconds(m_elapsed_ms.load())); }
    void sleep_for(std::chrono::milliseconds duration) override {
        m_elapsed_ms += duration.count();
        ++m_sleeps;
    }
    int sleeps() const { return m_sleeps.load(); }

private:
    std::atomic<long long> m_elapsed_ms{0};
    std::atomic<int> m_sleeps{0};
};

} // namespace vrel::fake
