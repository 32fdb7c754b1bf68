#!/usr/bin/env python3
"""The web system's calls page takes the computer's audio and gives it back: another
application's stream (pacat) is muted while a call is open and restored when the last call ends,
the page's own web process keeps playing; a reload or a crashed web process ends the calls before
the next page runs; a helper killed outright makes the next release fail with the pipe's text
and is never started again."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.audio import OTHER_APP, PAGE_GONE, audio_helper_of, error, kill9, playing_page, value  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.pulse import Pulse  # noqa: E402
from vrel_e2e.web_system import WebSystem  # noqa: E402

BROKEN_PIPE = "Broken pipe (os error 32)"


def case(world):
    pulse = Pulse(world)
    pulse.play(OTHER_APP)
    web = WebSystem(world)
    app = world.start_desktop()
    globals_report = web.wait("globals", timeout=40)
    expect(globals_report, "the web system's page never loaded in the tab")
    document = globals_report["globals"]["__VREL_QUIVRA_AUDIO_DOCUMENT__"]["value"]

    expect(value(web.invoke("desktop_audio_capabilities"), "capabilities") == {"protocol": 1}, "capabilities")
    expect(audio_helper_of(app.pid) is None, "capabilities started a helper without a pending journal")
    own = playing_page(world, web, pulse, app.pid)

    # Two calls: the other application is muted, the page's own web process is not.
    first = value(web.order("acquire"), "the first acquire")
    second = value(web.invoke("desktop_audio_acquire", {"documentId": document}), "the second acquire")
    expect((first, second) == (f"{app.pid}-1", f"{app.pid}-2"), f"tokens {first!r}, {second!r}")
    expect(pulse.wait_muted(OTHER_APP, True), f"the other application is not muted: {pulse.streams()}")
    expect(all(not s["muted"] for s in pulse.streams_of([own])), f"the page's own tone was muted: {pulse.streams()}")

    # The first release keeps the mute, the last one restores it; unknown and repeated are no-ops.
    expect(value(web.invoke("desktop_audio_release", {"token": first}), "release") is None, "release answer")
    expect(pulse.muted(OTHER_APP) is True, "releasing one of two calls restored the other application")
    expect(value(web.invoke("desktop_audio_release", {"token": second}), "release") is None, "release answer")
    expect(pulse.wait_muted(OTHER_APP, False), "the last release did not restore the other application")
    for token in (second, "1-999", ""):
        expect(value(web.invoke("desktop_audio_release", {"token": token}), f"release of {token!r}") is None,
               f"release of {token!r}")

    # Only the loaded document's identity takes the audio.
    for stale in ("", "another-document"):
        expect(error(web.invoke("desktop_audio_acquire", {"documentId": stale}), f"acquire with {stale!r}")
               == PAGE_GONE, f"acquire with {stale!r}")

    # A reload ends the call before the new page runs; its token is then a no-op.
    token = value(web.order("acquire"), "acquire before the reload")
    expect(pulse.wait_muted(OTHER_APP, True), "the acquire before the reload did not mute")
    mark = web.mark()
    value(web.order("reload"), "reload")
    loaded = web.wait("loaded", since=mark, timeout=30)
    expect(loaded, "the page did not load again")
    expect(pulse.muted(OTHER_APP) is False, "the other application was still muted when the new page ran")
    # Orders go to the new page once it asks for them.
    expect(web.wait("ready", since=mark, timeout=30), "the reloaded page never got ready")
    expect(value(web.invoke("desktop_audio_release", {"token": token}), "old token") is None, "old token")

    # The helper killed outright (and gone): the next release of an open call answers the pipe's text.
    token = value(web.order("acquire"), "acquire before the helper dies")
    helper = audio_helper_of(app.pid)
    expect(helper, "no audio helper runs")
    kill9(helper)
    expect(wait_until(lambda: not Path(f"/proc/{helper}").exists(), 15), "the killed helper was never reaped")
    expect(error(web.invoke("desktop_audio_release", {"token": token}), "release after the helper died")
           == BROKEN_PIPE, "release after the helper died")
    expect(error(web.order("acquire"), "acquire after the helper died") == BROKEN_PIPE, "acquire after it died")
    expect(audio_helper_of(app.pid) is None, "a new helper was started")
    expect(app.running(), "the program ended")


run_case(case)
