#pragma once
// The updater that the update flow drives: check the manifest, fetch and verify the package,
// install it, start the program again. The platform provides it (src/platform/update) and installs
// a way to build one into the App at start-up; tests give their own.
//
// Threads. Every method may wait for the network or the disk: the flow calls them on the
// runtime's blocking pool only, never on a worker or the main thread. An Updater is used by one
// flow at a time and dropped at its end.
//
// Errors. Texts for standard error and tests only; the flow reports its own fixed texts.

#include "core/update/update_manifest.h"
#include "core/util/result.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vrel {

class App;

class Updater {
public:
    virtual ~Updater() = default;

    // Fetches and reads the manifest at the update endpoint. None when it offers no version newer
    // than the running one; fails when the endpoint cannot be reached or its answer is no manifest.
    virtual Result<std::optional<UpdateManifest>> check() = 0;

    // Fetches the whole package named by `manifest` into memory and verifies its signature against
    // the configured key and the manifest's version; answers the new program file's bytes, taken
    // from the package. Nothing is written anywhere.
    virtual Result<std::vector<unsigned char>> download(UpdateManifest const& manifest) = 0;

    // Replaces the running program file with `program`, atomically. On failure the running program
    // file is as it was.
    virtual Result<void> install(std::vector<unsigned char> const& program) = 0;

    // Starts the program file again, detached, with this process's arguments. The caller then ends
    // this process (WindowHost::request_exit(0)).
    virtual Result<void> restart() = 0;
};

using UpdaterFactory = std::function<Result<std::unique_ptr<Updater>>()>;

// The way flows build their updater, a member of the App; installed once at start-up. Any thread.
struct UpdateService {
    std::atomic<std::shared_ptr<UpdaterFactory const>> factory;
};

// Makes `factory` the way every later flow builds its updater. Any thread; call it at start-up,
// before the first command can arrive. Without it, a flow ends with "Não foi possível preparar a
// atualização.".
void install_updater_factory(App&, UpdaterFactory factory);

} // namespace vrel
