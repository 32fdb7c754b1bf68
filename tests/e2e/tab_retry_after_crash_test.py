#!/usr/bin/env python3
"""A page that loaded stays shown: the workspace page's web process dies while it holds the tab
list, the failure page comes, the person presses its retry button, and the web system's page
loads and reports ready without taking the workspace (as a login page does). The load watchdog
must leave that page alone: 5 s past the watchdog's delay after it reported ready, it still fills
the area under the bar."""

import os
import signal
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, facts, run_case  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.recovery_page import (RECOVERY_BACKGROUND, below, heading_ink, retry_point,  # noqa: E402
                                    tab_web_process)
from vrel_e2e.tab_bar import start_with_bar  # noqa: E402
from vrel_e2e.web_system import PAGE_COLOUR, WebSystem  # noqa: E402

# How long the loaded page is watched after it reported ready: 5 s beyond the watchdog's delay,
# which started earlier still, with the navigation.
WATCHED_BEYOND_THE_WATCHDOG_SECONDS = 5


def case(world):
    web = WebSystem(world)
    web.settings(connect=True)
    app, window = start_with_bar(world)
    geometry = world.x.geometry(window)

    # The web system's page connects and syncs its tabs.
    ready = web.wait("ready", timeout=60)
    expect(ready and ready["connected"]["ok"] and ready["synced"]["ok"], f"the first page went {ready}")
    expect(wait_until(lambda: below(world, geometry, PAGE_COLOUR) > 0.9, 10),
           "the web system's page does not fill the area under the bar")

    # Its web process dies: the failure page.
    os.kill(tab_web_process(app.pid), signal.SIGKILL)

    def failure_shown():
        return (heading_ink(world.screenshot("crashed-tab"), geometry) is not None
                and below(world, geometry, RECOVERY_BACKGROUND) > 0.8)

    expect(wait_until(failure_shown, 15), "a crashed tab does not show the failure page (see crashed-tab.png)")

    # The retry loads a page of the web system that reports ready and does not connect.
    web.settings(connect=False)
    point = retry_point(world, geometry)
    expect(point, "no retry button on the failure page (see recovery-failure.png)")
    mark = web.mark()
    world.x.click(*point)
    ready = web.wait("ready", since=mark, timeout=60)
    expect(ready and ready["connected"] is None, f"after the retry the web system's page went {ready}")
    watched_until = time.monotonic() + facts.watchdog_seconds() + WATCHED_BEYOND_THE_WATCHDOG_SECONDS
    expect(wait_until(lambda: below(world, geometry, PAGE_COLOUR) > 0.9, 10),
           "the web system's page does not fill the area under the bar after the retry (see tab.png)")

    # It stays, looked at every second.
    while time.monotonic() < watched_until:
        share = below(world, geometry, PAGE_COLOUR, "retried-page")
        expect(share > 0.9, f"the page that loaded after the retry was replaced: {share:.2f} of the area "
               "under the bar shows it (see retried-page.png)")
        time.sleep(1)
    expect(app.running(), "the program ended")


run_case(case)
