#include "core/app/app.h"

namespace vrel {

App::App(Host& host) : App(host, std::make_unique<Runtime>()) {}

App::App(Host& host, std::unique_ptr<Runtime> runtime) : m_host(host), m_runtime(std::move(runtime)) {
    check(m_runtime != nullptr);
}

App::~App() { m_runtime.reset(); }

} // namespace vrel
