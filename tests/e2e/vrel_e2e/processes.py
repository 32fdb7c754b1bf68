"""Processes started by a case: each in a process group of its own, all stopped at the end.

Every process gets the case's run token in its environment, so whatever it starts in turn
(WebKit's helper processes, services that D-Bus activates) can be found and stopped as well.
A child also dies with the harness (PR_SET_PDEATHSIG) if the harness is killed outright.
"""

import ctypes
import os
import signal
import subprocess
import time

RUN_TOKEN_VARIABLE = "VREL_E2E_RUN_TOKEN"

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


class ProcessSet:
    def __init__(self, token, log_folder):
        self._token = token
        self._log_folder = log_folder
        self._processes = []

    def start(self, name, command, env, pass_fds=(), stdout=None):
        """Starts a process; its stdout and stderr go to <log folder>/<name>.log unless given."""
        log = open(self._log_folder / f"{name}.log", "ab")
        env = dict(env, **{RUN_TOKEN_VARIABLE: self._token})
        process = subprocess.Popen(
            [str(part) for part in command], env=env, stdin=subprocess.DEVNULL,
            stdout=stdout if stdout is not None else log, stderr=log, pass_fds=pass_fds,
            start_new_session=True, preexec_fn=_die_with_parent)
        log.close()
        self._processes.append(process)
        return process

    def stop(self, process, grace=5.0):
        """SIGTERM to the process group, SIGKILL after the grace time. Returns the exit status."""
        if process.poll() is None:
            _signal_group(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                _signal_group(process.pid, signal.SIGKILL)
                process.wait()
        # Leftover members of the group (helpers that outlived their parent) go too.
        _signal_group(process.pid, signal.SIGKILL)
        return process.returncode

    def stop_all(self):
        for process in reversed(self._processes):
            self.stop(process)
        self._kill_stragglers()

    def _kill_stragglers(self):
        """Kills processes of this run that left their group; each one found by id."""
        marker = f"{RUN_TOKEN_VARIABLE}={self._token}".encode()
        for _ in range(3):
            found = [pid for pid in _pids() if pid != os.getpid() and marker in _environ(pid)]
            if not found:
                return
            for pid in found:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.2)


def _signal_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def _pids():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def _environ(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as file:
            return file.read().split(b"\0")
    except OSError:
        return []


def wait_until(predicate, timeout, interval=0.1):
    """Polls until predicate() gives a true value; returns that value, or None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)
