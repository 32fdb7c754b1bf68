#!/usr/bin/env python3
"""Frames in the web system's page cannot reach the system's default handler on their own: a
frame of another site, a sandboxed srcdoc frame and a data: frame each send themselves to mailto:
or tel: addresses again and again without anyone's click, and the handler (registered by the case)
receives none of them. A person's click on a mailto: link inside a frame still reaches it, and
the tab stays on the web system's page throughout."""

import json
import sys
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.doubles import UPDATE_HOST, Answer  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.tab_bar import TAB_BAR_HEIGHT, start_with_bar  # noqa: E402
from vrel_e2e.web_system import WebSystem  # noqa: E402

TRIES = 8
CLICKED = "mailto:clique@vrel.com.br"
# Where the other site's frame lies in the page, and the link that fills it.
OTHER_SITE_FRAME = {"left": 300, "top": 20, "width": 240, "height": 120}


def looping_script(name, address):
    """Sends the frame to `address` every 100 ms, TRIES times, then tells the page."""
    return (f"<script>let tries = 0; const timer = setInterval(() => {{ tries += 1; "
            f"location.href = {json.dumps(address)}; if (tries === {TRIES}) {{ clearInterval(timer); "
            f"parent.postMessage(JSON.stringify({{ frame: {json.dumps(name)}, tries }}), '*'); }} }}, 100);</script>")


def other_site_page():
    link = (f'<a href="{CLICKED}" style="display:block;width:100%;height:100%;background:#ffffff">'
            "Fale conosco</a>")
    html = ('<!doctype html><meta charset="utf-8"><style>html, body { margin: 0; height: 100%; }</style>' + link
            + looping_script("other-site", "mailto:quadro@vrel.com.br"))
    return html.encode()


def frames():
    place = ";".join(f"{k}:{v}px" for k, v in OTHER_SITE_FRAME.items())
    srcdoc = '<!doctype html><meta charset="utf-8">' + looping_script("srcdoc", "tel:+5511900000001")
    data = '<!doctype html><meta charset="utf-8">' + looping_script("data", "mailto:dados@vrel.com.br")
    return [
        {"src": f"https://{UPDATE_HOST}/quadro.html", "style": f"position:absolute;border:0;{place}"},
        {"srcdoc": srcdoc, "sandbox": "allow-scripts", "style": "position:absolute;left:300px;top:160px"},
        {"src": "data:text/html," + urllib.parse.quote(data), "style": "position:absolute;left:300px;top:320px"},
    ]


def case(world):
    world.register_opener()
    world.double.route(UPDATE_HOST, "/quadro.html", Answer(200, other_site_page()))
    web = WebSystem(world)
    app, window = start_with_bar(world)
    geometry = world.x.geometry(window)
    ready = web.wait_synced()

    outcome = web.order("frames", frames=frames())
    expect(outcome and outcome["ok"], f"the page did not take the frames: {outcome}")
    for name in ("other-site", "srcdoc", "data"):
        report = web.wait("frame", lambda r, name=name: json.loads(r["message"]) == {"frame": name, "tries": TRIES})
        expect(report, f"the {name} frame did not finish its tries; the page reported {web.reports('frame')}")

    # A person's click on the link inside the other site's frame: the only address handed over.
    world.x.click(geometry.x + OTHER_SITE_FRAME["left"] + OTHER_SITE_FRAME["width"] // 2,
                  geometry.y + TAB_BAR_HEIGHT + OTHER_SITE_FRAME["top"] + OTHER_SITE_FRAME["height"] // 2)
    expect(wait_until(lambda: CLICKED in world.opened_uris(), 10),
           f"the system's handler did not receive the clicked {CLICKED}; it received {world.opened_uris()}")
    opened = world.opened_uris()
    expect(opened == [CLICKED], f"frames reached the system's handler without a click: it received {opened}")
    expect(len(web.reports("loaded")) == 1, f"the tab left the web system's page: {web.reports('loaded')}")
    world.screenshot("frames")

    lease = ready["connected"]["value"]
    outcome = web.invoke("workspace_disconnect", {"lease": lease})
    expect(outcome and outcome["ok"], f"the disconnect went {outcome}")
    world.x.request_close(window)
    status = app.wait(timeout=15)
    expect(status == 0, f"a close request after workspace_disconnect: status {status}")


run_case(case)
