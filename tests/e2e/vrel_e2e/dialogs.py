"""The program's message dialogs as a person sees them: windows titled
"Vrel Quivra — Atualizações", each on its own (no owner window, not modal), any number at once.

For cases whose action makes the program show messages, e.g.:

    dialogs = wait_for_message_dialogs(world, 2)
    for dialog in dialogs:
        expect_independent_dialog(world, dialog)
"""

from .case import MESSAGE_DIALOG_TITLE, expect


def wait_for_message_dialogs(world, count, timeout=20.0):
    """The visible message dialogs once at least `count` are open at the same time."""
    found = world.x.wait_for_windows(MESSAGE_DIALOG_TITLE, count, timeout)
    expect(found, f"{count} message dialog(s) expected, found {world.x.find_windows(MESSAGE_DIALOG_TITLE)}")
    return found


def expect_independent_dialog(world, dialog):
    expect(world.x.title(dialog) == MESSAGE_DIALOG_TITLE, f"dialog titled {world.x.title(dialog)!r}")
    expect(world.x.transient_for(dialog) is None, "the message dialog belongs to another window")
    expect(not world.x.is_modal(dialog), "the message dialog is modal")
