"""One end-to-end case: its namespace, its private world, its result line."""

import argparse
import contextlib
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback
import uuid
from pathlib import Path

from . import display, doubles, facts, images, namespace
from .certs import make_certificates
from .processes import ProcessSet, wait_until
from .x11 import Display

APP_IDENTIFIER = "br.com.vrel.quivra.windows"
WINDOW_TITLE = "Vrel Quivra"
MESSAGE_DIALOG_TITLE = "Vrel Quivra — Atualizações"
SYSTEM_CA_BUNDLE = Path("/etc/ssl/certs/ca-certificates.crt")
HOSTS = (doubles.QUIVRA_HOST, doubles.UPDATE_HOST)


class CaseFailure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CaseFailure(message)
    return condition


class DesktopRun:
    """One run of the production binary."""

    def __init__(self, world, process, log):
        self._world = world
        self.process = process
        self.pid = process.pid
        self.log = log

    def output(self):
        """What the program wrote to standard output and standard error so far."""
        return self.log.read_text(errors="replace")

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=20.0):
        """Exit status once the process ended by itself, or None if it still runs."""
        if wait_until(lambda: not self.running(), timeout) is None:
            return None
        return self.process.returncode

    def stop(self):
        return self._world.processes.stop(self.process)


class World:
    """The private surroundings of one case. Everything it starts stops when the case ends."""

    def __init__(self, args, stack, display_name=None):
        """display_name: an X display to use instead of a private Xvfb (the demo's)."""
        self.binary = Path(args.binary)
        self.artifacts = Path(args.artifacts)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        self.artifacts.mkdir(parents=True)
        self.root = Path(tempfile.mkdtemp(prefix="vrel-e2e-"))
        stack.callback(shutil.rmtree, self.root, ignore_errors=True)
        stack.callback(self._keep_logs)
        self.logs = self.root / "logs"
        self.home = self.root / "home"
        self.config_home = self.home / ".config"
        self.data_home = self.home / ".local" / "share"
        self.cache_home = self.home / ".cache"
        self.runtime_dir = self.root / "runtime"
        self.tmp = self.root / "tmp"
        for folder in (self.logs, self.config_home, self.data_home, self.cache_home,
                       self.runtime_dir, self.tmp):
            folder.mkdir(parents=True)
        self.runtime_dir.chmod(0o700)

        self._network(stack)
        self.processes = ProcessSet(uuid.uuid4().hex, self.logs)
        stack.callback(self.processes.stop_all)
        self.env = self._base_environment()
        if not display_name:
            namespace.private_x_server_folders(self.root)
        self.display_name = display_name or display.start_xvfb(self.processes, self.env)
        self.env["DISPLAY"] = self.display_name
        if display_name and os.environ.get("XAUTHORITY"):
            self.env["XAUTHORITY"] = os.environ["XAUTHORITY"]
        self.env["DBUS_SESSION_BUS_ADDRESS"] = display.start_session_bus(
            self.processes, self.env, self.runtime_dir)
        self.x = Display(self.env, getattr(args, "wm_close", None))
        self.web_probe = getattr(args, "web_probe", None)
        self._runs = 0

    def _network(self, stack):
        namespace.bring_up_network()
        hosts = self.root / "hosts"
        namespace.write_hosts(hosts, HOSTS)
        namespace.bind_file(hosts, "/etc/hosts")
        self.certificates = make_certificates(self.root / "pki", HOSTS)
        namespace.bind_file(self.certificates.ca_certificate, SYSTEM_CA_BUNDLE)
        self.double = stack.enter_context(
            doubles.HttpsDouble(self.certificates, doubles.fake_web_system()))

    def _base_environment(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "USER": os.environ.get("USER", "root"),
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "TMPDIR": str(self.tmp),
            # No accessibility bus in a headless run: it would only start more daemons.
            "NO_AT_BRIDGE": "1",
        }
        return env

    # The program's files, where a person would find them.
    @property
    def app_config_dir(self):
        return self.config_home / APP_IDENTIFIER

    @property
    def window_state_file(self):
        return self.app_config_dir / ".window-state.json"

    def start_desktop(self, *args, env=None, before_exec=None):
        """Starts the production binary, unchanged, with the given command-line arguments.

        before_exec: shell commands run first in the process that then becomes the program (so
        "$$" in them is the program's pid), for what someone may have left behind at a
        predictable name before the start."""
        self._runs += 1
        name = f"desktop-{self._runs}"
        command = [self.binary, *args]
        if before_exec:
            command = ["sh", "-c", f'{before_exec}\nexec "$0" "$@"', *command]
        process = self.processes.start(name, command, dict(self.env, **(env or {})))
        return DesktopRun(self, process, self.logs / f"{name}.log")

    def start_window_manager(self):
        """Runs openbox on the case's display: without a window manager, requests to maximize,
        minimize or go full screen do nothing."""
        self.processes.start("openbox", ["openbox", "--sm-disable"], self.env)
        running = wait_until(lambda: "window id" in self.x.root_property("_NET_SUPPORTING_WM_CHECK"), 15)
        if not running:
            raise CaseFailure("openbox did not start")

    # The system opener: GIO's default handler for a URI, registered as a person's desktop would.
    OPENER_SCHEMES = ("mailto", "tel", "http", "https")

    def register_opener(self):
        """Makes a handler of this case the default for mailto:, tel:, http: and https:; what it
        receives is read with opened_uris()."""
        script = self.root / "opener.sh"
        opened = self.root / "opened.txt"
        script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{opened}"\n')
        script.chmod(0o755)
        applications = self.data_home / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        types = ";".join(f"x-scheme-handler/{s}" for s in self.OPENER_SCHEMES)
        (applications / "vrel-e2e-opener.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Opener\nNoDisplay=true\n"
            f"Exec={script} %u\nMimeType={types};\n")
        defaults = "".join(f"x-scheme-handler/{s}=vrel-e2e-opener.desktop\n" for s in self.OPENER_SCHEMES)
        (self.config_home / "mimeapps.list").write_text("[Default Applications]\n" + defaults)

    def opened_uris(self):
        opened = self.root / "opened.txt"
        return opened.read_text().split() if opened.exists() else []

    def screenshot(self, name):
        return images.screenshot(self.env, self.artifacts / f"{name}.png")

    def _keep_logs(self):
        for log in self.logs.glob("*.log"):
            shutil.copy(log, self.artifacts / log.name)


def _arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, help="the production binary")
    parser.add_argument("--wm-close", required=True, help="the WM_DELETE_WINDOW tool")
    parser.add_argument("--web-probe", help="a plain WebKit view that loads one URL")
    parser.add_argument("--facts", help="the build's facts of the program (e2e-facts.json)")
    parser.add_argument("--artifacts", required=True, help="folder for screenshots and logs")
    return parser.parse_args()


def _raise_on_term(signum, frame):
    raise SystemExit(f"stopped by signal {signum}")


def _screenshot_at_failure(world):
    try:
        world.screenshot("at-failure")
    except Exception as error:  # the display itself may be what failed
        print(f"no screenshot at the failure: {error}")


def _keep_double_traffic(world, started):
    """What the double saw, in order, seconds from the case's start: a failure that comes only
    on a busy machine is read from here (when the page asked, what it reported, what it got)."""
    lines = []
    for connection in world.double.connections():
        lines.append((connection.accepted_at, f"connection {connection.number} accepted, "
                      f"secured at {connection.secured_at - started:.3f}"))
    for request in world.double.requests():
        body = request.body.decode("utf-8", "replace")
        lines.append((request.at, f"{request.method} {request.host}{request.path} "
                      f"(connection {request.connection}) {body[:400]}"))
    for answered in world.double.answered():
        lines.append((answered.at, f"answered {answered.status} to {answered.request.host}"
                      f"{answered.request.path}"))
    text = "".join(f"{at - started:9.3f} {line}\n" for at, line in sorted(lines, key=lambda item: item[0]))
    (world.artifacts / "double.log").write_text(text)


def _keep_evidence(world, started):
    _screenshot_at_failure(world)
    try:
        _keep_double_traffic(world, started)
    except Exception as error:
        print(f"no log of the double's traffic: {error}")


def run_case(case):
    """Runs case(world) in its namespace; prints one result line and exits 0 or 1."""
    namespace.ensure_inside_namespace()
    args = _arguments()
    if args.facts:
        facts.load(args.facts)
    signal.signal(signal.SIGTERM, _raise_on_term)
    name = Path(sys.argv[0]).stem
    started = time.monotonic()
    status = 1
    try:
        with contextlib.ExitStack() as stack:
            world = World(args, stack)
            try:
                case(world)
                status = 0
            except CaseFailure as failure:
                print(f"FAIL {name}: {failure}")
                _keep_evidence(world, started)
            except BaseException:
                traceback.print_exc()
                print(f"FAIL {name}: the case broke (see above)")
                _keep_evidence(world, started)
    except BaseException:
        traceback.print_exc()
        print(f"FAIL {name}: the harness broke (see above)")
    if status == 0:
        print(f"PASS {name} ({time.monotonic() - started:.1f} s); artifacts in {args.artifacts}")
    else:
        print(f"artifacts (screenshots, logs) in {args.artifacts}")
    sys.stdout.flush()
    os._exit(status)
