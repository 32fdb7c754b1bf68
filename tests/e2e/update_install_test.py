#!/usr/bin/env python3
"""A signed newer version, from the silent check to the new program.

5 s after the web system's page first reports ready, the program checks on its own; a found
update is offered even then, and "Agora não" changes nothing. A check asked for at once offers it
again; while the question is open a second request gets the information dialog instead of a
second flow. "Instalar" fetches the package (the title tells so while the double holds it),
replaces the program file, starts the new program with the same arguments, and the old one ends
with code 0. A reloaded page never makes a second silent check."""

import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.updates import (ALREADY_RUNNING, DOWNLOADING_TITLE, QUESTION_TITLE, SILENT_DELAY, UpdateKit,  # noqa: E402
                              answer_question, close_message, expect_main_title, expect_message_text, messages,
                              page_loaded_at, wait_message, wait_question)
from vrel_e2e.web_system import WebSystem  # noqa: E402

ARGUMENTS = ("first", "two words", "--third")


def case(world):
    kit = UpdateKit(world)
    web = WebSystem(world)
    held = threading.Event()
    package = kit.package()
    kit.publish("1.0.4", package, hold=held)

    app = kit.start(*ARGUMENTS)
    expect(world.x.wait_for_window(WINDOW_TITLE), "no main window")
    expect(web.wait("loaded", timeout=40), "the web system's page never loaded in the tab")
    ready_at = page_loaded_at(world)

    # The silent check, once, 5 s after the page reported ready; its question is refused.
    question = wait_question(world, timeout=SILENT_DELAY + 20)
    checked = kit.manifest_requests()
    expect(len(checked) == 1, f"one manifest request expected, the double saw {len(checked)}")
    expect(checked[0].at - ready_at >= SILENT_DELAY - 1.0,
           f"the silent check came {checked[0].at - ready_at:.1f} s after the page was ready")
    answer_question(world, question, accept=False)
    time.sleep(1.0)
    expect(not kit.package_requests(), "refusing fetched the package")
    expect(not messages(world), "refusing showed a message")
    expect_main_title(world, WINDOW_TITLE, "after refusing")
    kit.expect_program_unchanged("after refusing")
    expect("[Vrel Quivra]" not in app.output(), f"refusing wrote to standard error: {app.output()!r}")

    # A page that reports ready again starts no second silent check.
    mark = web.mark()
    expect(web.order("reload"), "the page did not take the reload order")
    expect(web.wait("loaded", since=mark, timeout=30), "the reloaded page never loaded")
    time.sleep(SILENT_DELAY + 2.0)
    expect(len(kit.manifest_requests()) == 1, "a reloaded page made a second silent check")
    expect(not world.x.find_windows(QUESTION_TITLE), "a reloaded page asked again")

    # A new check may start at once; a second request during its question gets the dialog.
    answer = web.invoke("check_desktop_update")
    expect(answer and answer.get("ok") and answer.get("value") is None,
           f"check_desktop_update answered {answer}")
    question = wait_question(world)
    answer = web.invoke("check_desktop_update")
    expect(answer and answer.get("ok"), f"the second check_desktop_update answered {answer}")
    busy = wait_message(world)
    expect_message_text(world, busy, ALREADY_RUNNING, "second-request")
    close_message(world, busy)
    expect(len(kit.manifest_requests()) == 2, "the second request started a second check")

    # Accepted: the title shows the download while the double holds it.
    answer_question(world, question, accept=True)
    expect(kit.world.double.wait_for(lambda r: r.path == "/downloads/windows/vrel-quivra-1.0.4.zip", 20),
           "the package was never asked for")
    expect_main_title(world, DOWNLOADING_TITLE, "during the download")
    kit.expect_program_unchanged("during the download")
    held.set()

    status = app.wait(30)
    expect(status == 0, f"the old program ended with {status}")
    expect(kit.program.read_bytes() == kit.new_program(), "the program file is not the new program")
    expect(kit.program.stat().st_mode & 0o777 == 0o755, "the new program file is not 0755")
    expect(sorted(p.name for p in kit.program_dir.iterdir()) == ["vrel-quivra"],
           "something was left beside the program file")
    started = kit.started_arguments()
    expect(started == list(ARGUMENTS), f"the new program was started with {started}")
    expect(not wait_until(lambda: messages(world), 1.0), "the installation showed a message")


run_case(case)
