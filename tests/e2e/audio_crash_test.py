#!/usr/bin/env python3
"""A web process of the tab killed outright during a call: the other application's audio comes
back, and the tab shows its failure page instead of the web system."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.audio import OTHER_APP, kill9, playing_page, value  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.pulse import Pulse  # noqa: E402
from vrel_e2e.web_system import PAGE_COLOUR, WebSystem  # noqa: E402

TAB_BAR_HEIGHT = 44


def page_share(world, name):
    """How much of the tab's area shows the web system's page colour."""
    geometry = world.x.geometry(world.x.wait_for_window(WINDOW_TITLE))
    image = world.screenshot(name)
    return image.share_near(PAGE_COLOUR, geometry.x + 100, geometry.y + TAB_BAR_HEIGHT + 300,
                            geometry.width - 200, geometry.height - TAB_BAR_HEIGHT - 400)


def case(world):
    pulse = Pulse(world)
    pulse.play(OTHER_APP)
    web = WebSystem(world)
    app = world.start_desktop()
    expect(web.wait("ready", timeout=40), "the web system's page never got ready in the tab")
    own = playing_page(world, web, pulse, app.pid)
    value(web.order("acquire"), "the acquire")
    expect(pulse.wait_muted(OTHER_APP, True), "the acquire did not mute the other application")
    expect(page_share(world, "before-crash") > 0.5, "the web system's page is not shown in the tab")
    mark = web.mark()
    kill9(own)
    expect(pulse.wait_muted(OTHER_APP, False), "the crash of the tab's web process left the other application muted")
    expect(web.wait("loaded", since=mark, timeout=5) is None, "the web system's page came back by itself")
    expect(wait_until(lambda: page_share(world, "after-crash") < 0.05, 15),
           "the tab still shows the web system's page after its web process died (see after-crash.png)")
    expect(app.running(), "the program ended")


run_case(case)
