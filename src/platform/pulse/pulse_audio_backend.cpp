/*
 * Talks to a PulseAudio server through libpulse's threaded mainloop. Each public method takes the
 * mainloop lock, and Impl then connects only when needed, sends one request and blocks in finish()
 * until libpulse's thread signals the reply. ensure_connected builds a context and waits for
 * READY, then start_session reads the server's cookie and subscribes to sink-input, sink and
 * server events, whose callback only calls the wake sender. list_streams records every identity it
 * returns in `listed`, with its server id and index, and set_mute acts only on identities found
 * there. An absent or broken connection drops the context, so the next call connects again.
 */
#include "platform/pulse/pulse_audio_backend.h"

#include "core/audio/session_identity.h"
#include "core/config/identity.h"

#include <pulse/pulseaudio.h>

#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <cstdio>
#include <optional>
#include <map>
#include <utility>

namespace vrel::platform {

namespace {

// Sink inputs that lack this property, or whose value does not parse as a nonzero number, are
// skipped by list_streams.
constexpr char PROCESS_ID_PROPERTY[] = "application.process.id";

// Combines the library's message for the code with the number itself, so the numeric code stays
// visible next to the translated text.
std::string pulse_error_text(int code) {
    return "Core Audio: " + std::string(pa_strerror(code)) + " (PulseAudio " + std::to_string(code) + ")";
}

// Failures to reach a server that simply is not running (yet): no socket, nobody listening.
bool means_no_server(int code) {
    // For these codes connect_failure answers false (no server) instead of a failure text, so the
    // caller just tries again on its next call.
    return code == PA_ERR_CONNECTIONREFUSED || code == PA_ERR_NOENTITY || code == PA_ERR_INVALIDSERVER ||
           code == PA_ERR_CONNECTIONTERMINATED || code == PA_ERR_KILLED;
}

// The %08x pads with zeros: cookie 0x1a2b3c4d gives "pulse-1a2b3c4d" and cookie 0xff gives
// "pulse-000000ff", 14 characters plus the terminator, well inside the 32-byte buffer.
std::string server_id_from_cookie(std::uint32_t cookie) {
    char text[32];
    std::snprintf(text, sizeof text, "pulse-%08x", cookie);
    return text;
}

// Accepts only a whole decimal number above zero: "1234" gives 1234, while null, "", "12x", "-1",
// "0" and anything beyond 32 bits give nullopt.
std::optional<std::uint32_t> parse_process_id(char const* text) {
    if (!text)
        return std::nullopt;
    std::string_view view(text);
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || value == 0)
        return std::nullopt;
    return value;
}

// libpulse makes its shared-memory pool (a memfd) without close-on-exec. Nothing of the helper
// may pass to a program started later, so every descriptor above the standard three is marked
// close-on-exec once a context exists. The helper opens no descriptor of its own without it.
void close_on_exec_everything() {
    // Without /proc the sweep is skipped and the connection goes ahead.
    DIR* directory = ::opendir("/proc/self/fd");
    if (!directory)
        return;
    // The directory stream's own descriptor appears in the listing and closedir closes it, so it
    // is skipped.
    int const own = ::dirfd(directory);
    while (auto* entry = ::readdir(directory)) {
        char* end = nullptr;
        // "." and ".." and any name that is not wholly numeric fail the parse, and 0 to 2 stay
        // inheritable.
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own)
            continue;
        // The flags are read and modified so other descriptor flags survive, and a descriptor that
        // closed meanwhile just makes F_GETFD fail.
        int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(directory);
}

// Clears both callbacks before disconnecting, so the disconnect sends no state or event callback
// into Impl. Every reset happens with the mainloop lock held.
struct ContextUnref {
    void operator()(pa_context* context) const noexcept {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
using ContextPtr = std::unique_ptr<pa_context, ContextUnref>;

struct OperationUnref {
    void operator()(pa_operation* operation) const noexcept { pa_operation_unref(operation); }
};
using OperationPtr = std::unique_ptr<pa_operation, OperationUnref>;

struct ProplistFree {
    void operator()(pa_proplist* list) const noexcept { pa_proplist_free(list); }
};

// Stopping joins libpulse's thread, which may not happen with the mainloop lock held, so the
// destructor leaves its locked block before resetting `loop`.
struct MainloopFree {
    void operator()(pa_threaded_mainloop* loop) const noexcept {
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }
};
using MainloopPtr = std::unique_ptr<pa_threaded_mainloop, MainloopFree>;

// Every call into Impl from the caller's thread holds this lock, which is the lock libpulse's
// thread takes before running callbacks.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_loop); }
    MainloopLock(MainloopLock const&) = delete;
    MainloopLock& operator=(MainloopLock const&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

// How one request to the server ended.
enum class Completion { Done, Failed, ConnectionLost };

} // namespace

struct PulseAudioBackend::Impl {
    // The answer to a request that only succeeds or fails.
    struct Ack {
        // Lets on_success reach `loop` so it can signal the caller waiting in finish().
        Impl* self;
        bool succeeded = false;
    };

    audio::WakeSender wake; // guarded by the mainloop lock
    // Created and started by create() before any Impl method runs; the context callbacks run on
    // its thread.
    MainloopPtr loop;
    ContextPtr context; // guarded by the mainloop lock
    std::string server;  // id of the instance `context` is connected to; empty when none
    std::string no_server_text; // why the last attempt found no server
    // Every stream that a listing returned, by identity: the server instance and the index.
    std::map<std::string, std::pair<std::string, std::uint32_t>, std::less<>> listed;

    // --- libpulse thread -------------------------------------------------------------------

    static void on_context_state(pa_context* context, void* raw) noexcept {
        // `raw` is the Impl passed at pa_context_set_state_callback.
        auto* self = static_cast<Impl*>(raw);
        auto state = pa_context_get_state(context);
        // Only a connection that worked and broke is news for the loop; a failed attempt to
        // connect is the caller's own answer, and waking for it would make the loop retry at once.
        bool established = self->context.get() == context;
        if (established && (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED))
            self->notify_wake();
        // Signals on every state change, so the wait loop in ensure_connected reads the new state.
        pa_threaded_mainloop_signal(self->loop.get(), 0);
    }

    // Every event in the subscribed mask only wakes the loop; what changed is read back by the
    // next listing.
    static void on_subscription(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* raw) noexcept {
        static_cast<Impl*>(raw)->notify_wake();
    }

    // Wakes finish() whenever the operation leaves RUNNING, whether it is done or cancelled.
    static void on_operation_state(pa_operation*, void* raw) noexcept {
        pa_threaded_mainloop_signal(static_cast<Impl*>(raw)->loop.get(), 0);
    }

    void notify_wake() noexcept { wake.notify(); }

    // --- caller's thread, mainloop lock held -------------------------------------------------

    bool ready() const { return context && pa_context_get_state(context.get()) == PA_CONTEXT_READY; }

    // Waits for a request to end. A connection that breaks meanwhile cancels it.
    Completion finish(pa_operation* raw, bool const& succeeded) {
        // A null operation means the request was never sent; the context's state tells a refused
        // request from a broken connection.
        if (!raw)
            return ready() ? Completion::Failed : Completion::ConnectionLost;
        // Taking ownership here unreferences the operation on every return path below.
        OperationPtr operation(raw);
        // The caller holds the lock, so the operation cannot end unnoticed between the request and
        // this line.
        pa_operation_set_state_callback(raw, on_operation_state, this);
        // The wait releases the lock while blocked, which lets libpulse's thread run the reply
        // callback that sets `succeeded` before it signals.
        while (pa_operation_get_state(raw) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop.get());
        // A cancelled operation, or a context no longer READY, counts as a lost connection even
        // when a reply came in.
        if (pa_operation_get_state(raw) != PA_OPERATION_DONE || !ready())
            return Completion::ConnectionLost;
        // `succeeded` refers to the caller's answer struct, which the reply callback filled.
        return succeeded ? Completion::Done : Completion::Failed;
    }

    // Clearing `server` together with `context` keeps `server` empty whenever there is no
    // connection.
    void drop_connection() {
        context.reset();
        server.clear();
    }

    // Connected: true. No server running: false (the next call tries again). Refused: a text.
    Result<bool> ensure_connected() {
        // A context that is failed, terminated or not yet ready is never reused; it is dropped and
        // a fresh one is built.
        if (ready())
            return true;
        drop_connection();
        // The properties name this client to the server.
        std::unique_ptr<pa_proplist, ProplistFree> properties(pa_proplist_new());
        pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, PRODUCT_NAME.data());
        pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, IDENTIFIER.data());
        ContextPtr fresh(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop.get()), PRODUCT_NAME.data(),
                                                      properties.get()));
        // A context that cannot be created is an internal error, not "no server".
        if (!fresh)
            return fail(pulse_error_text(PA_ERR_INTERNAL));
        // Runs on every new connection attempt, right after the context exists.
        close_on_exec_everything();
        // Installed before connecting, so the wait below sees every state change. While the
        // context sits in `fresh` and not in `context`, on_context_state only signals and never
        // wakes.
        pa_context_set_state_callback(fresh.get(), on_context_state, this);
        // With NOAUTOSPAWN an absent server yields an error code instead of a newly started
        // server.
        if (pa_context_connect(fresh.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return connect_failure(pa_context_errno(fresh.get()));
        while (true) {
            auto state = pa_context_get_state(fresh.get());
            if (state == PA_CONTEXT_READY)
                break;
            if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
                return connect_failure(pa_context_errno(fresh.get()));
            // Released until on_context_state signals the next state change.
            pa_threaded_mainloop_wait(loop.get());
        }
        // Only a READY context is published; from here on a break in it wakes the loop.
        context = std::move(fresh);
        // When start_session fails it drops this context again, so `context` never stays set
        // without `server`.
        return start_session();
    }

    // With PA_ERR_CONNECTIONREFUSED this returns false and sets no_server_text; a code outside
    // means_no_server's list becomes a failure text instead.
    Result<bool> connect_failure(int code) {
        if (means_no_server(code)) {
            no_server_text = "Core Audio: servidor de som indisponível: " + std::string(pa_strerror(code));
            return false;
        }
        return fail(pulse_error_text(code));
    }

    // Learns which server instance answered, and asks to be told of every stream change.
    Result<bool> start_session() {
        struct Info {
            Impl* self;
            std::optional<std::uint32_t> cookie;
            bool succeeded = false;
        } info{this, std::nullopt};
        // A captureless lambda converts to libpulse's C callback. A null server_info leaves
        // `succeeded` false, so finish() returns Failed.
        auto on_info = [](pa_context*, pa_server_info const* server_info, void* raw) noexcept {
            auto* info = static_cast<Info*>(raw);
            if (server_info) {
                info->cookie = server_info->cookie;
                info->succeeded = true;
            }
            pa_threaded_mainloop_signal(info->self->loop.get(), 0);
        };
        auto got = finish(pa_context_get_server_info(context.get(), on_info, &info), info.succeeded);
        if (got != Completion::Done)
            return lost_or_failed(got);

        // The event callback is installed before subscribing, so events from the moment the
        // subscription takes effect reach it.
        pa_context_set_subscribe_callback(context.get(), on_subscription, this);
        Ack ack{this};
        auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SINK |
                                                        PA_SUBSCRIPTION_MASK_SERVER);
        got = finish(pa_context_subscribe(context.get(), mask, on_success, &ack), ack.succeeded);
        if (got != Completion::Done)
            return lost_or_failed(got);
        // Set only after both requests succeed. The cookie has a value because Done requires
        // `succeeded`, which on_info sets together with it.
        server = server_id_from_cookie(*info.cookie);
        return true;
    }

    Result<bool> lost_or_failed(Completion got) {
        // The error code is read before drop_connection destroys the context.
        int code = context ? pa_context_errno(context.get()) : PA_ERR_CONNECTIONTERMINATED;
        drop_connection();
        // A connection lost mid-request is reported like no server: false with a fixed text, which
        // the callers turn into their own answer.
        if (got == Completion::ConnectionLost) {
            no_server_text = "Core Audio: servidor de som indisponível: " + std::string(pa_strerror(PA_ERR_CONNECTIONTERMINATED));
            return false;
        }
        return fail(pulse_error_text(code));
    }

    static void on_success(pa_context*, int success, void* raw) noexcept {
        auto* ack = static_cast<Ack*>(raw);
        ack->succeeded = success != 0;
        pa_threaded_mainloop_signal(ack->self->loop.get(), 0);
    }

    Result<std::vector<audio::AudioStream>> list_streams() {
        // TRY passes a refusal text on; false (no server) becomes a failure carrying
        // no_server_text.
        if (!TRY(ensure_connected()))
            return fail(no_server_text);
        struct Listing {
            Impl* self;
            std::vector<audio::AudioStream> streams;
            std::vector<std::uint32_t> indexes;
            bool succeeded = false;
        } listing{this, {}};
        // libpulse calls this once per sink input with end == 0, then once more with end > 0 on
        // success or end < 0 on error, and only that last call signals the waiter.
        auto on_item = [](pa_context*, pa_sink_input_info const* item, int end, void* raw) noexcept {
            auto* listing = static_cast<Listing*>(raw);
            if (end != 0) {
                listing->succeeded = end > 0;
                pa_threaded_mainloop_signal(listing->self->loop.get(), 0);
                return;
            }
            auto pid = parse_process_id(pa_proplist_gets(item->proplist, PROCESS_ID_PROPERTY));
            if (!pid)
                return; // plumbing: no application behind it
            // The lambda is noexcept, so any exception from building the identity is caught here
            // rather than escaping into libpulse.
            try {
                auto identity = audio::make_session_identity(listing->self->server, std::to_string(item->index));
                // `streams` and `indexes` grow together, so position i in each describes the same
                // sink input.
                listing->streams.push_back({std::move(identity), *pid, item->mute != 0});
                listing->indexes.push_back(item->index);
            } catch (...) {
                listing->succeeded = false;
            }
        };
        auto got = finish(pa_context_get_sink_input_info_list(context.get(), on_item, &listing), listing.succeeded);
        if (got != Completion::Done) {
            // TRY returns a refusal text at once; a lost connection gives false and falls through
            // to the no-server text.
            TRY(lost_or_failed(got));
            return fail(no_server_text);
        }
        // Entries are only added or updated, never removed, so identities from an earlier server
        // instance stay known and set_mute can report them Gone.
        for (std::size_t i = 0; i < listing.streams.size(); ++i)
            listed.insert_or_assign(listing.streams[i].identity, std::pair{server, listing.indexes[i]});
        return std::move(listing.streams);
    }

    Result<audio::MuteOutcome> set_mute(std::string const& identity, bool muted) {
        // An identity that was never listed fails, unlike one that was listed and has since ended,
        // which is Gone.
        auto found = listed.find(identity);
        if (found == listed.end())
            return fail(SESSION_NOT_FOUND_TEXT);
        // Copied out of the map entry, because ensure_connected below may replace `server`.
        auto const [stream_server, index] = found->second;
        // No server, or another instance: the stream's server has ended, and its streams with it.
        if (!TRY(ensure_connected()) || server != stream_server)
            return audio::MuteOutcome::Gone;
        Ack ack{this};
        auto got = finish(pa_context_set_sink_input_mute(context.get(), index, muted ? 1 : 0, on_success, &ack),
                          ack.succeeded);
        if (got == Completion::Done)
            return audio::MuteOutcome::Set;
        if (got == Completion::ConnectionLost) {
            drop_connection();
            return audio::MuteOutcome::Gone; // the server went away, and its streams with it
        }
        // Failed while the context is still READY: NOENTITY means the sink input has ended; any
        // other code becomes a failure text.
        int code = pa_context_errno(context.get());
        if (code == PA_ERR_NOENTITY)
            return audio::MuteOutcome::Gone;
        return fail(pulse_error_text(code));
    }
};

PulseAudioBackend::PulseAudioBackend(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// The context is dropped under the lock, so its callbacks are cleared while libpulse's thread is
// held off; the loop stops only after the lock is released.
PulseAudioBackend::~PulseAudioBackend() {
    {
        MainloopLock lock(m_impl->loop.get());
        m_impl->drop_connection();
    }
    m_impl->loop.reset(); // stops libpulse's thread
}

// The mainloop thread starts here, but no connection is made until the first call that needs one.
Result<std::unique_ptr<PulseAudioBackend>> PulseAudioBackend::create() {
    auto impl = std::make_unique<Impl>();
    impl->loop.reset(pa_threaded_mainloop_new());
    if (!impl->loop)
        return fail(pulse_error_text(PA_ERR_INTERNAL));
    // Names libpulse's thread.
    pa_threaded_mainloop_set_name(impl->loop.get(), "vrel-pulse");
    if (pa_threaded_mainloop_start(impl->loop.get()) < 0)
        return fail(pulse_error_text(PA_ERR_INTERNAL));
    return std::make_unique<PulseAudioBackend>(std::move(impl));
}

// Holds the mainloop lock for the whole request; finish() releases it only while waiting.
Result<std::vector<audio::AudioStream>> PulseAudioBackend::list_streams() {
    MainloopLock lock(m_impl->loop.get());
    return m_impl->list_streams();
}

Result<audio::MuteOutcome> PulseAudioBackend::set_mute(std::string const& identity, bool muted) {
    MainloopLock lock(m_impl->loop.get());
    return m_impl->set_mute(identity, muted);
}

void PulseAudioBackend::attach_wake(audio::WakeSender wake) {
    // libpulse's thread reads it only while holding the same lock.
    MainloopLock lock(m_impl->loop.get());
    m_impl->wake = std::move(wake);
}

} // namespace vrel::platform
