#!/usr/bin/env python3
"""When the web system does not answer, the tab shows the failure page once its load watchdog
fires, and its retry loads the web system; a crashed tab (its web process killed) shows the
failure page as well; and when the workspace page's web process ends while it is connected, that
counts as a disconnect, so a close request then closes the window."""

import os
import signal
import sys
import time
from dataclasses import replace
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, facts, run_case  # noqa: E402
from vrel_e2e.doubles import QUIVRA_HOST, page  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.recovery_page import (RECOVERY_BACKGROUND, below, heading_ink, retry_point,  # noqa: E402
                                    tab_web_process)
from vrel_e2e.tab_bar import read_tabs, start_with_bar  # noqa: E402
from vrel_e2e.web_system import PAGE_COLOUR, WebSystem  # noqa: E402


def case(world):
    web = WebSystem(world)
    watchdog_seconds = facts.watchdog_seconds()
    hung = replace(page("workspace.html"), delay=watchdog_seconds + 15)
    world.double.route(QUIVRA_HOST, "/", hung)
    app, window = start_with_bar(world)
    geometry = world.x.geometry(window)
    asked = world.double.wait_for(lambda r: r.host == QUIVRA_HOST and r.path == "/", timeout=15)
    expect(asked, "the tab never asked the web system for its page")

    # The failure page after the watchdog's delay, not before.
    connecting = heading_ink(world.screenshot("recovery-connecting"), geometry)
    # The watchdog started before the request reached the double, by up to a few seconds on a
    # busy machine: 5 s after the request it has surely not fired.
    time.sleep(max(0.0, asked.at + 5 - time.monotonic()))
    expect(heading_ink(world.screenshot("recovery-connecting"), geometry) == connecting,
           "the tab's page changed within 5 s of the request")

    def failure_shown():
        ink = heading_ink(world.screenshot("recovery-failure"), geometry)
        return ink is not None and ink != connecting and below(world, geometry, RECOVERY_BACKGROUND) > 0.8

    # The watchdog fires its delay after the navigation started, which is at most that long before
    # the request arrived: wait until 10 s past that, well before the hung page would answer.
    deadline = asked.at + watchdog_seconds + 10
    expect(wait_until(failure_shown, max(0.0, deadline - time.monotonic())),
           f"the failure page did not appear after {watchdog_seconds} s (see recovery-failure.png)")
    failure = heading_ink(world.screenshot("recovery-failure"), geometry)
    tabs = read_tabs(world.screenshot("bar"), geometry)
    expect(len(tabs) == 1, f"the bar shows {tabs} with the failure page")

    # The web system answers again; the retry loads it.
    world.double.route(QUIVRA_HOST, "/", page("workspace.html"))
    point = retry_point(world, geometry)
    expect(point, "no retry button on the failure page (see recovery-failure.png)")
    mark = web.mark()
    world.x.click(*point)
    ready = web.wait("ready", since=mark, timeout=60)
    expect(ready and ready["connected"]["ok"] and ready["synced"]["ok"],
           f"after the retry the web system's page went {ready}")
    expect(wait_until(lambda: below(world, geometry, PAGE_COLOUR) > 0.9, 10),
           "the web system's page does not fill the area under the bar after the retry")

    # A crashed tab: its web process killed while the workspace is connected. The failure page
    # comes back, and the workspace counts as given back, so a close request closes the window.
    victim = tab_web_process(app.pid)
    os.kill(victim, signal.SIGKILL)
    expect(wait_until(lambda: heading_ink(world.screenshot("crashed-tab"), geometry) == failure
                      and below(world, geometry, RECOVERY_BACKGROUND) > 0.8, 15),
           "a crashed tab does not show the failure page (see crashed-tab.png)")
    expect(app.running(), "the program ended when the tab's web process was killed")
    mark = web.mark()
    world.x.request_close(window)
    status = app.wait(timeout=15)
    expect(status == 0, f"a close request after the workspace's web process ended: status {status}; "
           f"the page received {web.commands(mark)}")


run_case(case)
