#!/usr/bin/env python3
"""The window-state store: the window comes back where and as large as it was left; a position
off every monitor is moved onto one; a damaged state file means the defaults."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.display import SCREEN_HEIGHT, SCREEN_WIDTH  # noqa: E402
from vrel_e2e.tab_bar import wait_for_bar  # noqa: E402


def open_window(world, label):
    app = world.start_desktop()
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window and not isinstance(window, list), f"{label}: one window expected, found {window}")
    return app, window


def close(world, app, window, label):
    world.x.request_close(window)
    status = app.wait(timeout=15)
    expect(status == 0, f"{label}: closing the window ended the program with {status}")


def expect_bar(world, window, name):
    drawn, _ = wait_for_bar(world, window, name)
    expect(drawn, f"{name}: the tab bar page is not drawn (see {name}.png)")


def settled_geometry(world, window, wanted):
    return world.x.wait_for_geometry(window, lambda g: (g.x, g.y, g.width, g.height) == wanted, timeout=5)


def case(world):
    # First start: nothing saved, the default size. Then the person moves and resizes it.
    app, window = open_window(world, "first start")
    first = world.x.wait_for_geometry(window, lambda g: (g.width, g.height) == (1366, 900))
    expect((first.width, first.height) == (1366, 900), f"first start: {first}")
    world.x.resize(window, 1000, 700)
    world.x.move(window, 120, 90)
    moved = settled_geometry(world, window, (120, 90, 1000, 700))
    expect((moved.x, moved.y, moved.width, moved.height) == (120, 90, 1000, 700), f"could not move the window: {moved}")
    expect_bar(world, window, "moved")
    close(world, app, window, "first start")
    expect(world.window_state_file.is_file(), f"no {world.window_state_file.name} after closing the window")

    # Next start: the same place and size.
    app, window = open_window(world, "second start")
    restored = settled_geometry(world, window, (120, 90, 1000, 700))
    expect_bar(world, window, "restored")
    expect((restored.x, restored.y, restored.width, restored.height) == (120, 90, 1000, 700),
           f"second start: window at {restored}, wanted 1000x700 at (120, 90)")

    # Left off every monitor: the next start puts it back on the screen.
    world.x.move(window, SCREEN_WIDTH + 3000, SCREEN_HEIGHT + 2000)
    world.x.wait_for_geometry(window, lambda g: g.x > SCREEN_WIDTH)
    close(world, app, window, "second start")
    app, window = open_window(world, "third start")
    placed = world.x.wait_for_geometry(window, lambda g: g.lies_within(SCREEN_WIDTH, SCREEN_HEIGHT), timeout=5)
    expect_bar(world, window, "back-on-screen")
    expect(placed.lies_within(SCREEN_WIDTH, SCREEN_HEIGHT),
           f"third start: window at {placed}, not on the {SCREEN_WIDTH}x{SCREEN_HEIGHT} screen")
    expect((placed.width, placed.height) == (1000, 700), f"third start: size {placed.width}x{placed.height} not kept")
    close(world, app, window, "third start")

    # A damaged file: the defaults, and the program still starts.
    world.window_state_file.write_text('{"quivra": {"width": 1000, "hei')
    app, window = open_window(world, "damaged file")
    default = world.x.wait_for_geometry(window, lambda g: (g.width, g.height) == (1366, 900), timeout=5)
    expect_bar(world, window, "damaged-file")
    expect((default.width, default.height) == (1366, 900),
           f"damaged file: window is {default.width}x{default.height}, wanted the default 1366x900")
    close(world, app, window, "damaged file")


run_case(case)
