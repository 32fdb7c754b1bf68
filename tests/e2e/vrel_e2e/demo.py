"""The production binary against the fake web system, on the current display, for a person to
use by hand: the same namespace, hosts, CA and doubles as the end-to-end cases, but the person's
own X display instead of a private Xvfb. What the fake web system receives is printed as it
arrives."""

import argparse
import contextlib
import os
import signal
import sys
import tempfile
import time

from . import namespace
from .case import WINDOW_TITLE, World
from .web_system import WebSystem

INTRODUCTION = f"""\
Vrel Quivra against the fake web system (https://quivra.vrel.com.br inside this namespace).
The window "{WINDOW_TITLE}" shows the tab bar; under it the tab's connecting page, then the fake
web system's page, which connects and keeps tabs of its own.
Try: the bar's new-tab button or Ctrl+T, clicks on tabs and their close buttons, Ctrl+Tab, the
menu button (the six items), the window buttons, F11, the links on the page, and closing the
window: the fake web system asks "Fechar aba" before it lets the window close.
Everything the fake web system receives is printed below. Ctrl+C ends the demo.
"""


def _describe(report):
    kind = report["kind"]
    if kind == "command":
        return f"desktop-workspace-command {report['payload']}"
    if kind == "ready":
        return f"ready: workspace_connect {report['connected']}, workspace_sync {report['synced']}"
    if kind == "confirm":
        return f"workspace_confirm_close answered {report['answer']}"
    if kind == "loaded":
        return f"page loaded: {report['href']}"
    if kind == "globals":
        return "window globals: " + ", ".join(
            f"{name}={value['value'] if value else None}" for name, value in report["globals"].items()
            if not name.endswith(".after_write"))
    return None


def main():
    parser = argparse.ArgumentParser(description="Runs the program against the fake web system.")
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    display_name = os.environ.get("DISPLAY")
    if not display_name:
        sys.exit("demo: no DISPLAY; run it from a graphical session")
    if os.geteuid() != 0:
        sys.exit("demo: run it as root (it mounts a private /etc/hosts and CA in a namespace of its own)")
    namespace.ensure_inside_namespace()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    args.artifacts = tempfile.mkdtemp(prefix="vrel-demo-")
    with contextlib.ExitStack() as stack:
        world = World(args, stack, display_name=display_name)
        WebSystem(world).settings(connect=True, confirm=True)
        print(INTRODUCTION, flush=True)
        app = world.start_desktop()
        seen = 0
        try:
            while app.running():
                reports = world.double.reports()
                for report in reports[seen:]:
                    text = _describe(report)
                    if text:
                        print(text, flush=True)
                seen = len(reports)
                time.sleep(0.2)
        except KeyboardInterrupt:
            pass
        status = app.process.poll()
        ended = f"The program ended with {status}." if status is not None else "The demo stopped the program."
        print(f"{ended} Its output is kept in {args.artifacts}/desktop-1.log", flush=True)
    os._exit(0)
