#!/usr/bin/env python3
"""A sound server that stops answering (SIGSTOP) while the tab navigates with a call open: the
helper's release hangs, and the window still answers: the page loads again, commands answer and
a click on the bar reaches the web system. Many more reloads meanwhile leave the program able to
wait for a person: a visible update check still asks its question. Once the server goes on, the
audio comes back."""

import signal
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.audio import OTHER_APP, outcome, value  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.doubles import UPDATE_HOST, Answer  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.pulse import Pulse  # noqa: E402
from vrel_e2e.tab_bar import new_tab_centre  # noqa: E402
from vrel_e2e.updates import CHECK_FAILED, MANIFEST_PATH, SILENT_DELAY, answer_question, wait_question  # noqa: E402
from vrel_e2e.web_system import WebSystem  # noqa: E402

# More navigations than the program has threads for work that waits (its blocking pool holds 32).
RELOADS = 40


def case(world):
    pulse = Pulse(world)
    pulse.play(OTHER_APP)
    web = WebSystem(world)
    app = world.start_desktop()
    expect(web.wait("ready", timeout=40), "the web system's page never got ready in the tab")
    value(web.order("acquire"), "the acquire")
    expect(pulse.wait_muted(OTHER_APP, True), "the acquire did not mute")
    # The silent check of the start finds no manifest yet and is over before the server stops.
    silent_line = f"[Vrel Quivra] {CHECK_FAILED}\n"
    expect(wait_until(lambda: silent_line in app.output(), SILENT_DELAY + 30),
           f"the silent update check did not end: {app.output()!r}")

    pulse.daemon.send_signal(signal.SIGSTOP)
    try:
        mark = web.mark()
        value(web.order("reload"), "reload")
        expect(web.wait("ready", since=mark, timeout=30), "the page did not load again while the helper hung")
        # A busy machine may take a while to bring the reloaded page back to its orders.
        outcome(web.invoke("read_session", timeout=60), "a session read")
        window = world.x.wait_for_window(WINDOW_TITLE)
        geometry = world.x.geometry(window)
        x, y = new_tab_centre(1)
        mark = web.mark()
        world.x.click(geometry.x + x, geometry.y + y)
        expect(web.wait_command(lambda c: c.get("action") == "new", since=mark), "the bar's click did not arrive")

        # Every reload ends the page that held the call, whose release still waits for the helper.
        for reload in range(RELOADS):
            mark = web.mark()
            value(web.order("reload", timeout=60), f"reload {reload + 1}")
            expect(web.wait("ready", since=mark, timeout=60), f"the page did not load again after reload {reload + 1}")
        world.double.route(UPDATE_HOST, MANIFEST_PATH, Answer(
            200, b'{"version":"1.0.4","url":"https://www.vrel.com.br/downloads/windows/vrel-quivra-1.0.4.zip",'
                 b'"signature":"c2lnbmF0dXJl","notes":"Testes"}', "application/json"))
        answer = web.invoke("check_desktop_update")
        expect(answer and answer.get("ok") and answer.get("value") is None,
               f"check_desktop_update answered {answer}")
        answer_question(world, wait_question(world, timeout=30), accept=False)
    finally:
        pulse.daemon.send_signal(signal.SIGCONT)
    expect(pulse.wait_muted(OTHER_APP, False, timeout=30), "the audio did not come back once the server went on")
    expect(app.running(), "the program ended")


run_case(case)
