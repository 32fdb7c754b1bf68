#pragma once
// The acquire command's check that the calling page is still the document that completed
// loading: its document identity (the window global that the tab's initialisation script sets for
// every top-level document) is read back from the page and compared with the `documentId` the
// page sent. The check runs on the main thread; the command waits for its one result on the
// blocking pool, at most 10 seconds, over a one-shot channel.

#include "core/ground/view_id.h"
#include "core/util/result.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vrel {

class App;

inline constexpr char AUDIO_DOCUMENT_SCRIPT[] = "window.__VREL_QUIVRA_AUDIO_DOCUMENT__";
inline constexpr char AUDIO_DOCUMENT_INVALID_PREFIX[] = "Documento de áudio inválido: ";
inline constexpr char CHANNEL_TIMED_OUT[] = "timed out waiting on channel";
inline constexpr char CHANNEL_CLOSED[] = "channel is empty and sending half is closed";
inline constexpr std::chrono::seconds AUDIO_DOCUMENT_WAIT{10};

// The result of one check: the page generation that was checked, or an error text.
using DocumentCheckResult = Result<std::uint64_t>;

namespace detail {
struct DocumentCheckSlot {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<DocumentCheckResult> result;
    bool sender_gone = false;
};
} // namespace detail

// The sending half; travels with the check. Dropping it without sending closes the channel.
// Any thread.
class DocumentCheckSender {
public:
    explicit DocumentCheckSender(std::shared_ptr<detail::DocumentCheckSlot> slot) : m_slot(std::move(slot)) {}
    DocumentCheckSender(DocumentCheckSender&&) noexcept = default;
    DocumentCheckSender& operator=(DocumentCheckSender&&) = delete;
    ~DocumentCheckSender();
    // The first result counts; later ones are dropped.
    void send(DocumentCheckResult result);

private:
    std::shared_ptr<detail::DocumentCheckSlot> m_slot;
};

// The receiving half. `wait` blocks: the blocking pool only.
class DocumentCheckReceiver {
public:
    explicit DocumentCheckReceiver(std::shared_ptr<detail::DocumentCheckSlot> slot) : m_slot(std::move(slot)) {}
    // The result; "timed out waiting on channel" when none arrived within `limit`; "channel is
    // empty and sending half is closed" when the sender was dropped without one.
    DocumentCheckResult wait(std::chrono::milliseconds limit);

private:
    std::shared_ptr<detail::DocumentCheckSlot> m_slot;
};

std::pair<DocumentCheckSender, DocumentCheckReceiver> document_check_channel();

// Reads the JSON text of the page's document identity: it must be null or one string followed by
// nothing but white space ("Documento de áudio inválido: {e}" otherwise); null, an empty
// `document_id` or any difference answers the "page closed or reloaded" text.
Result<void> read_audio_document(std::string_view value_json, std::string_view document_id);

// Main thread. The page of `view` must have completed; then its identity is read from the page
// and the kept generation, or the first failure, is sent.
void verify_audio_document(App&, ViewId view, std::string document_id, DocumentCheckSender sender);

} // namespace vrel
