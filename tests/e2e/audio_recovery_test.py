#!/usr/bin/env python3
"""A desktop killed outright during a call, its helper with it: the next start's helper recovery
gives the other application its audio back. Where a session vanished meanwhile, the start-up
shows a message, the page sees the recovery text with its marker, and acknowledging it (which
needs a running helper) clears it."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.audio import OTHER_APP, audio_helper_of, error, kill9, value  # noqa: E402
from vrel_e2e.dialogs import wait_for_message_dialogs  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.pulse import Pulse  # noqa: E402
from vrel_e2e.web_system import WebSystem  # noqa: E402

UNAVAILABLE = "Controle de áudio indisponível"
RECOVERY_REQUIRED = ("AUDIO_RECOVERY_REQUIRED:1 sessões de áudio mudaram após uma interrupção. Confira e restaure "
                     "o áudio dos aplicativos no mixer do Windows e confirme abaixo.")


def started(world, web):
    mark = web.mark()
    app = world.start_desktop()
    expect(web.wait("ready", since=mark, timeout=40), "the web system's page never got ready in the tab")
    return app


def killed_during_a_call(world, web, pulse, app):
    value(web.order("acquire"), "the acquire")
    expect(pulse.wait_muted(OTHER_APP, True), "the acquire did not mute the other application")
    helper = audio_helper_of(app.pid)
    kill9(helper)  # first, so that it cannot restore when its input ends
    kill9(app.pid)
    expect(wait_until(lambda: not Path(f"/proc/{helper}").exists() and not app.running(), 15), "still running")
    expect(pulse.muted(OTHER_APP) is True, "the other application got its audio back without a recovery")


def case(world):
    pulse = Pulse(world)
    other = pulse.play(OTHER_APP)
    web = WebSystem(world)

    app = started(world, web)
    expect(error(web.invoke("desktop_audio_acknowledge_recovery"), "acknowledge") == UNAVAILABLE,
           "acknowledge without a helper")
    expect(audio_helper_of(app.pid) is None, "acknowledge started a helper")
    killed_during_a_call(world, web, pulse, app)

    # The next start finds the journal, starts the helper, and its recovery unmutes.
    app = started(world, web)
    expect(pulse.wait_muted(OTHER_APP, False), "the start-up recovery did not restore the other application")
    expect(audio_helper_of(app.pid), "no helper was started for the pending journal")
    expect(not world.x.find_windows("Vrel Quivra — Atualizações"), "a message was shown for a full recovery")
    expect(value(web.invoke("desktop_audio_acknowledge_recovery"), "acknowledge") is None, "acknowledge")
    killed_during_a_call(world, web, pulse, app)

    # The other application's stream vanishes before the next start: it cannot be put back.
    world.processes.stop(other)
    app = started(world, web)
    wait_for_message_dialogs(world, 1)
    world.screenshot("pending-recovery")
    expect(error(web.invoke("desktop_audio_capabilities"), "capabilities") == RECOVERY_REQUIRED,
           "capabilities during a pending recovery")
    expect(value(web.invoke("desktop_audio_acknowledge_recovery"), "acknowledge") is None, "acknowledge")
    expect(value(web.invoke("desktop_audio_capabilities"), "capabilities") == {"protocol": 1},
           "capabilities after the acknowledgement")
    expect(app.running(), "the program ended")


run_case(case)
