#!/usr/bin/env python3
"""The diagnostic mode: a private 0700 folder in the temporary folder named after the process,
holding the web view's data, and the window shown. Something already at that predictable name
that is not the user's own real directory makes the start fail."""

import os
import stat
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.tab_bar import wait_for_bar  # noqa: E402

FATAL_LINE = "[Vrel Quivra] Falha fatal no aplicativo desktop\n"
FOLDER = '"$TMPDIR/vrel-quivra-diagnostic-$$"'

# What another user could have left at the folder's name before the start; shell commands run in
# the process that then becomes the program, so "$$" is its pid.
REFUSED = {
    "a symbolic link to a directory": f'mkdir -p "$TMPDIR/elsewhere" && ln -s "$TMPDIR/elsewhere" {FOLDER}',
    "a directory of another user": f"mkdir -m 700 {FOLDER} && chown 65534:65534 {FOLDER}",
    "a regular file": f": > {FOLDER}",
}


def diagnostic_folder(world, pid):
    return world.tmp / f"vrel-quivra-diagnostic-{pid}"


def close_and_expect_exit(world, app, window, label):
    world.x.request_close(window)
    status = app.wait(15)
    expect(status == 0, f"{label}: the close ended the program with {status}")


# Arguments that only look like the switch: the exact, whole argument counts.
NOT_THE_SWITCH = ([], ["--Diagnostic"], ["--diagnostics"], ["--diagnostic=1"])


def lookalikes_make_no_folder(world):
    for args in NOT_THE_SWITCH:
        app = world.start_desktop(*args)
        window = world.x.wait_for_window(WINDOW_TITLE)
        expect(window, f"run with {args}: no window")
        expect(not list(world.tmp.glob("vrel-quivra-diagnostic-*")), f"a run with {args} made a diagnostic folder")
        close_and_expect_exit(world, app, window, f"run with {args}")


def diagnostic_run(world):
    # Anywhere on the command line, here between other arguments.
    app = world.start_desktop("--first", "--diagnostic", "last")
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window and not isinstance(window, list), f"diagnostic run: one shown window expected, found {window}")
    folder = diagnostic_folder(world, app.pid)
    expect(folder.is_dir() and not folder.is_symlink(), f"{folder.name} was not created")
    info = folder.stat()
    expect(stat.S_IMODE(info.st_mode) == 0o700, f"{folder.name} has mode {oct(stat.S_IMODE(info.st_mode))}")
    expect(info.st_uid == os.getuid(), f"{folder.name} belongs to uid {info.st_uid}")
    expect(wait_until(lambda: (folder / "webview").is_dir(), 20), f"no webview data folder in {folder.name}")
    drawn, _ = wait_for_bar(world, window, "diagnostic-window")
    expect(drawn, "diagnostic run: the tab bar page is not drawn (see diagnostic-window.png)")
    close_and_expect_exit(world, app, window, "diagnostic run")
    expect(folder.is_dir(), "the diagnostic folder was removed")


def own_directory_is_accepted(world):
    app = world.start_desktop("--diagnostic", before_exec=f"mkdir -m 700 {FOLDER}")
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window, f"with the user's own folder already there: no window ({app.output().strip()!r})")
    expect((diagnostic_folder(world, app.pid) / "webview").is_dir() or
           wait_until(lambda: (diagnostic_folder(world, app.pid) / "webview").is_dir(), 20),
           "with the user's own folder already there: no webview data folder in it")
    close_and_expect_exit(world, app, window, "own folder")


def can_give_files_away():
    """Only the real root can hand a folder to another user (not a user namespace's root)."""
    fields = Path("/proc/self/uid_map").read_text().split()
    return os.geteuid() == 0 and fields[:3] == ["0", "0", "4294967295"]


def planted_names_are_refused(world):
    for what, plant in REFUSED.items():
        if "chown" in plant and not can_give_files_away():
            print(f"skipped: {what} (needs the real root)")
            continue
        app = world.start_desktop("--diagnostic", before_exec=plant)
        status = app.wait(30)
        expect(status is not None, f"with {what} at the folder's name the program started")
        expect(status != 0, f"with {what} at the folder's name the program ended with 0")
        expect(app.output() == FATAL_LINE, f"with {what}: output {app.output()!r}, wanted only the fatal line")
        expect(not world.x.find_windows(WINDOW_TITLE, visible_only=False), f"with {what}: a window appeared")
        planted = diagnostic_folder(world, app.pid)
        expect(not (planted.is_dir() and not planted.is_symlink() and (planted / "webview").exists()),
               f"with {what}: web view data was written there")


def case(world):
    lookalikes_make_no_folder(world)
    diagnostic_run(world)
    own_directory_is_accepted(world)
    planted_names_are_refused(world)


run_case(case)
