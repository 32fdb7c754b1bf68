#pragma once
// A scripted audio helper for the desktop's audio tests: the launcher counts its starts (or fails
// them), the connection logs every request as its protocol line and answers from a queue
// (success when empty), as an ended helper would, or only once a test lets it go.

#include "core/desktop_audio/audio_helper_connection.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vrel::test {

struct FakeHelperScript {
    std::mutex mutex;
    std::condition_variable changed;
    int spawns = 0;
    std::optional<std::string> spawn_failure;
    std::vector<std::string> requests;
    std::deque<Result<void>> answers;
    std::optional<std::string> ended;               // every exchange fails with this text
    bool holding = false;                           // exchanges wait until released
    std::function<void(audio::Request const&)> on_exchange; // runs before the answer, unlocked

    std::vector<std::string> logged() {
        std::scoped_lock lock(mutex);
        return requests;
    }
    // Not a timing test: the bound only keeps a broken case from hanging the suite.
    bool wait_for_requests(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return requests.size() >= count; });
    }
    void hold(bool on) {
        {
            std::scoped_lock lock(mutex);
            holding = on;
        }
        changed.notify_all();
    }
};

class FakeHelper final : public AudioHelperConnection {
public:
    explicit FakeHelper(std::shared_ptr<FakeHelperScript> script) : m_script(std::move(script)) {}
    Result<void> exchange(audio::Request const& request) override {
        std::function<void(audio::Request const&)> hook;
        {
            std::unique_lock lock(m_script->mutex);
            m_script->requests.push_back(audio::request_json(request));
            m_script->changed.notify_all();
            m_script->changed.wait(lock, [&] { return !m_script->holding; });
            hook = m_script->on_exchange;
        }
        if (hook)
            hook(request);
        std::scoped_lock lock(m_script->mutex);
        if (m_script->ended)
            return fail(*m_script->ended);
        if (m_script->answers.empty())
            return {};
        auto answer = std::move(m_script->answers.front());
        m_script->answers.pop_front();
        return answer;
    }

private:
    std::shared_ptr<FakeHelperScript> m_script;
};

class FakeHelperLauncher final : public AudioHelperLauncher {
public:
    explicit FakeHelperLauncher(std::shared_ptr<FakeHelperScript> script) : m_script(std::move(script)) {}
    Result<std::unique_ptr<AudioHelperConnection>> spawn(std::filesystem::path const&) override {
        std::scoped_lock lock(m_script->mutex);
        if (m_script->spawn_failure)
            return fail(*m_script->spawn_failure);
        ++m_script->spawns;
        return std::make_unique<FakeHelper>(m_script);
    }

private:
    std::shared_ptr<FakeHelperScript> m_script;
};

} // namespace vrel::test
