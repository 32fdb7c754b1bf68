"""A private PulseAudio daemon for a case, in the case's runtime folder (so the program and its
audio helper find it as a person's session would), other applications' streams played with
pacat, and their mute states read with pactl."""

import json
import subprocess

from .case import CaseFailure
from .processes import wait_until

CONFIGURATION = """load-module module-null-sink sink_name=e2e_sink rate=8000 channels=1
load-module module-native-protocol-unix
set-default-sink e2e_sink
"""


class Pulse:
    def __init__(self, world):
        self._world = world
        self.env = dict(world.env)
        configuration = world.root / "default.pa"
        configuration.write_text(CONFIGURATION)
        (world.root / "client.conf").write_text("autospawn = no\n")
        self.env["PULSE_CLIENTCONFIG"] = str(world.root / "client.conf")
        self.daemon = world.processes.start(
            "pulseaudio", ["pulseaudio", "--daemonize=no", "-n", f"--file={configuration}", "--exit-idle-time=-1",
                           "--use-pid-file=no", "--disable-shm=yes", "--system=no", "--high-priority=no",
                           "--realtime=no", "--log-target=stderr"], self.env)
        if not wait_until(lambda: self._pactl("info").returncode == 0, 20):
            raise CaseFailure("pulseaudio did not answer")
        world.env["PULSE_CLIENTCONFIG"] = self.env["PULSE_CLIENTCONFIG"]

    def _pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True)

    def play(self, name):
        """Another application's stream, told apart by its application name. Returns once the
        stream is listed; a player that ends before that (the server refuses connections that come
        too many at once) is started again."""
        command = ["pacat", "--playback", "--raw", "--rate=8000", "--channels=1", "--format=s16le",
                   "--latency-msec=250", f"--property=application.name={name}", "/dev/zero"]
        process = self._world.processes.start(f"pacat-{name}", command, self.env)

        def listed():
            nonlocal process
            if self.stream(name) is not None:
                return True
            if process.poll() is not None:
                process = self._world.processes.start(f"pacat-{name}", command, self.env)
            return False

        if not wait_until(listed, 20):
            raise CaseFailure(f"the stream {name} did not come up")
        return process

    def streams(self):
        """Every playing stream: its application name, process id and mute state."""
        listed = self._pactl("--format=json", "list", "sink-inputs")
        try:
            inputs = json.loads(listed.stdout or "[]")
        except json.JSONDecodeError:
            return []
        return [{"name": i["properties"].get("application.name"), "pid": i["properties"].get("application.process.id"),
                 "muted": i["mute"]} for i in inputs]

    def stream(self, name):
        found = [s for s in self.streams() if s["name"] == name]
        return found[0] if found else None

    def muted(self, name):
        found = self.stream(name)
        return None if found is None else found["muted"]

    def wait_muted(self, name, muted, timeout=15.0):
        return wait_until(lambda: self.muted(name) == muted, timeout)

    def streams_of(self, pids):
        wanted = {str(p) for p in pids}
        return [s for s in self.streams() if s["pid"] in wanted]
