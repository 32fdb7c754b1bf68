#pragma once
// The URL of the document committed in each open view, by label, readable from any thread: the
// caller checks of command tasks read it on their worker without a trip to the main thread.
// Written on the main thread when a view opens, commits a document or closes.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vrel::shell {

class CommittedUrls {
public:
    // Any thread. Absent when no view has this label; an empty text while it has no document.
    std::optional<std::string> find(std::string_view label) const {
        std::lock_guard held(m_lock);
        auto found = m_urls.find(label);
        if (found == m_urls.end())
            return std::nullopt;
        return found->second;
    }

    void set(std::string_view label, std::string url) {
        std::lock_guard held(m_lock);
        m_urls.insert_or_assign(std::string(label), std::move(url));
    }

    void erase(std::string_view label) {
        std::lock_guard held(m_lock);
        if (auto found = m_urls.find(label); found != m_urls.end())
            m_urls.erase(found);
    }

    void clear() {
        std::lock_guard held(m_lock);
        m_urls.clear();
    }

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::string, std::less<>> m_urls;
};

} // namespace vrel::shell
