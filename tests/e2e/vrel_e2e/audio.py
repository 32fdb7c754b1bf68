"""Audio cases' helpers: the web system's calls page as the case drives it (a tone of its own and
the four audio commands through window.__VREL_DESKTOP__), and the program's processes."""

import os
import signal

from .case import WINDOW_TITLE, expect
from .processes import wait_until

PAGE_GONE = ("Esta página de chamadas foi encerrada ou recarregada. "
             "Reabra a página antes de ativar novamente.")
OTHER_APP = "other-app"


def outcome(answer, what):
    expect(answer is not None, f"the page did not answer {what}")
    return answer


def value(answer, what):
    outcome(answer, what)
    expect(answer["ok"], f"{what} was refused: {answer.get('error')!r}")
    return answer["value"]


def error(answer, what):
    outcome(answer, what)
    expect(not answer["ok"], f"{what} succeeded with {answer.get('value')!r}")
    return answer["error"]


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        fields = text[text.rfind(")") + 2:].split()
        if fields[1] == str(pid) and fields[0] != "Z":
            found.append(int(entry))
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def audio_helper_of(desktop_pid):
    """The audio helper that the desktop started, or None."""
    for pid in children(desktop_pid):
        if b"--workshop-audio-helper" in command_line(pid):
            return pid
    return None


def playing_page(world, web, pulse, desktop_pid):
    """Starts the page's tone (with a click on the page, as a person would) and returns the pid of
    the web process that plays it."""
    mark = web.mark()
    web.give_order("tone")
    window = world.x.wait_for_window(WINDOW_TITLE)
    geometry = world.x.geometry(window)
    wait_until(lambda: False, 0.5)
    world.x.click(geometry.x + 600, geometry.y + 500)
    state = value(web.wait("done", lambda r: r.get("value") in ("running", "suspended"), 20, mark), "the tone")
    expect(state == "running", f"the page's audio is {state!r}")
    engine = set(children(desktop_pid))
    own = wait_until(lambda: [s for s in pulse.streams() if s["pid"] and int(s["pid"]) in engine], 20)
    expect(own, f"the page's tone never reached the sound server: {pulse.streams()}")
    return int(own[0]["pid"])


def kill9(pid):
    os.kill(pid, signal.SIGKILL)
