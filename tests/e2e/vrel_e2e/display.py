"""A private X display (Xvfb) and a private D-Bus session bus."""

import os
import time

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080


def start_xvfb(processes, env):
    """Starts Xvfb on a free display number that it picks itself; returns ":N"."""
    read_end, write_end = os.pipe()
    processes.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                             "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-noreset"],
                    env, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        raise RuntimeError("Xvfb did not report a display number")
    return f":{number.decode().strip()}"


def start_session_bus(processes, env, runtime_dir):
    """Starts a session dbus-daemon listening in the private runtime folder; returns its address."""
    address = f"unix:path={runtime_dir}/bus"
    processes.start("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             f"--address={address}"], env)
    socket = runtime_dir / "bus"
    deadline = time.monotonic() + 15
    while not socket.exists():
        if time.monotonic() > deadline:
            raise RuntimeError("dbus-daemon did not create its socket")
        time.sleep(0.05)
    return address
