// The desktop's half of a large workspace_sync, stage by stage, for run-bench: the command layer
// of the program on a FakeHost (no display, no web process), so that what the desktop itself
// spends on a long list shows apart from the pages and the channel. The argument text is the one
// the fake web system sends (the short array form). For each size it prints the median, over
// ROUNDS rounds, of:
//   parse      the argument text into a JSON document (parse_arguments)
//   decode     the snapshot read from it (read_front_snapshot)
//   validate   the list's checks (validate_front_snapshot)
//   snapshot   a copy of the tab list (snapshot_tabs)
//   json       the snapshot's JSON text, the "desktop-tabs" payload (write_tabs_snapshot)
//   reply      the JSON text of a tabs_action answer (tabs_action_result_json)
//   command    the whole command from its request to its answer (invoke_handler), the list put
//              in place and published included; every round a sync of the size and one of 1 tab
//
//   vrel_bench_tab_sync [ROUNDS] [SIZE...]        defaults: 5 rounds; 1000 10000 100000

#include "core/app/app.h"
#include "core/app/command_table.h"
#include "core/channel/arguments.h"
#include "core/channel/front_snapshot.h"
#include "core/channel/invoke_handler.h"
#include "core/ground/states.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_list.h"
#include "core/tab/workspace.h"
#include "platform/fake/fake_host.h"
#include "platform/url/guri_url_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vrel;
using Clock = std::chrono::steady_clock;

constexpr char QUIVRA_URL[] = "https://quivra.vrel.com.br/app";
constexpr char BAR_URL[] = "vrel://localhost/index.html";

double median(std::vector<double> values) {
    std::ranges::sort(values);
    auto const middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Work> double time_ms(Work&& work) {
    auto const start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The arguments of workspace_sync as the fake web system writes them: [active, [[id, title, loading], ...]].
std::string sync_arguments(std::uint64_t lease, std::uint64_t sequence, std::size_t count) {
    std::string tabs;
    for (std::size_t i = 0; i < count; ++i) {
        auto const n = std::to_string(i);
        tabs += (i ? ",[\"workspace-" : "[\"workspace-") + n + "\",\"" + n + "\",false]";
    }
    return "{\"lease\":" + std::to_string(lease) + ",\"sequence\":" + std::to_string(sequence) +
           ",\"snapshot\":[\"workspace-0\",[" + tabs + "]]}";
}

Answer call(App& app, std::string command, std::string arguments, ViewId caller) {
    // The row, as the shell's permission check finds it before it hands the request on.
    auto const* row = find_command_row(command);
    if (row == nullptr || row->task == nullptr) {
        std::fprintf(stderr, "no program command %s\n", command.c_str());
        std::exit(1);
    }
    auto answered = std::make_shared<std::promise<Answer>>();
    auto future = answered->get_future();
    Request request{std::move(command), std::move(arguments), caller,
                    [answered](Answer answer) { answered->set_value(std::move(answer)); }};
    invoke_handler(app, *row, std::move(request));
    return future.get();
}

} // namespace

int main(int argc, char** argv) {
    int const rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::size_t> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = {1000, 10000, 100000};

    FakeHost host;
    host.set_view("quivra", BAR_URL);
    host.set_view("tab-0", QUIVRA_URL);
    App app(host,
            AppSettings{std::nullopt, "/nonexistent/audio-recovery", 0, nullptr,
                        std::make_shared<platform::GUriUrlReader>()},
            std::make_unique<Runtime>(4, 2));
    auto const lease = std::stoull(call(app, "workspace_connect", "{}", ViewId::Tab).json);
    std::uint64_t sequence = 0;

    std::printf("the desktop's half of a workspace_sync, medians of %d rounds (ms)\n", rounds);
    std::printf("%8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "tabs", "parse", "decode", "validate", "snapshot", "json",
                "reply", "command", "back to 1");
    for (auto const size : sizes) {
        std::map<std::string, std::vector<double>> times;
        for (int round = 0; round < rounds; ++round) {
            auto const text = sync_arguments(lease, ++sequence, size);
            nlohmann::json parsed;
            times["parse"].push_back(time_ms([&] { parsed = parse_arguments(text); }));
            Result<FrontSnapshot> snapshot;
            times["decode"].push_back(time_ms([&] { snapshot = read_front_snapshot(parsed["snapshot"]); }));
            Result<void> valid;
            times["validate"].push_back(time_ms([&] { valid = validate_front_snapshot(*snapshot); }));
            if (!snapshot || !valid) {
                std::fprintf(stderr, "the list was refused\n");
                return 1;
            }

            Answer answer;
            times["command"].push_back(time_ms([&] { answer = call(app, "workspace_sync", text, ViewId::Tab); }));
            if (!answer.success) {
                std::fprintf(stderr, "workspace_sync answered %s\n", answer.json.c_str());
                return 1;
            }
            Result<TabsSnapshot> copy;
            times["snapshot"].push_back(time_ms([&] { copy = snapshot_tabs(app); }));
            std::string json;
            times["json"].push_back(time_ms([&] { write_tabs_snapshot(*copy, json); }));
            std::string reply;
            times["reply"].push_back(time_ms([&] { reply = tabs_action_result_json(*copy); }));

            auto const one = sync_arguments(lease, ++sequence, 1);
            times["back to 1"].push_back(time_ms([&] { answer = call(app, "workspace_sync", one, ViewId::Tab); }));
            if (!answer.success) {
                std::fprintf(stderr, "workspace_sync of one tab answered %s\n", answer.json.c_str());
                return 1;
            }
        }
        std::printf("%8zu", size);
        for (auto const* stage : {"parse", "decode", "validate", "snapshot", "json", "reply", "command", "back to 1"})
            std::printf(" %8.1f", median(times[stage]));
        std::printf("\n");
    }
    return 0;
}
