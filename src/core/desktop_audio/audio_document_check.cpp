/*
 * Carries one document check result from the main thread to a waiting thread, and decides that
 * result by reading the page's identity back. Sender and receiver share one mutex-guarded slot:
 * the first send fills it and wakes the waiter, and a dropped sender marks the slot closed. The
 * check first needs a completed page generation, then runs the page script and judges its answer.
 */
#include "core/desktop_audio/audio_document_check.h"

#include "core/desktop_audio/audio_control.h"
#include "core/ground/lock_order_check.h"
#include "core/ground/states.h"

#include <nlohmann/json.hpp>

namespace vrel {

DocumentCheckSender::~DocumentCheckSender() {
    // A moved-from sender holds a null slot and must not close the channel.
    if (!m_slot)
        return;
    {
        std::scoped_lock lock(m_slot->mutex);
        m_slot->sender_gone = true;
    }
    m_slot->arrived.notify_all();
}

void DocumentCheckSender::send(DocumentCheckResult result) {
    {
        std::scoped_lock lock(m_slot->mutex);
        if (!m_slot->result)
            m_slot->result = std::move(result);
    }
    m_slot->arrived.notify_all();
}

DocumentCheckResult DocumentCheckReceiver::wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_slot->mutex);
    // The predicate is false only when the limit ran out; a result that arrived counts even if the
    // sender is gone too.
    bool settled = m_slot->arrived.wait_for(lock, limit, [&] { return m_slot->result || m_slot->sender_gone; });
    if (m_slot->result)
        return std::move(*m_slot->result);
    // With no result, a wait that ended before the limit can only mean the sender was dropped.
    return fail(settled ? CHANNEL_CLOSED : CHANNEL_TIMED_OUT);
}

std::pair<DocumentCheckSender, DocumentCheckReceiver> document_check_channel() {
    auto slot = std::make_shared<detail::DocumentCheckSlot>();
    return {DocumentCheckSender(slot), DocumentCheckReceiver(slot)};
}

Result<void> read_audio_document(std::string_view value_json, std::string_view document_id) {
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(value_json);
    } catch (nlohmann::json::exception const& error) {
        return fail(AUDIO_DOCUMENT_INVALID_PREFIX + std::string(error.what()));
    }
    if (!value.is_null() && !value.is_string())
        return fail(AUDIO_DOCUMENT_INVALID_PREFIX + std::string("invalid type: ") + value.type_name() +
                    ", expected a string or null");
    // A null identity means the page never set one; an expected "abc" against a page's "abd" also
    // answers page gone.
    if (value.is_null() || document_id.empty() || value.get_ref<std::string const&>() != document_id)
        return fail(AUDIO_PAGE_GONE);
    return {};
}

void verify_audio_document(App& app, ViewId view, std::string document_id, DocumentCheckSender sender) {
    lock_order::assert_main_thread();
    auto generation = completed_page_generation(audio_state(app), view);
    if (!generation)
        return sender.send(std::move(generation));
    // The callback owns the sender, so a callback destroyed without running closes the channel
    // instead of sending.
    app.views().evaluate_script(
        view, AUDIO_DOCUMENT_SCRIPT,
        [sender = std::move(sender), document_id = std::move(document_id),
         generation = *generation](Result<std::string> value) mutable {
            if (!value)
                return sender.send(fail(std::move(value.error().text)));
            if (auto read = read_audio_document(*value, document_id); !read)
                return sender.send(fail(std::move(read.error().text)));
            // The generation sent is the one read before the script ran.
            sender.send(generation);
        });
}

} // namespace vrel
