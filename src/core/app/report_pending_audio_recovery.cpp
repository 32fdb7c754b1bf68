/*
 * Runs the audio recovery check on the Audio state. Only when the check fails does it show the
 * failure text as an error message, with a fixed prefix added and the recovery markers taken out.
 */
#include "core/app/report_pending_audio_recovery.h"

#include "core/desktop_audio/audio_control.h"
#include "core/ground/show_message.h"
#include "core/ground/states.h"

namespace vrel {

namespace {

constexpr char PENDING_RECOVERY_PREFIX[] = "Recuperação de áudio pendente: ";

// Every occurrence of the marker in the text as it came, wherever it stands.
std::string without_marker(std::string_view text) {
    constexpr std::string_view MARKER = AUDIO_RECOVERY_MARKER;
    std::string cleaned;
    // Each pass keeps the text before the next marker and drops the marker, searching the rest
    // again. So markers standing side by side are all removed.
    for (auto at = text.find(MARKER); at != std::string_view::npos; at = text.find(MARKER)) {
        cleaned += text.substr(0, at);
        text.remove_prefix(at + MARKER.size());
    }
    return cleaned + std::string(text);
}

} // namespace

void report_pending_audio_recovery(App& app) {
    auto checked = check_audio_recovery(audio_state(app));
    if (!checked)
        show_message(app, PENDING_RECOVERY_PREFIX + without_marker(checked.error().text),
                     MessageKind::Error);
}

} // namespace vrel
