// The least any program can do to mute and unmute other applications' streams: one libpulse
// connection, one request after the other, each waited for. For each line read on standard
// input it runs one round and prints the microseconds that muting every stream took and then
// unmuting them, "mute_us unmute_us", so that a driver can interleave its rounds with the
// helper's under the same load. Streams without an application process id are left alone, as
// the helper leaves them; so is the stream of --spare PID. The streams are listed once, at start.
//
//     bare_pulse_mute_loop [--spare PID]

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Connection {
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = nullptr;

    ~Connection() {
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_mainloop_free(loop);
    }

    void run_until(pa_operation* operation) {
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_mainloop_iterate(loop, 1, nullptr);
        pa_operation_unref(operation);
    }
};

struct Listing {
    std::vector<std::uint32_t> indexes;
    std::string spare;
};

void on_item(pa_context*, pa_sink_input_info const* item, int end, void* raw) {
    if (end)
        return;
    auto* listing = static_cast<Listing*>(raw);
    char const* pid = pa_proplist_gets(item->proplist, "application.process.id");
    if (pid && listing->spare != pid)
        listing->indexes.push_back(item->index);
}

void on_done(pa_context*, int success, void*) {
    if (!success) {
        std::fprintf(stderr, "a mute was refused\n");
        std::exit(1);
    }
}

double mute_all(Connection& connection, std::vector<std::uint32_t> const& indexes, int muted) {
    auto start = std::chrono::steady_clock::now();
    for (auto index : indexes)
        connection.run_until(pa_context_set_sink_input_mute(connection.context, index, muted, on_done, nullptr));
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    Listing listing;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--spare") == 0)
            listing.spare = argv[i + 1];
    Connection connection;
    connection.context = pa_context_new(pa_mainloop_get_api(connection.loop), "bare mute loop");
    if (pa_context_connect(connection.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return 1;
    while (true) {
        auto state = pa_context_get_state(connection.context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            std::fprintf(stderr, "no server: %s\n", pa_strerror(pa_context_errno(connection.context)));
            return 1;
        }
        pa_mainloop_iterate(connection.loop, 1, nullptr);
    }
    connection.run_until(pa_context_get_sink_input_info_list(connection.context, on_item, &listing));
    std::printf("%zu streams\n", listing.indexes.size());
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        double muting = mute_all(connection, listing.indexes, 1);
        double unmuting = mute_all(connection, listing.indexes, 0);
        std::printf("%.1f %.1f\n", muting, unmuting);
        std::fflush(stdout);
    }
    return 0;
}
