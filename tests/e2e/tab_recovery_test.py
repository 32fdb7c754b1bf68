#!/usr/bin/env python3
"""When the web system does not answer, the tab shows the failure page after 15 s and its retry
loads the web system; a crashed tab (its web process killed) shows the failure page as well; and
when the workspace page's web process ends while it is connected, that counts as a disconnect,
so a close request then closes the window."""

import os
import signal
import sys
import time
from dataclasses import replace
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.doubles import QUIVRA_HOST, page  # noqa: E402
from vrel_e2e.images import hex_colour  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.tab_bar import TAB_BAR_HEIGHT, read_tabs, wait_for_bar  # noqa: E402
from vrel_e2e.web_system import PAGE_COLOUR, WebSystem  # noqa: E402

RECOVERY_BACKGROUND = hex_colour("#f4f7f9")
WATCHDOG_SECONDS = 15
# The recovery page's heading, centred in the area under the bar: its row of text and the retry
# button under it (the page's content block is centred vertically).
HEADING_BAND = (-90, -40)
RETRY_OFFSET = 42


def below(world, geometry, colour, name="tab"):
    # A tight tolerance: the recovery page's background is close to GTK's window grey.
    image = world.screenshot(name)
    return image.share_near(colour, geometry.x, geometry.y + TAB_BAR_HEIGHT, geometry.width,
                            geometry.height - TAB_BAR_HEIGHT, tolerance=2, step=8)


def heading_ink(image, geometry):
    """The horizontal extent of the dark text in the band where the recovery page's heading
    lies: (first x, last x), or None."""
    centre_y = geometry.y + TAB_BAR_HEIGHT + (geometry.height - TAB_BAR_HEIGHT) // 2
    xs = [x for x in range(geometry.x, geometry.x + geometry.width, 2)
          for y in range(centre_y + HEADING_BAND[0], centre_y + HEADING_BAND[1], 3)
          if sum(image.pixel(x, y)) < 200]
    return (min(xs), max(xs)) if xs else None


def retry_point(world, geometry):
    """The retry button's centre: the one accent-coloured block in the middle of the page."""
    image = world.screenshot("recovery-failure")
    accent = hex_colour("#0b4f7c")
    centre_x = geometry.x + geometry.width // 2
    for y in range(geometry.y + TAB_BAR_HEIGHT, geometry.y + geometry.height):
        if all(abs(a - b) <= 4 for a, b in zip(image.pixel(centre_x - 40, y), accent)):
            return centre_x, y + 10
    return None


def web_processes(app_pid):
    """WebKit's web processes started by the program, oldest first."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            stat = Path(f"/proc/{name}/stat").read_text()
            comm = Path(f"/proc/{name}/comm").read_text().strip()
        except OSError:
            continue
        fields = stat.rsplit(")", 1)[1].split()
        if comm.startswith("WebKitWebProces") and int(fields[1]) == app_pid:
            found.append((int(fields[19]), int(name)))
    return [pid for _, pid in sorted(found)]


def tab_web_process(world, app_pid):
    """The web process that draws the web system's page: the one whose end takes the page away.
    The bar's page came first; the tab's page is the newest process."""
    processes = web_processes(app_pid)
    expect(len(processes) >= 2, f"web processes of the program: {processes}")
    return processes[-1]


def case(world):
    web = WebSystem(world)
    hung = replace(page("workspace.html"), delay=WATCHDOG_SECONDS + 15)
    world.double.route(QUIVRA_HOST, "/", hung)
    app = world.start_desktop()
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window and not isinstance(window, list), f"one window expected, found {window}")
    drawn, _ = wait_for_bar(world, window, "bar")
    expect(drawn, "the tab bar is not drawn (see bar.png)")
    geometry = world.x.geometry(window)
    asked = world.double.wait_for(lambda r: r.host == QUIVRA_HOST and r.path == "/", timeout=15)
    expect(asked, "the tab never asked the web system for its page")

    # The failure page after the watchdog's 15 seconds, not before.
    connecting = heading_ink(world.screenshot("recovery-connecting"), geometry)
    # The watchdog started before the request reached the double, by up to a few seconds on a
    # busy machine: 5 s after the request it has surely not fired.
    time.sleep(max(0.0, asked.at + 5 - time.monotonic()))
    expect(heading_ink(world.screenshot("recovery-connecting"), geometry) == connecting,
           "the tab's page changed within 5 s of the request")

    def failure_shown():
        ink = heading_ink(world.screenshot("recovery-failure"), geometry)
        return ink is not None and ink != connecting and below(world, geometry, RECOVERY_BACKGROUND) > 0.8

    expect(wait_until(failure_shown, 10), "the failure page did not appear after 15 s "
           "(see recovery-failure.png)")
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
    victim = tab_web_process(world, app.pid)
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
