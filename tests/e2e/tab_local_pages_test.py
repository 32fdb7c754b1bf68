#!/usr/bin/env python3
"""The tab shows the web system or the recovery page and no other page of the program's own: a
web system page that sends its top frame to the tab bar's page ("vrel://localhost/index.html")
stays where it is, under the one bar, and goes on serving the person."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.tab_bar import TAB_BAR_HEIGHT, bar_is_drawn, read_tabs, start_with_bar  # noqa: E402
from vrel_e2e.web_system import PAGE_COLOUR, WebSystem  # noqa: E402

TAB_BAR_PAGE = "vrel://localhost/index.html"
# Long enough for a local page to be asked for, answered and drawn many times over on a busy
# machine: the tab bar's page, served by the program itself, commits within a few hundred ms.
WATCH_SECONDS = 4


def case(world):
    web = WebSystem(world)
    app, window = start_with_bar(world)
    geometry = world.x.geometry(window)
    ready = web.wait_synced()

    def page_shown(image):
        """The share of the area under the bar in the web system's page's colour."""
        return image.share_near(PAGE_COLOUR, geometry.x, geometry.y + TAB_BAR_HEIGHT, geometry.width,
                                geometry.height - TAB_BAR_HEIGHT, step=8)

    expect(wait_until(lambda: page_shown(world.screenshot("tab")) > 0.9, 10),
           "the web system's page does not fill the area under the bar (see tab.png)")
    tabs_before = read_tabs(world.screenshot("bar"), geometry)

    outcome = web.order("go", url=TAB_BAR_PAGE)
    expect(outcome and outcome["ok"], f"the page did not take the order: {outcome}")

    # What a person sees while the navigation is decided: the web system's page under one bar.
    deadline = time.monotonic() + WATCH_SECONDS
    while time.monotonic() < deadline:
        image = world.screenshot("after-go")
        shown = page_shown(image)
        expect(shown > 0.9, f"the web system's page left the tab ({shown:.2f} of the area under the bar "
               "in its colour; see after-go.png)")
        expect(bar_is_drawn(image, geometry), "the tab bar is not drawn (see after-go.png)")
        time.sleep(0.25)
    tabs_after = read_tabs(world.screenshot("bar-after-go"), geometry)
    expect(tabs_after == tabs_before, f"the bar showed {tabs_before} and now shows {tabs_after}")

    # The same document still follows orders and holds the tab list.
    answer = web.invoke("tab_title", {"title": "Ainda aqui"})
    expect(answer and answer["ok"], f"the web system's page no longer answers: {answer}")
    expect(answer["document"] == ready["document"],
           f"another document answered: {answer['href']} (the first was {ready['href']})")
    mark = web.mark()
    world.x.request_close(window)
    quit_order = web.wait_command(lambda p: p["action"] == "quit", mark)
    expect(quit_order, f"the page did not receive the close request: {web.commands(mark)}")
    status = app.wait(timeout=15)
    expect(status == 0, f"the window did not close after the page's exit: status {status}")


run_case(case)
