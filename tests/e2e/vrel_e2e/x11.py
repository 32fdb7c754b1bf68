"""What a person sees on the private display: windows, their geometry and properties, input."""

import re
import subprocess
import time
from dataclasses import dataclass

from .processes import wait_until


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int
    mapped: bool

    def lies_within(self, width, height):
        return 0 <= self.x and 0 <= self.y and self.x + self.width <= width and self.y + self.height <= height


# _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status; flag bit 1 = decorations set.
_MWM_HINTS_DECORATIONS = 1 << 1


class Display:
    def __init__(self, env, wm_close_tool):
        self._env = env
        self._wm_close_tool = wm_close_tool

    def _run(self, *command, check=True):
        result = subprocess.run([str(c) for c in command], env=self._env, capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command[0]} failed: {result.stderr.strip()}")
        return result.stdout

    def find_windows(self, title, visible_only=True):
        """Ids of the windows whose title is exactly the given text."""
        command = ["xdotool", "search"]
        if visible_only:
            command.append("--onlyvisible")
        command += ["--name", f"^{re.escape(title)}$"]
        output = self._run(*command, check=False)
        return [int(line) for line in output.split()]

    def wait_for_window(self, title, timeout=30.0):
        """The single visible window with that title; fails when none or several appear."""
        found = wait_until(lambda: self.find_windows(title), timeout)
        if not found:
            return None
        return found[0] if len(found) == 1 else found

    def wait_for_windows(self, title, count, timeout=30.0):
        return wait_until(lambda: (w := self.find_windows(title)) and len(w) >= count and w, timeout)

    def wait_until_gone(self, window, timeout=15.0):
        return wait_until(lambda: not self.exists(window), timeout)

    def exists(self, window):
        return subprocess.run(["xwininfo", "-id", str(window)], env=self._env,
                              capture_output=True).returncode == 0

    def geometry(self, window):
        info = self._run("xwininfo", "-id", str(window))

        def field(label):
            return re.search(rf"{label}:\s+(-?\d+|\w+)", info).group(1)

        return Geometry(int(field("Absolute upper-left X")), int(field("Absolute upper-left Y")),
                        int(field("Width")), int(field("Height")),
                        field("Map State") == "IsViewable")

    def wait_for_geometry(self, window, predicate, timeout=10.0):
        """Geometry once it satisfies the predicate (windows settle after a configure), else the last."""
        last = []

        def probe():
            last[:] = [self.geometry(window)]
            return predicate(last[0])

        wait_until(probe, timeout)
        return last[0]

    def property(self, window, name):
        """The text xprop shows after '=' for a property, or None when it is not set."""
        output = self._run("xprop", "-id", str(window), name)
        if "=" not in output:
            return None
        return output.split("=", 1)[1].strip()

    def root_property(self, name):
        return self._run("xprop", "-root", name, check=False)

    def net_wm_state(self, window):
        """The window's _NET_WM_STATE atoms, as names without the prefix (e.g. "MAXIMIZED_VERT")."""
        value = self.property(window, "_NET_WM_STATE") or ""
        return {atom.strip().removeprefix("_NET_WM_STATE_") for atom in value.split(",") if atom.strip()}

    def wm_state(self, window):
        """"Normal", "Iconic" or "Withdrawn" from WM_STATE, or None."""
        output = self._run("xprop", "-id", str(window), "WM_STATE", check=False)
        match = re.search(r"window state: (\w+)", output)
        return match.group(1) if match else None

    def click_with(self, modifier, x, y, button=1):
        """A click while a modifier key ("ctrl", "shift", "alt") is held."""
        self._run("xdotool", "mousemove", "--sync", str(x), str(y), "keydown", modifier,
                  "click", str(button), "keyup", modifier)

    def popup_menus(self):
        """The mapped pop-up menu windows (_NET_WM_WINDOW_TYPE_POPUP_MENU) on the display."""
        tree = self._run("xwininfo", "-root", "-children")
        found = []
        for window in (int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M)):
            kind = self._run("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE", check=False)
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind and self.geometry(window).mapped:
                found.append(window)
        return found

    def activate(self, window):
        """Asks the window manager to show and focus the window (e.g. a minimized one)."""
        self._run("xdotool", "windowactivate", str(window))

    def move_pointer(self, x, y):
        self._run("xdotool", "mousemove", "--sync", str(x), str(y))

    def type_keys(self, keys):
        """Keys sent to whatever has the focus, as a person's keyboard would."""
        self._run("xdotool", "key", "--clearmodifiers", keys)

    def title(self, window):
        value = self.property(window, "_NET_WM_NAME") or self.property(window, "WM_NAME")
        return value.strip('"') if value else None

    def is_undecorated(self, window):
        """True when the window asks the window manager for no decorations at all."""
        hints = self.property(window, "_MOTIF_WM_HINTS")
        if not hints:
            return False
        fields = [int(part.strip(), 16) for part in hints.split(",")]
        return bool(fields[0] & _MWM_HINTS_DECORATIONS) and fields[2] == 0

    def min_size(self, window):
        """The minimum size from WM_NORMAL_HINTS, or None."""
        output = self._run("xprop", "-id", str(window), "WM_NORMAL_HINTS")
        match = re.search(r"program specified minimum size: (\d+) by (\d+)", output)
        return (int(match.group(1)), int(match.group(2))) if match else None

    def transient_for(self, window):
        """The window this one is a transient (modal-style child) of, or None."""
        value = self.property(window, "WM_TRANSIENT_FOR")
        match = re.search(r"window id # (0x[0-9a-f]+)", value or "")
        return int(match.group(1), 16) if match else None

    def is_modal(self, window):
        return "_NET_WM_STATE_MODAL" in (self.property(window, "_NET_WM_STATE") or "")

    def move(self, window, x, y):
        self._run("xdotool", "windowmove", str(window), str(x), str(y))

    def resize(self, window, width, height):
        self._run("xdotool", "windowsize", str(window), str(width), str(height))

    def request_close(self, window):
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
        self._run(self._wm_close_tool, str(window))

    def drag(self, start, end, steps=20, button=1):
        """Presses at start, moves the pointer to end in steps, releases: a person's drag."""
        (x0, y0), (x1, y1) = start, end
        self._run("xdotool", "mousemove", "--sync", str(x0), str(y0), "mousedown", str(button))
        for step in range(1, steps + 1):
            x = x0 + (x1 - x0) * step // steps
            y = y0 + (y1 - y0) * step // steps
            self._run("xdotool", "mousemove", "--sync", str(x), str(y))
            time.sleep(0.02)
        self._run("xdotool", "mouseup", str(button))

    def click(self, x, y, button=1):
        self._run("xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button))

    def key(self, window, keys):
        self._run("xdotool", "key", "--window", str(window), keys)
