#!/usr/bin/env python3
"""While the web system's page has not answered, the tab shows the recovery page in its
connecting form ("Conectando à Vrel Quivra…"), not a blank view: 5 s after the window appears the
area under the bar is that page with its heading, which is not the heading of the failure form the
watchdog shows once the navigation has hung for its delay. A person's retry from the failure form puts the
connecting form back on screen, and it stays there while the web system's page is awaited again."""

import sys
import time
from dataclasses import replace
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, facts, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.doubles import QUIVRA_HOST, page  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.recovery_page import RECOVERY_BACKGROUND, below, heading_ink, retry_point  # noqa: E402
from vrel_e2e.tab_bar import TAB_BAR_HEIGHT, wait_for_bar  # noqa: E402

SECONDS_AFTER_THE_WINDOW = 5
# How long the retried connecting form is watched while the web system's page is awaited again:
# a form drawn late would show by then, and one never drawn stays the failure form.
RETRY_WATCH_SECONDS = 3


def asked_for_the_page(world, after=0.0, timeout=15):
    return world.double.wait_for(lambda r: r.host == QUIVRA_HOST and r.path == "/" and r.at > after, timeout=timeout)


def case(world):
    watchdog_seconds = facts.watchdog_seconds()
    # The web system takes the request and does not answer while the case runs.
    world.double.route(QUIVRA_HOST, "/", replace(page("workspace.html"), delay=3 * watchdog_seconds + 60))
    app = world.start_desktop()
    window = world.x.wait_for_window(WINDOW_TITLE)
    appeared = time.monotonic()
    expect(window and not isinstance(window, list), f"one window expected, found {window}")
    drawn, _ = wait_for_bar(world, window, "bar")
    expect(drawn, "the tab bar is not drawn (see bar.png)")
    geometry = world.x.geometry(window)
    asked = asked_for_the_page(world)
    expect(asked, "the tab never asked the web system for its page")

    def form_shown(name, seen):
        image = world.screenshot(name)
        seen["shown"] = image.share_near(RECOVERY_BACKGROUND, geometry.x, geometry.y + TAB_BAR_HEIGHT,
                                         geometry.width, geometry.height - TAB_BAR_HEIGHT, tolerance=2, step=8)
        seen["heading"] = heading_ink(image, geometry)
        return seen["shown"] > 0.8 and seen["heading"] is not None

    # 5 s after the window appeared, or once the page is asked for when the start took longer: the
    # connecting form is on screen. Well before the watchdog: it fires its delay after the navigation
    # started, which is at most a few seconds before the request arrived.
    time.sleep(max(0.0, appeared + SECONDS_AFTER_THE_WINDOW - time.monotonic()))
    seen = {}
    expect(wait_until(lambda: form_shown("connecting", seen), max(1.0, asked.at + 5 - time.monotonic())),
           f"{SECONDS_AFTER_THE_WINDOW} s after the window appeared, {seen.get('shown', 0):.2f} of the area under "
           f"the bar is the recovery page's background and its heading is {seen.get('heading')} (see connecting.png)")
    connecting = seen["heading"]

    # The watchdog's failure form: another heading on the same page.
    def failure_shown():
        return form_shown("failure", seen) and seen["heading"] != connecting

    deadline = asked.at + watchdog_seconds + 10
    expect(wait_until(failure_shown, max(0.0, deadline - time.monotonic())),
           f"the failure form did not appear after {watchdog_seconds} s (see failure.png)")

    # The person retries while the web system still does not answer: the connecting form comes
    # back before the tab asks for the page again, and stays while that request is pending.
    point = retry_point(world, geometry)
    expect(point, "no retry button on the failure form (see recovery-failure.png)")
    clicked = time.monotonic()
    world.x.click(*point)
    retried = asked_for_the_page(world, after=clicked)
    expect(retried, "the retry did not ask the web system for its page again")
    watched_until = time.monotonic() + RETRY_WATCH_SECONDS
    expect(wait_until(lambda: form_shown("retried", seen) and seen["heading"] == connecting, RETRY_WATCH_SECONDS),
           f"after the retry, {seen.get('shown', 0):.2f} of the area under the bar is the recovery page's "
           f"background and its heading is {seen.get('heading')}, not the connecting form's {connecting} "
           "(see retried.png)")
    while time.monotonic() < watched_until:
        expect(form_shown("retried", seen) and seen["heading"] == connecting,
               "the connecting form left the screen while the retried page is awaited (see retried.png)")
        time.sleep(0.5)

    world.x.request_close(window)
    status = app.wait(timeout=15)
    expect(status == 0, f"a close request while the web system hangs: status {status}")


run_case(case)
