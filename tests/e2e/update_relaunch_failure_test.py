#!/usr/bin/env python3
"""A signed update that installs but cannot start (the program folder was remounted so that no
program may start from it while the program ran). The new program file is in place, so nothing may say the update was not installed or
that the old version was kept: no dialog appears, the window and its page stay, one line on
standard error names the failure and the title is restored. The process never installs again: a
later check is told that an update is already under way and fetches nothing."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.updates import (ALREADY_RUNNING, UpdateKit, answer_question, close_message,  # noqa: E402
                              expect_main_title, expect_message_text, messages, wait_message, wait_question)
from vrel_e2e.web_system import WebSystem  # noqa: E402

FAILURE_LINE = "[Vrel Quivra] A nova versão foi instalada, mas não pôde ser iniciada: "


def case(world):
    kit = UpdateKit(world)
    web = WebSystem(world)
    new_program = kit.new_program()
    kit.publish("1.0.4", kit.package())

    app = kit.start()
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window and not isinstance(window, list), f"one main window expected, found {window}")
    expect(web.wait("loaded", timeout=40), "the web system's page never loaded in the tab")
    with kit.unstartable_program_folder():
        expect_installed_but_not_started(world, kit, web, app, window, new_program)


def expect_installed_but_not_started(world, kit, web, app, window, new_program):
    # Asked for at once: the silent check that comes 5 s later finds this flow under way.
    answer = web.invoke("check_desktop_update")
    expect(answer and answer.get("ok"), f"check_desktop_update answered {answer}")
    answer_question(world, wait_question(world), accept=True)

    expect(wait_until(lambda: kit.program.read_bytes() == new_program, 30), "the new program file is not in place")
    expect(not wait_until(lambda: messages(world), 2.0), "a dialog was shown after the new version was installed")
    expect(wait_until(lambda: FAILURE_LINE in app.output(), 10),
           f"no line {FAILURE_LINE!r} on standard error: {app.output()!r}")
    expect(not kit.started_runs(), "the new program ran")
    expect("preservada" not in app.output(), f"standard error says the old version was kept: {app.output()!r}")
    expect(app.running() and world.x.exists(window), "the program or its window ended")
    expect_main_title(world, WINDOW_TITLE, "after the failed start")

    # The same package is never installed twice in this process.
    answer = web.invoke("check_desktop_update")
    expect(answer and answer.get("ok"), f"the second check_desktop_update answered {answer}")
    busy = wait_message(world)
    expect_message_text(world, busy, ALREADY_RUNNING, "second-check")
    close_message(world, busy)
    expect(len(kit.manifest_requests()) == 1, f"{len(kit.manifest_requests())} manifest requests, one expected")
    expect(len(kit.package_requests()) == 1, f"{len(kit.package_requests())} package requests, one expected")
    expect(app.running(), "the program ended")


run_case(case)
