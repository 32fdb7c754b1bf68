#!/usr/bin/env python3
"""Two instances of the program, both asked by their silent check, both answered "Instalar". The
first one replaces the program file and starts the new program from it. The second one's program
file is then the new one already (the kernel names its old file "vrel-quivra (deleted)"); it
installs over the program file as usual and starts the new program from there too. No stray file
is written beside the program file, and each old program ends with code 0."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.processes import wait_until  # noqa: E402
from vrel_e2e.updates import QUESTION_TITLE, SILENT_DELAY, UpdateKit, answer_question, messages  # noqa: E402


def case(world):
    kit = UpdateKit(world)
    kit.publish("1.0.4", kit.package())

    apps = {"first": kit.start("first"), "second": kit.start("second")}
    windows = world.x.wait_for_windows(WINDOW_TITLE, 2)
    expect(windows and len(windows) == 2, f"two main windows expected, found {world.x.find_windows(WINDOW_TITLE)}")

    # Each silent check asks; without a window manager both questions lie at the top left corner,
    # so one is moved aside before either is answered.
    questions = world.x.wait_for_windows(QUESTION_TITLE, 2, timeout=40 + SILENT_DELAY)
    expect(questions and len(questions) == 2, f"two questions expected, found {world.x.find_windows(QUESTION_TITLE)}")
    world.x.move(questions[1], 500, 300)
    moved = world.x.wait_for_geometry(questions[1], lambda g: (g.x, g.y) == (500, 300))
    expect((moved.x, moved.y) == (500, 300), f"a question did not move: it lies at {moved.x}, {moved.y}")

    for turn, question in enumerate(questions, start=1):
        answer_question(world, question, accept=True)
        def ended_programs():
            return [name for name, app in apps.items() if not app.running()]
        wait_until(lambda: len(ended_programs()) >= turn, 30)
        ended = ended_programs()
        expect(len(ended) == turn, f"after {turn} answer(s) the programs that ended are {ended}")
        for name in ended:
            expect(apps[name].wait(1) == 0, f"the {name} program ended with {apps[name].process.returncode}")
        expect(wait_until(lambda: len(kit.started_runs()) == turn, 20),
               f"after {turn} answer(s) the new program started {len(kit.started_runs())} times")
        expect(sorted(p.name for p in kit.program_dir.iterdir()) == ["vrel-quivra"],
               f"after {turn} answer(s) the program folder holds {sorted(p.name for p in kit.program_dir.iterdir())}")
        expect(kit.program.read_bytes() == kit.new_program(), "the program file is not the new program")

    runs = kit.started_runs()
    expect(all(program == str(kit.program) for program, _ in runs),
           f"the new program was started from {[program for program, _ in runs]}, not only from {kit.program}")
    expect(sorted(arguments for _, arguments in runs) == [["first"], ["second"]],
           f"the new program was started with {[arguments for _, arguments in runs]}")
    expect(not messages(world), "an installation showed a message")


run_case(case)
