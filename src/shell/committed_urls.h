#pragma once
// The URL of the document committed in each open view, by view, readable from any thread: the
// caller checks of command tasks read it on their worker without a trip to the main thread.
// Written on the main thread when a view opens or commits a document, cleared when the views go.

#include "core/ground/view_id.h"

#include <mutex>
#include <optional>
#include <string>

namespace vrel::shell {

class CommittedUrls {
public:
    // Any thread. Absent when the view is not open; an empty text while it has no document.
    std::optional<std::string> find(ViewId view) const {
        std::lock_guard held(m_lock);
        return m_urls[view];
    }

    void set(ViewId view, std::string url) {
        std::lock_guard held(m_lock);
        m_urls[view] = std::move(url);
    }

    void clear() {
        std::lock_guard held(m_lock);
        for (auto& url : m_urls)
            url.reset();
    }

private:
    mutable std::mutex m_lock;
    PerView<std::optional<std::string>> m_urls;
};

} // namespace vrel::shell
