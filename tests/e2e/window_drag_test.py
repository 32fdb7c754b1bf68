#!/usr/bin/env python3
"""Dragging the empty part of the tab bar moves the window by as much as the pointer moved (the
page asks the desktop to start a window drag from the press it saw); the same movement under the
bar does not."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.tab_bar import wait_for_bar  # noqa: E402

# A point in the bar's empty drag area, left of the menu button and right of where the warning
# strip ends (190 px from the right edge): the strip, shown when an action is refused, covers the
# rest of the drag area.
GRAB = (1366 - 184, 20)
SHIFT = (230, 140)


def case(world):
    app = world.start_desktop()
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window and not isinstance(window, list), f"one window expected, found {window}")
    drawn, _ = wait_for_bar(world, window, "before-drag")
    expect(drawn, "the tab bar page is not drawn (see before-drag.png)")
    before = world.x.geometry(window)

    start = (before.x + GRAB[0], before.y + GRAB[1])
    world.x.drag(start, (start[0] + SHIFT[0], start[1] + SHIFT[1]))
    wanted = (before.x + SHIFT[0], before.y + SHIFT[1], before.width, before.height)
    after = world.x.wait_for_geometry(window, lambda g: (g.x, g.y, g.width, g.height) == wanted, timeout=5)
    world.screenshot("after-drag")
    expect((after.x, after.y, after.width, after.height) == wanted,
           f"after dragging the bar by {SHIFT} the window is at {after}, wanted {wanted}")

    # The same movement from the area under the bar leaves the window where it is.
    below = (after.x + GRAB[0], after.y + 400)
    world.x.drag(below, (below[0] + SHIFT[0], below[1] + SHIFT[1]))
    still = world.x.wait_for_geometry(window, lambda g: (g.x, g.y) != (after.x, after.y), timeout=2)
    expect((still.x, still.y) == (after.x, after.y), f"dragging under the bar moved the window to {still}")

    world.x.request_close(window)
    expect(app.wait(15) == 0, "closing the window did not end the program with 0")


run_case(case)
