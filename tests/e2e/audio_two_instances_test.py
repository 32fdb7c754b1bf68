#!/usr/bin/env python3
"""Two desktops at once: while the first holds a call, the second's acquire is refused with the
helper's text for another announcing instance."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.audio import OTHER_APP, outcome, value  # noqa: E402
from vrel_e2e.pulse import Pulse  # noqa: E402
from vrel_e2e.web_system import WebSystem  # noqa: E402

OTHER_INSTANCE = "Outra instância do Vrel Quivra está anunciando. Aguarde a chamada terminar e tente novamente."


def case(world):
    pulse = Pulse(world)
    pulse.play(OTHER_APP)
    web = WebSystem(world)
    first = world.start_desktop()
    expect(web.wait("ready", timeout=40), "the first page never got ready")
    token = value(web.order("acquire"), "the first instance's acquire")
    expect(token == f"{first.pid}-1", f"token {token!r}")
    expect(pulse.wait_muted(OTHER_APP, True), "the first acquire did not mute")

    mark = web.mark()
    second = world.start_desktop()
    expect(web.wait("ready", since=mark, timeout=40), "the second page never got ready")
    # Orders go to whichever page polled last; the first instance's page succeeds, the second's
    # is refused. Ask until the second one has answered.
    answers = []
    for _ in range(12):
        answer = outcome(web.order("acquire"), "an acquire")
        answers.append(answer)
        if not answer["ok"]:
            break
    refused = [a["error"] for a in answers if not a["ok"]]
    granted = [a["value"] for a in answers if a["ok"]]
    expect(refused == [OTHER_INSTANCE], f"the second instance's acquire answered {refused!r}")
    expect(all(t.startswith(f"{first.pid}-") for t in granted), f"tokens {granted!r}")
    expect(first.running() and second.running(), "an instance ended")


run_case(case)
