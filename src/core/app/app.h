#pragma once
// The application handle: the Host, the async runtime and the registry of managed states. One per
// desktop process, alive until the process ends; every command task, handler and thread of the
// program gets a reference to it.

#include "core/app/host.h"
#include "core/app/runtime.h"
#include "core/util/fatal.h"

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace vrel {

class App {
public:
    // `host` must outlive the App. The runtime is started here.
    explicit App(Host& host);
    App(Host& host, std::unique_ptr<Runtime> runtime);
    App(App const&) = delete;
    App& operator=(App const&) = delete;
    // Waits for the runtime's tasks first (tests only; see Runtime), then drops the states.
    ~App();

    Host& host() { return m_host; }
    Runtime& runtime() { return *m_runtime; }

    // Registers a managed state. The first registration of a type wins: a later one is dropped
    // and false is returned. Any thread.
    template <typename State> bool manage(std::unique_ptr<State> state) {
        std::scoped_lock lock(m_registry_mutex);
        return m_states.try_emplace(typeid(State), std::shared_ptr<void>(std::move(state))).second;
    }

    // The registered state of that type, alive until the App ends. A missing state is a broken
    // invariant: fatal. The registry lock is held for the lookup only. Any thread.
    template <typename State> State& state() {
        std::scoped_lock lock(m_registry_mutex);
        auto found = m_states.find(typeid(State));
        if (found == m_states.end())
            fatal();
        return *static_cast<State*>(found->second.get());
    }

private:
    Host& m_host;
    std::mutex m_registry_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_states;
    // Declared last so it is destroyed first: no task outlives the states it uses.
    std::unique_ptr<Runtime> m_runtime;
};

} // namespace vrel
