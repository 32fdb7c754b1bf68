#!/usr/bin/env python3
"""The main window as a person sees it: "Vrel Quivra", 1366x900, undecorated, the tab bar drawn
from its first snapshot; closing it ends the program with code 0."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.tab_bar import new_tab_button_faded, read_tabs, wait_for_bar, warning_strip_shown  # noqa: E402


def case(world):
    app = world.start_desktop()
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window and not isinstance(window, list), f"one window titled {WINDOW_TITLE!r} expected, found {window}")
    expect(world.x.title(window) == WINDOW_TITLE, f"title is {world.x.title(window)!r}")

    geometry = world.x.wait_for_geometry(window, lambda g: (g.width, g.height) == (1366, 900))
    expect((geometry.width, geometry.height) == (1366, 900), f"window is {geometry.width}x{geometry.height}")
    expect(world.x.is_undecorated(window), "the window asks for decorations "
           f"(_MOTIF_WM_HINTS = {world.x.property(window, '_MOTIF_WM_HINTS')})")
    expect(world.x.min_size(window) == (800, 600), f"minimum size is {world.x.min_size(window)}")

    drawn, image = wait_for_bar(world, window, "main-window")
    expect(drawn, "the tab bar page is not drawn at the top of the window (see main-window.png)")
    # The first snapshot has no tabs and a workspace that is not ready: the page shows the
    # new-tab button disabled. Its script has run and applied the snapshot.
    # The first snapshot has no tabs and a workspace that is not ready. The page shows the new-tab
    # button disabled, and sends its first action, "start": its rejection shows the warning strip
    # over the bar, its success the first tab in the list. Any of these looks means its script ran
    # and applied a snapshot.
    def snapshot_look():
        image = world.screenshot("main-window")
        return (new_tab_button_faded(image, geometry)[0] or warning_strip_shown(image, geometry)
                or len(read_tabs(image, geometry)) == 1)

    expect(wait_until(snapshot_look, 10), "neither a disabled new-tab button nor the warning strip: the page did "
           f"not apply its first snapshot (controls seen in the bar: "
           f"{new_tab_button_faded(world.screenshot('main-window'), geometry)[1]})")
    expect(app.running(), "the program ended on its own")

    world.x.request_close(window)
    status = app.wait(timeout=15)
    expect(status == 0, f"closing the window ended the program with {status}")


run_case(case)
