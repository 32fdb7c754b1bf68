#!/usr/bin/env python3
"""Texts a web system page chooses, sent through window.__VREL_DESKTOP__.invoke: addresses for
tab_open_link that GLib parses but cannot write out again ("https:/.//x" and its kind), an
address holding a NUL, command names holding a NUL or a lone surrogate, and arguments holding a
lone surrogate. The program stays up and answers each call with an error text, sends the page no
tab for any of them, writes no GLib warning and no fatal line, and still opens a good address as
a tab afterwards."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.doubles import QUIVRA_ORIGIN  # noqa: E402
from vrel_e2e.web_system import WebSystem  # noqa: E402

INVALID = "Endereço inválido"
UNWRITABLE = ["https:/.//x", "https:%2e///x", "http:/..//x", "https:..///x", "a:/..//b"]
HOLDING_A_NUL = [QUIVRA_ORIGIN + "\u0000@evil.com", QUIVRA_ORIGIN + "/a\u0000"]


def case(world):
    web = WebSystem(world)
    app = world.start_desktop()
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window and not isinstance(window, list), f"one window expected, found {window}")
    ready = web.wait_synced()

    mark = web.mark()
    for address in UNWRITABLE + HOLDING_A_NUL:
        outcome = web.invoke("tab_open_link", {"url": address})
        expect(app.running(), f"the program ended after tab_open_link {address!r}: {app.output()[-2000:]}")
        expect(outcome is not None, f"tab_open_link {address!r} was never answered")
        expect(not outcome["ok"] and outcome["error"] == INVALID,
               f"tab_open_link {address!r} went {outcome}, wanted the error {INVALID!r}")

    # A command name is the whole text: one holding a NUL names no command.
    for name in ("read_session\u0000", "desktop_ready\u0000x", "\u0000tab_title"):
        outcome = web.invoke(name, {"title": "x"})
        wanted = f"Command {name} not allowed by ACL"
        expect(outcome is not None and not outcome["ok"] and outcome["error"] == wanted,
               f"the command {name!r} went {outcome}, wanted the error {wanted!r}")

    # Nor does one that is not well-formed UTF-16: it arrives whole, each lone surrogate as U+FFFD,
    # never as the shorter name before it.
    for name, arrived in (("read_session\ud800", "read_session\ufffd"),
                          ("read_session\udbff\udbff", "read_session\ufffd\ufffd"),
                          ("tab_title\udc00", "tab_title\ufffd")):
        outcome = web.invoke(name, {"title": "x"})
        wanted = f"Command {arrived} not allowed by ACL"
        expect(outcome is not None and not outcome["ok"] and outcome["error"] == wanted,
               f"the command {name!r} went {outcome}, wanted the error {wanted!r}")

    # An argument that decides what runs, holding a lone surrogate, is an argument error.
    for command, args, key in (("tab_open_link", {"url": QUIVRA_ORIGIN + "/a\ud800"}, "url"),
                               ("tab_shortcut", {"action": "new\udc00"}, "action"),
                               ("tab_title", {"title": "x\ud800"}, "title")):
        outcome = web.invoke(command, args)
        wanted = f"Argumento inválido para o comando {command}: {key}"
        expect(app.running(), f"the program ended after {command} {args!r}: {app.output()[-2000:]}")
        expect(outcome is not None and not outcome["ok"] and outcome["error"] == wanted,
               f"{command} {args!r} went {outcome}, wanted the error {wanted!r}")

    expect(not web.commands(mark), f"the page was sent tabs: {web.commands(mark)}")
    output = app.output()
    expect("GLib-CRITICAL" not in output and "Falha fatal" not in output,
           f"the program wrote: {output[-2000:]}")

    # Still answering as before.
    good = QUIVRA_ORIGIN + "/relatorio?id=1"
    outcome = web.invoke("tab_open_link", {"url": good})
    expect(outcome and outcome["ok"], f"tab_open_link {good} went {outcome}")
    wanted = {"action": "new", "id": None, "url": good}
    payload = web.wait_command(lambda p: p == wanted, mark)
    expect(payload, f"tab_open_link {good}: the page received {web.commands(mark)}, wanted {wanted}")

    # The page gives the tabs back; a close request then ends the program normally.
    outcome = web.invoke("workspace_disconnect", {"lease": ready["connected"]["value"]})
    expect(outcome and outcome["ok"], f"the disconnect went {outcome}")
    world.x.request_close(window)
    status = app.wait(timeout=15)
    expect(status == 0, f"a close request after workspace_disconnect: status {status}")


run_case(case)
