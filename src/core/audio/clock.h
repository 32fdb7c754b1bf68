#pragma once
// Time as the helper's loop needs it: a monotonic now and a pause. SystemClock is the real one;
// tests use FakeClock (src/platform/fake/) so that retries do not take real time.

#include <chrono>

namespace vrel::audio {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::milliseconds duration) override;
};

} // namespace vrel::audio
