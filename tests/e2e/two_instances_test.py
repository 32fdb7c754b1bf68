#!/usr/bin/env python3
"""No single-instance guard: a second start opens a second window beside the first, and each
program ends on its own when its window is closed."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.tab_bar import wait_for_bar  # noqa: E402


def case(world):
    first = world.start_desktop()
    first_window = world.x.wait_for_window(WINDOW_TITLE)
    expect(first_window and not isinstance(first_window, list), f"first start: found {first_window}")
    second = world.start_desktop()
    windows = world.x.wait_for_windows(WINDOW_TITLE, 2)
    expect(windows and len(windows) == 2, f"second start: windows {world.x.find_windows(WINDOW_TITLE)}")
    expect(first.running() and second.running(), "a start ended on its own")
    second_window = next(w for w in windows if w != first_window)
    # The second window lies over the first; move it aside to see both bars.
    world.x.move(second_window, 400, 150)
    world.x.wait_for_geometry(second_window, lambda g: (g.x, g.y) == (400, 150))
    for window, name in ((first_window, "first"), (second_window, "second")):
        drawn, _ = wait_for_bar(world, window, f"{name}-window")
        expect(drawn, f"the {name} window's tab bar is not drawn (see {name}-window.png)")

    world.x.request_close(second_window)
    expect(second.wait(15) == 0, "closing the second window did not end the second program with 0")
    expect(first.running() and world.x.exists(first_window), "closing the second window ended the first")
    world.x.request_close(first_window)
    expect(first.wait(15) == 0, "closing the first window did not end the first program with 0")


run_case(case)
