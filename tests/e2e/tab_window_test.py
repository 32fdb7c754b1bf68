#!/usr/bin/env python3
"""The bar's window buttons and the tab menu, under a window manager (openbox): maximize and
restore, full screen, minimize, seen on the window; a resize lays "tab-0" out under the bar; the
menu's six items; and, once the page has given its tabs back, the bar's close button closes the
window."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.display import SCREEN_HEIGHT, SCREEN_WIDTH  # noqa: E402
from vrel_e2e.doubles import UPDATE_HOST  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.tab_bar import (TAB_BAR_HEIGHT, QUIT_HOVER, layout_faults, menu_centre, near,  # noqa: E402
                              start_with_bar, window_button_centre)
from vrel_e2e.web_system import PAGE_COLOUR, WebSystem  # noqa: E402

MAXIMIZED = {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}
MENU_ITEMS = ("back", "forward", "reload", "home", "fullscreen", "update")


def case(world):
    world.start_window_manager()
    web = WebSystem(world)
    app, window = start_with_bar(world)
    ready = web.wait_synced()

    def geometry():
        return world.x.geometry(window)

    def click_bar(point):
        g = geometry()
        world.x.click(g.x + point[0], g.y + point[1])

    def laid_out(name, width, height):
        """The window is width x height and the web system's page fills it under the bar."""
        g = geometry()
        if (g.width, g.height) != (width, height):
            return False
        image = world.screenshot(name)
        corners = [image.pixel(g.x + x, g.y + y) for x, y in
                   ((0, TAB_BAR_HEIGHT), (width - 1, TAB_BAR_HEIGHT), (0, height - 1), (width - 1, height - 1))]
        above = image.pixel(g.x + width // 2, g.y + TAB_BAR_HEIGHT - 1)
        return all(near(c, PAGE_COLOUR, 8) for c in corners) and not near(above, PAGE_COLOUR, 30)

    def state_is(predicate, timeout=10):
        return wait_until(lambda: predicate(world.x.net_wm_state(window)), timeout)

    # Maximize and restore with the bar's button.
    click_bar(window_button_centre(1366, "maximize"))
    expect(state_is(lambda s: MAXIMIZED <= s), f"not maximized: {world.x.net_wm_state(window)}")
    expect(wait_until(lambda: laid_out("maximized", SCREEN_WIDTH, SCREEN_HEIGHT), 10),
           f"maximized, the window is {geometry()} and the tab is not laid out under the bar (see maximized.png)")
    click_bar(window_button_centre(SCREEN_WIDTH, "maximize"))
    expect(state_is(lambda s: not (MAXIMIZED & s)), f"not restored: {world.x.net_wm_state(window)}")
    expect(wait_until(lambda: laid_out("restored", 1366, 900), 10), f"restored, the window is {geometry()}")

    # A resize by the window manager lays the tab out under the bar again.
    world.x.resize(window, 1000, 700)
    expect(wait_until(lambda: laid_out("resized", 1000, 700), 10),
           f"after a resize to 1000x700 the window is {geometry()} (see resized.png)")
    faults = layout_faults(world.screenshot("resized"), geometry(), 1, 0)
    expect(not faults, f"the bar after the resize: {faults}")

    # Full screen from a key typed in the web system's page, and back.
    g = geometry()
    world.x.click(g.x + 600, g.y + TAB_BAR_HEIGHT + 400)
    world.x.type_keys("F11")
    expect(state_is(lambda s: "FULLSCREEN" in s), f"F11 did not go full screen: {world.x.net_wm_state(window)}")
    world.x.type_keys("F11")
    expect(state_is(lambda s: "FULLSCREEN" not in s), f"F11 did not leave full screen: {world.x.net_wm_state(window)}")
    expect(wait_until(lambda: (geometry().width, geometry().height) == (1000, 700), 10), f"after full screen: {geometry()}")

    # The tab menu: each item, picked with the pointer.
    for index, action in enumerate(MENU_ITEMS):
        mark = web.mark()
        updates = len(world.double.requests(UPDATE_HOST))
        click_bar(menu_centre(geometry().width))
        menus = wait_until(world.x.popup_menus, 10)
        expect(menus and len(menus) == 1, f"the menu button showed {menus} menus")
        if index == 0:
            world.screenshot("tab-menu")
        m = world.x.geometry(menus[0])
        world.x.click(m.x + m.width // 2, m.y + m.height * (2 * index + 1) // (2 * len(MENU_ITEMS)))
        expect(wait_until(lambda: not world.x.popup_menus(), 5), "the menu stayed open after a pick")
        if action == "fullscreen":
            expect(state_is(lambda s: "FULLSCREEN" in s), "the menu's \"Tela cheia\" did not go full screen")
            world.x.type_keys("F11")
            expect(state_is(lambda s: "FULLSCREEN" not in s), "full screen did not end")
        elif action == "update":
            expect(wait_until(lambda: len(world.double.requests(UPDATE_HOST)) > updates, 15),
                   "the menu's \"Verificar atualização…\" did not ask the update endpoint")
        else:
            wanted = {"action": action, "id": None, "url": None}
            expect(web.wait_command(lambda p: p == wanted, mark), f"menu item {index + 1}: the page received "
                   f"{web.commands(mark)}, wanted {wanted}")

    # Minimize with the bar's button; the window manager shows it again on request.
    click_bar(window_button_centre(geometry().width, "minimize"))
    expect(wait_until(lambda: world.x.wm_state(window) == "Iconic", 10), f"not minimized: {world.x.wm_state(window)}")
    world.x.activate(window)
    expect(wait_until(lambda: world.x.wm_state(window) == "Normal", 10), "the minimized window did not come back")

    # The close button turns red under the pointer.
    g = geometry()
    quit_button = window_button_centre(g.width, "quit")
    world.x.move_pointer(g.x + quit_button[0], g.y + quit_button[1])
    expect(wait_until(lambda: near(world.screenshot("quit-hover").pixel(g.x + quit_button[0] - 15, g.y + 5), QUIT_HOVER, 4), 5),
           "the window's close button is not red under the pointer (see quit-hover.png)")

    # After the page gave its tabs back, the bar's close button closes the window.
    outcome = web.invoke("workspace_disconnect", {"lease": ready["connected"]["value"]})
    expect(outcome and outcome["ok"], f"the disconnect went {outcome}")
    time.sleep(0.5)
    world.x.click(g.x + quit_button[0], g.y + quit_button[1])
    status = app.wait(timeout=15)
    expect(status == 0, f"the bar's close button while not connected: status {status}")


run_case(case)
