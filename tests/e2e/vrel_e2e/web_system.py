"""The fake web system as a case drives it: its page in the tab ("tab-0") reports to the double
what the desktop did (pages/workspace.js) and carries out the case's orders."""

import itertools
import json
import time

from .case import expect
from .dialogs import answer_confirmation, find_confirmation
from .doubles import QUIVRA_HOST, REPORT_PATH, SETTINGS_PATH, Answer
from .tab_bar import window_button_centre

# Where the fake page's links lie, in the page's own coordinates (pages/workspace.css): centres.
LINKS = {name: (120, top + 20) for name, top in
         (("same", 20), ("blank", 70), ("outside", 120), ("mail", 170), ("tel", 220), ("outside-blank", 270))}
# The page's flat background colour.
PAGE_COLOUR = (0x2e, 0x7d, 0x5b)

# The "desktop-workspace-command" payload of the bar's close button.
QUIT = {"action": "quit", "id": None, "url": None}

NOT_CONNECTED = "A Quivra web precisa estar atualizada e conectada para abrir abas compartilhadas."


class WebSystem:
    def __init__(self, world):
        self._double = world.double
        self._ids = itertools.count(1)

    def settings(self, connect=True, confirm=False):
        """What the next page that loads does on its own: connect and sync, and whether "quit"
        asks workspace_confirm_close first."""
        body = json.dumps({"connect": connect, "confirm": confirm}).encode()
        self._double.route(QUIVRA_HOST, SETTINGS_PATH, Answer(200, body, "application/json"))

    def reports(self, kind=None):
        return [r for r in self._double.reports() if kind is None or r["kind"] == kind]

    def mark(self):
        """A point in the report stream; wait(..., since=mark) sees only what came after it."""
        return len(self._double.reports())

    def wait(self, kind, predicate=lambda report: True, timeout=30.0, since=0):
        deadline = time.monotonic() + timeout
        while True:
            for report in self._double.reports()[since:]:
                if report["kind"] == kind and predicate(report):
                    return report
            if time.monotonic() > deadline:
                return None
            time.sleep(0.1)

    def report_arrival(self, predicate, since=0):
        """When the first report after the mark for which the predicate holds reached the double
        (time.monotonic()); None when none did."""
        reports = [r for r in self._double.requests(QUIVRA_HOST) if r.path.startswith(REPORT_PATH)]
        return next((request.at for request in reports[since:] if predicate(request.json())), None)

    def wait_synced(self, timeout=60.0):
        """Waits until the page reports ready with its tabs synced; returns that report."""
        ready = self.wait("ready", timeout=timeout)
        expect(ready and ready["synced"] == {"ok": True, "value": None}, f"the web system's page went {ready}")
        return ready

    def commands(self, since=0):
        """The "desktop-workspace-command" payloads the page received after the mark."""
        return [r["payload"] for r in self._double.reports()[since:] if r["kind"] == "command"]

    def wait_command(self, predicate, since, timeout=15.0):
        found = self.wait("command", lambda r: predicate(r["payload"]), timeout, since)
        return found["payload"] if found else None

    def quit_from_bar(self, world, geometry, accept, what):
        """Clicks the bar's close button (the window at `geometry`) and moves the pointer off the
        window; "quit" reaches the page, which asks to confirm (settings(confirm=True)), and the
        person answers. Returns the seconds from the click until the page's report of the "quit"
        reached the double."""
        x, y = window_button_centre(geometry.width, "quit")
        mark = self.mark()
        clicked = time.monotonic()
        world.x.click(geometry.x + x, geometry.y + y)
        world.x.move_pointer(geometry.x + geometry.width - 40, geometry.y + geometry.height - 40)
        expect(self.wait_command(lambda p: p == QUIT, mark),
               f"{what}: the close button's \"quit\" did not reach the web system (it received {self.commands(mark)})")
        answer_confirmation(world, find_confirmation(world), accept)
        confirm = self.wait("confirm", since=mark, timeout=10)
        expect(confirm and confirm["answer"] == {"ok": True, "value": accept}, f"{what}: the confirmation answered {confirm}")
        return self.report_arrival(lambda r: r["kind"] == "command" and r["payload"] == QUIT, mark) - clicked

    def order(self, op, timeout=20.0, **fields):
        """Has the page carry out an order; returns its outcome ({"ok", "value" or "error",
        "state"}) or None when the page did not answer in time."""
        order_id = next(self._ids)
        since = self.mark()
        self._double.give_order(dict(fields, op=op, id=order_id))
        return self.wait("done", lambda r: r["order"] == order_id, timeout, since)

    def give_order(self, op, **fields):
        """Gives an order without waiting for its outcome; returns its id."""
        order_id = next(self._ids)
        self._double.give_order(dict(fields, op=op, id=order_id))
        return order_id

    def invoke(self, command, args=None, timeout=20.0):
        return self.order("invoke", timeout, command=command, args=args or {})

    def show_tabs(self, tabs, active):
        """The page's own tabs become these ((id, title, loading) triples), synced to the desktop."""
        listed = [{"id": i, "title": t, "loading": loading} for i, t, loading in tabs]
        return self.order("tabs", tabs=listed, active=active)
