#!/usr/bin/env python3
"""The tab and the web system, on one run of the program, as a person and the web system see it:
the first "start" puts "tab-0" under the bar, the web system's page loads,
finds the three read-only globals, connects and syncs its tabs, which the bar shows (pixels read
against the bar's layout, screenshots kept); clicks on the bar and keys typed in the page reach
the page as "desktop-workspace-command"; a warning strip; stale leases; a disconnect; and the
close rule: a close request while connected asks the page, whose confirmation dialog is answered
by clicking, first "Continuar editando", then "Descartar e fechar", which ends the program."""

import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.dialogs import answer_confirmation, find_confirmation  # noqa: E402
from vrel_e2e.images import hex_colour  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.tab_bar import (TAB_BAR_HEIGHT, layout_faults, menu_centre, new_tab_disabled,  # noqa: E402
                              new_tab_centre, read_tabs, strip_faults, tab_centre, tab_close_centre,
                              tab_left, wait_for_bar, warning_strip_shown)
from vrel_e2e.web_system import PAGE_COLOUR, WebSystem  # noqa: E402

UUID4 = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


class Bar:
    """The main window's bar and the area under it, read from screenshots."""

    def __init__(self, world, window):
        self.world, self.window = world, window
        self.geometry = world.x.geometry(window)

    def shot(self, name="bar"):
        return self.world.screenshot(name)

    def below_share(self, colour, image=None):
        # A tight tolerance: the recovery page's background is close to GTK's window grey.
        g = self.geometry
        image = image or self.shot()
        return image.share_near(colour, g.x, g.y + TAB_BAR_HEIGHT, g.width, g.height - TAB_BAR_HEIGHT,
                                tolerance=2, step=8)

    def wait_tabs(self, count, active, name="bar", timeout=10.0):
        """Waits until the bar shows `count` full-width tabs with the tab `active` active and
        matches the layout table; returns the faults of the last look (empty when it holds)."""
        last = []

        def look():
            last[:] = layout_faults(self.shot(name), self.geometry, count, active)
            return not last

        wait_until(look, timeout, interval=0.3)
        return last

    def click(self, point):
        """A click on the bar; the pointer then leaves it, so that no hover look or tooltip
        stays on what the next look reads."""
        g = self.geometry
        self.world.x.click(g.x + point[0], g.y + point[1])
        self.world.x.move_pointer(g.x + g.width - 40, g.y + g.height - 40)

    def click_page(self, x=600, y=300):
        """A click on an empty place of the page under the bar (away from its links)."""
        self.world.x.click(self.geometry.x + x, self.geometry.y + TAB_BAR_HEIGHT + y)


def expect_globals(web):
    reported = web.wait("globals", timeout=5)
    expect(reported, "the web system's page did not report the window globals")
    found = reported["globals"]
    for name, value in (("__VREL_DESKTOP_WORKSPACE__", 2), ("__VREL_QUIVRA_AUDIO_PROTOCOL__", 1)):
        expect(found[name] == {"value": value, "writable": False, "enumerable": False, "configurable": False},
               f"{name} is {found[name]}")
        expect(found[name + ".after_write"] == value, f"{name} changed to {found[name + '.after_write']}")
    document = found["__VREL_QUIVRA_AUDIO_DOCUMENT__"]
    expect(document and UUID4.match(str(document["value"])), f"the audio document id is {document}")
    expect((document["writable"], document["enumerable"], document["configurable"]) == (False, False, False),
           f"the audio document id is defined as {document}")


def expect_command(web, since, wanted, what):
    payload = web.wait_command(lambda p: p == wanted, since)
    expect(payload, f"{what}: the page did not receive {wanted}; it received {web.commands(since)}")


def expect_loading_pulse(bar, index):
    """The loading tab's icon pulses: its darkest pixel changes from one look to the next."""
    g = bar.geometry
    left = g.x + tab_left(index) + 12

    def darkest(image):
        return min(sum(image.pixel(x, y)) for x in range(left, left + 16)
                   for y in range(g.y + 18, g.y + 34))

    values = []
    for n in range(6):
        values.append(darkest(bar.shot("bar-loading-tab")))
        time.sleep(0.25)
    expect(max(values) - min(values) > 60, f"the loading icon does not pulse (darkest sums {values})")


def case(world):
    web = WebSystem(world)
    web.settings(connect=True, confirm=True)
    app = world.start_desktop()
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window and not isinstance(window, list), f"one window expected, found {window}")
    drawn, _ = wait_for_bar(world, window, "bar-start")
    expect(drawn, "the tab bar is not drawn (see bar-start.png)")
    bar = Bar(world, window)

    # "start" created "tab-0" under the bar: the window's own grey gives way to the tab's view, and
    # the bar shows its one tab, active.
    window_grey = hex_colour("#f6f5f4")
    expect(wait_until(lambda: bar.below_share(window_grey) < 0.2, 20),
           "no tab view under the bar (see bar.png)")
    world.screenshot("first-tab")
    tabs = read_tabs(bar.shot(), bar.geometry)
    expect(len(tabs) == 1 and tabs[0][2], f"the bar shows {tabs} while connecting, wanted the one active tab")

    # The web system loads, finds the globals, connects and syncs its one tab.
    ready = web.wait("ready", timeout=60)
    expect(ready, "the web system's page did not report ready")
    expect(ready["listening"] and ready["connected"] == {"ok": True, "value": 1}
           and ready["synced"] == {"ok": True, "value": None},
           f"the web system's first connect and sync went {ready}")
    expect_globals(web)
    expect(wait_until(lambda: bar.below_share(PAGE_COLOUR) > 0.9, 10),
           "the web system's page does not fill the window under the bar")
    faults = bar.wait_tabs(1, 0, "bar-one-tab")
    expect(not faults, f"one tab: {faults} (see bar-one-tab.png)")
    image = bar.shot("bar-one-tab")
    expect(not new_tab_disabled(image, bar.geometry, 1)[0], "the new-tab button is disabled while connected "
           f"(darkest of it and of the menu button: {new_tab_disabled(image, bar.geometry, 1)[1]})")

    # Three tabs, the second active.
    three = [("workspace-a", "Pedidos", False), ("workspace-b", "Clientes <b>VIP</b>", False),
             ("workspace-c", "Relatórios", False)]
    outcome = web.show_tabs(three, "workspace-b")
    expect(outcome and outcome["ok"], f"syncing three tabs went {outcome}")
    faults = bar.wait_tabs(3, 1, "bar-three-tabs")
    expect(not faults, f"three tabs: {faults} (see bar-three-tabs.png)")

    # A loading tab: its icon pulses.
    outcome = web.show_tabs([three[0], ("workspace-b", "Carregando", True), three[2]], "workspace-a")
    expect(outcome and outcome["ok"], f"syncing a loading tab went {outcome}")
    expect(not bar.wait_tabs(3, 0, "bar-loading-tab"), "the bar did not show the loading tab")
    expect_loading_pulse(bar, 1)

    # Many tabs: they shrink, none below 128 pixels, and the list scrolls the active one into view.
    many = [(f"workspace-m{i}", f"Aba {i}", False) for i in range(14)]
    outcome = web.show_tabs(many, "workspace-m13")
    expect(outcome and outcome["ok"], f"syncing many tabs went {outcome}")
    time.sleep(1)
    tabs = read_tabs(bar.shot("bar-many-tabs"), bar.geometry)
    # The tabs at the list's two ends may be cut by its scrolling; those between are at their minimum.
    expect(len(tabs) >= 4 and all(width == 128 for _, width, _ in tabs[1:-1]) and tabs[-1][2],
           f"many tabs drawn as {tabs}, wanted them at 128 pixels with the last one, active, in view "
           "(see bar-many-tabs.png)")

    # Clicks on the bar reach the page as its commands; the page's syncs move the bar.
    outcome = web.show_tabs(three, "workspace-a")
    expect(not bar.wait_tabs(3, 0), "the bar did not go back to three tabs")
    mark = web.mark()
    bar.click(tab_centre(2))
    expect_command(web, mark, {"action": "activate", "id": "workspace-c", "url": None}, "a click on the third tab")
    expect(not bar.wait_tabs(3, 2), "the bar did not show the third tab active after the page's sync")
    mark = web.mark()
    bar.click(tab_close_centre(0))
    expect_command(web, mark, {"action": "close", "id": "workspace-a", "url": None}, "a click on the first tab's close button")
    expect(not bar.wait_tabs(2, 1), "the bar did not drop the closed tab")
    mark = web.mark()
    bar.click(new_tab_centre(2))
    expect_command(web, mark, {"action": "new", "id": None, "url": None}, "a click on the new-tab button")
    expect(not bar.wait_tabs(3, 2), "the bar did not show the new tab")

    # Keys typed in the web system's page.
    bar.click_page()
    for keys, wanted in (("ctrl+t", {"action": "new", "id": None, "url": None}),
                         ("ctrl+Tab", {"action": "next", "id": None, "url": None}),
                         ("ctrl+shift+Tab", {"action": "previous", "id": None, "url": None}),
                         ("ctrl+r", {"action": "reload", "id": None, "url": None}),
                         ("alt+Left", {"action": "back", "id": None, "url": None}),
                         ("ctrl+w", {"action": "close", "id": None, "url": None})):
        mark = web.mark()
        world.x.type_keys(keys)
        expect_command(web, mark, wanted, f"{keys} typed in the page")
        time.sleep(0.5)  # the page's sync of its change, and the focus that may come with it

    # The menu button pops the tab menu up; Escape closes it.
    mark = web.mark()
    bar.click(menu_centre(bar.geometry.width))
    time.sleep(1)
    world.screenshot("tab-menu")
    world.x.type_keys("Escape")

    # A warning from the web system shows in the strip over the bar, as laid out.
    lease = web.reports("done")[-1]["state"]["lease"]
    outcome = web.invoke("workspace_error", {"message": "Falha de teste da Quivra", "lease": lease})
    expect(outcome and outcome["ok"], f"workspace_error went {outcome}")
    expect(wait_until(lambda: warning_strip_shown(bar.shot("bar-warning-strip"), bar.geometry), 10),
           "the warning strip did not show (see bar-warning-strip.png)")
    faults = strip_faults(bar.shot("bar-warning-strip"), bar.geometry)
    expect(not faults, f"warning strip: {faults} (see bar-warning-strip.png)")
    bar.click((bar.geometry.width - 190 - 60, 22))  # "Fechar aviso", at the strip's right end
    expect(wait_until(lambda: not warning_strip_shown(bar.shot(), bar.geometry), 5), "the strip did not go away")
    # With an old lease the warning is dropped.
    outcome = web.invoke("workspace_error", {"message": "Aviso antigo", "lease": lease - 1})
    expect(outcome and outcome["ok"] and outcome["value"] is None, f"workspace_error with an old lease went {outcome}")
    time.sleep(1)
    expect(not warning_strip_shown(bar.shot(), bar.geometry), "a warning with an old lease was shown")

    # A new connect makes the old lease stale: its sync is refused and the bar keeps its tabs.
    outcome = web.order("connect")
    expect(outcome and outcome["ok"] and outcome["value"] == lease + 1, f"the second connect went {outcome}")
    outcome = web.invoke("workspace_sync", {"lease": lease, "sequence": 99,
                                            "snapshot": {"active": "", "tabs": []}})
    expect(outcome and outcome["error"] == "Área de trabalho substituída", f"a sync with the old lease went {outcome}")
    # (The bar keeps a tab that it already shows in its place and adds new ones at the end.)
    outcome = web.show_tabs([three[1], ("workspace-x", "Nova", False)], "workspace-b")
    expect(outcome and outcome["ok"], f"a sync with the new lease went {outcome}")
    expect(not bar.wait_tabs(2, 0), "the bar did not follow the new lease's sync")

    # A disconnect gives the tabs back: one tab, the new-tab button disabled.
    lease += 1
    outcome = web.invoke("workspace_disconnect", {"lease": lease})
    expect(outcome and outcome["ok"], f"the disconnect went {outcome}")
    faults = bar.wait_tabs(1, 0, "bar-disabled-new-tab")
    expect(not faults, f"after the disconnect: {faults}")
    expect(wait_until(lambda: new_tab_disabled(bar.shot("bar-disabled-new-tab"), bar.geometry, 1)[0], 5),
           "the new-tab button is not disabled after the disconnect (see bar-disabled-new-tab.png)")

    # Connected again: a close request becomes "quit" for the page, which asks to confirm.
    outcome = web.order("connect")
    expect(outcome and outcome["ok"], f"connecting again went {outcome}")
    outcome = web.show_tabs(three, "workspace-a")
    expect(outcome and outcome["ok"] and not bar.wait_tabs(3, 0), f"syncing again went {outcome}")
    for accept in (False, True):
        mark = web.mark()
        world.x.request_close(window)
        expect_command(web, mark, {"action": "quit", "id": None, "url": None}, "a close request while connected")
        dialog = find_confirmation(world)
        world.screenshot("confirm-close")
        expect(app.running() and world.x.exists(window), "the window closed before the page agreed")
        answer_confirmation(world, dialog, accept)
        confirm = web.wait("confirm", since=mark, timeout=10)
        expect(confirm and confirm["answer"] == {"ok": True, "value": accept},
               f"the confirmation answered {confirm} after a click on the {'accepting' if accept else 'cancelling'} button")
        if not accept:
            time.sleep(1)
            expect(app.running() and world.x.exists(window), "the window closed though the user kept editing")
    status = app.wait(timeout=15)
    expect(status == 0, f"after workspace_exit the program ended with {status}")


run_case(case)
