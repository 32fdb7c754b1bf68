"""The program's dialogs as a person sees them. Message dialogs: windows titled
"Vrel Quivra — Atualizações", each on its own (no owner window, not modal), any number at once.
The web system's close confirmation: a question titled "Fechar aba" with two buttons.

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


CONFIRM_TITLE = "Fechar aba"


def find_confirmation(world):
    """The one close confirmation dialog, once it shows."""
    found = world.x.wait_for_window(CONFIRM_TITLE, timeout=15)
    expect(found and not isinstance(found, list), f"one dialog {CONFIRM_TITLE!r} expected, found {found}")
    return found


def answer_confirmation(world, dialog, accept):
    """Clicks one of the question's two buttons; they share the dialog's bottom row, the
    cancelling one ("Continuar editando") on the left and the accepting one ("Descartar e fechar")
    on the right."""
    g = world.x.geometry(dialog)
    x = g.x + (g.width * 3 // 4 if accept else g.width // 4)
    world.x.click(x, g.y + g.height - 22)
