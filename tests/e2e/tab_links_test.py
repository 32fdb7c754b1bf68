#!/usr/bin/env python3
"""Links in the web system's page: a Ctrl+click on a link of the web system and a link with
target=_blank both become a new tab of the web system (action "new" with the address); addresses
of other sites, mailto: and tel: links, in the tab or for a new window, reach the system's default
handler (registered by the case) and not the tab, which stays on the web system. After the page gives the tabs back
(workspace_disconnect), a close request closes the window at once."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.doubles import QUIVRA_ORIGIN  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.tab_bar import TAB_BAR_HEIGHT, start_with_bar  # noqa: E402
from vrel_e2e.web_system import LINKS, PAGE_COLOUR, WebSystem  # noqa: E402


def case(world):
    world.register_opener()
    web = WebSystem(world)
    app, window = start_with_bar(world)
    geometry = world.x.geometry(window)
    ready = web.wait_synced()

    def link(name):
        x, y = LINKS[name]
        return geometry.x + x, geometry.y + TAB_BAR_HEIGHT + y

    def page_stays():
        image = world.screenshot("links")
        share = image.share_near(PAGE_COLOUR, geometry.x, geometry.y + TAB_BAR_HEIGHT, geometry.width,
                                 geometry.height - TAB_BAR_HEIGHT, step=8)
        return share > 0.8 and len(web.reports("loaded")) == 1

    # Ctrl+click on a link of the web system: a new tab of the web system, not a navigation.
    mark = web.mark()
    world.x.click_with("ctrl", *link("same"))
    wanted = {"action": "new", "id": None, "url": QUIVRA_ORIGIN + "/other.html"}
    payload = web.wait_command(lambda p: p == wanted, mark)
    expect(payload, f"Ctrl+click on a web system link: the page received {web.commands(mark)}, wanted {wanted}")

    # A link with target=_blank: a new tab of the web system as well, and no window.
    mark = web.mark()
    world.x.click(*link("blank"))
    wanted = {"action": "new", "id": None, "url": QUIVRA_ORIGIN + "/other.html?janela"}
    payload = web.wait_command(lambda p: p == wanted, mark)
    expect(payload, f"a target=_blank link: the page received {web.commands(mark)}, wanted {wanted}")
    expect(world.x.find_windows(WINDOW_TITLE) == [window], "a second window appeared")

    # Addresses that are not the web system's go to the system's handler; the tab stays.
    for name, address in (("outside", "https://www.vrel.com.br/fora"),
                          ("mail", "mailto:suporte@vrel.com.br"),
                          ("tel", "tel:+5511999990000"),
                          ("outside-blank", "https://www.vrel.com.br/janela")):
        world.x.click(*link(name))
        expect(wait_until(lambda: address in world.opened_uris(), 10),
               f"the system's handler did not receive {address}; it received {world.opened_uris()}")
        expect(page_stays(), f"the tab left the web system's page after a click on {address} (see links.png)")
    time.sleep(1)
    opened = world.opened_uris()
    expect(len(opened) == 4, f"the system's handler received {opened}")

    # The page gives the tabs back: the close request is no longer the page's to answer.
    lease = ready["connected"]["value"]
    outcome = web.invoke("workspace_disconnect", {"lease": lease})
    expect(outcome and outcome["ok"], f"the disconnect went {outcome}")
    mark = web.mark()
    world.x.request_close(window)
    status = app.wait(timeout=15)
    expect(status == 0, f"a close request after workspace_disconnect: status {status}")
    expect(not web.commands(mark), f"the page still received {web.commands(mark)}")


run_case(case)
