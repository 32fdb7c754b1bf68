#!/usr/bin/env python3
"""A long tab list, as a person meets it: the web system syncs 100,000 tabs, the bar shows them as
a list too long for it (pixels read against its layout), and its close button still works; the
web system syncs one tab again, and the close button works right after that sync too. The web
system asks to confirm the close; the first two times the person keeps editing, the third time the
program ends.

The case asks that a click works, not how fast: a bar that ignored its buttons did nothing for about
a minute, far beyond the wait for "quit" here. How soon the click reaches the web system is a figure
of bench/tabs/run-bench, taken on a quiet machine."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.tab_bar import layout_faults, long_list_faults, start_with_bar  # noqa: E402
from vrel_e2e.web_system import WebSystem  # noqa: E402

LONG_LIST = 100_000


def case(world):
    web = WebSystem(world)
    web.settings(connect=True, confirm=True)
    app, window = start_with_bar(world)
    web.wait_synced()
    geometry = world.x.geometry(window)

    # 100,000 tabs: the bar shows the start of a long list, the first tab active.
    outcome = web.order("many-tabs", timeout=120, count=LONG_LIST)
    expect(outcome and outcome["ok"], f"the sync of {LONG_LIST} tabs went {outcome}")
    faults = []

    def long_list_shown(active_index=None):
        faults[:] = long_list_faults(world.screenshot("bar-long-list"), geometry, active_index)
        return not faults

    expect(wait_until(long_list_shown, 60, interval=0.3), f"{LONG_LIST} tabs: {faults} (see bar-long-list.png)")
    web.quit_from_bar(world, geometry, accept=False, what=f"with {LONG_LIST} tabs shown")
    expect(app.running() and world.x.exists(window), "the window closed though the person kept editing")
    expect(long_list_shown(0), f"{LONG_LIST} tabs: {faults} (see bar-long-list.png)")

    # Back to one tab: the close button works right after the sync, and the bar shows the one tab.
    outcome = web.order("many-tabs", timeout=60, count=1)
    expect(outcome and outcome["ok"], f"the sync back to one tab went {outcome}")
    web.quit_from_bar(world, geometry, accept=False, what="right after the sync back to one tab")

    def one_tab_shown():
        faults[:] = layout_faults(world.screenshot("bar-one-tab"), geometry, 1, 0)
        return not faults

    expect(wait_until(one_tab_shown, 10, interval=0.3), f"one tab: {faults} (see bar-one-tab.png)")
    web.quit_from_bar(world, geometry, accept=True, what="with one tab shown")
    status = app.wait(timeout=15)
    expect(status == 0, f"after the close was confirmed the program ended with {status}")


run_case(case)
