/*
 * Wraps ControlLock with a held flag, so a repeated take or release returns at once without
 * touching the lock.
 */
#include "core/audio/audio_control_lock.h"

#include <cstdio>

namespace vrel::audio {

Result<void> AudioControlLock::take() {
    if (m_held)
        return {};
    if (TRY(m_lock.try_take()) == LockAttempt::HeldElsewhere)
        return fail(ANOTHER_INSTANCE);
    m_held = true;
    return {};
}

Result<void> AudioControlLock::release() {
    if (!m_held)
        return {};
    TRY(m_lock.release());
    // The flag clears only after the lock's release succeeds, so a failed release can be tried
    // again.
    m_held = false;
    return {};
}

void AudioControlLock::close() {
    if (auto released = release(); !released)
        std::fprintf(stderr, "Falha ao liberar o controle de áudio: %s\n", released.error().text.c_str());
}

} // namespace vrel::audio
