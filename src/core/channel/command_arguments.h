#pragma once
// The decoded arguments of each command, in the order they are decoded.

#include "core/channel/front_snapshot.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vrel {

struct NoArguments {};

struct AudioReleaseArguments {
    std::string token;
};

struct AudioAcquireArguments {
    std::string document_id; // "documentId"
};

struct WriteSessionArguments {
    std::string value;
};

struct WorkspaceSyncArguments {
    std::uint64_t lease = 0;
    std::uint64_t sequence = 0;
    FrontSnapshot snapshot;
};

struct WorkspaceDisconnectArguments {
    std::uint64_t lease = 0;
};

struct WorkspaceErrorArguments {
    std::string message;
    std::uint64_t lease = 0;
};

struct TabTitleArguments {
    std::string title;
};

struct TabOpenLinkArguments {
    std::string url;
};

struct TabShortcutArguments {
    std::string action;
};

struct TabsActionArguments {
    std::string action;
    std::optional<std::string> id; // absent and null alike: no id
};

} // namespace vrel
