#!/usr/bin/env python3
"""The production binary in helper mode, with no sound server: the line protocol end to end,
close-on-exec on every descriptor it holds, the ways it ends (end of input, SIGTERM, SIGHUP,
SIGINT) with exit code 0, and a fatal end (a thread that cannot start) without the desktop's line.
The sound-server cases are in tests/pulse."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

BINARY = sys.argv[1]
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL:", message)


def start(folder, **popen):
    runtime = os.path.join(folder, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ)
    env["XDG_RUNTIME_DIR"] = runtime
    env["PULSE_SERVER"] = "unix:" + os.path.join(folder, "no-server")  # never a real daemon
    env.pop("DISPLAY", None)
    journal = os.path.join(folder, "data", "audio-recovery")
    streams = dict(stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    streams.update(popen)
    return subprocess.Popen(
        [BINARY, "--workshop-audio-helper", str(os.getpid()), "--journal-directory", journal],
        env=env, **streams), journal


def ask(helper, raw):
    helper.stdin.write(raw)
    helper.stdin.flush()
    return helper.stdout.readline()


def finish(helper, how):
    if how == "eof":
        helper.stdin.close()
    else:
        os.kill(helper.pid, how)
    try:
        return helper.wait(timeout=60)  # a safety net against a hang, not a timing expectation
    except subprocess.TimeoutExpired:
        helper.kill()
        return "hung"


def descriptors_without_cloexec(pid):
    bad = []
    for name in os.listdir("/proc/%d/fd" % pid):
        fd = int(name)
        if fd <= 2:
            continue
        try:
            with open("/proc/%d/fdinfo/%d" % (pid, fd)) as info:
                flags = next(l for l in info if l.startswith("flags:")).split()[1]
        except (FileNotFoundError, StopIteration):
            continue
        if not int(flags, 8) & 0o2000000:
            bad.append((fd, os.readlink("/proc/%d/fd/%d" % (pid, fd))))
    return bad


def protocol_and_descriptors():
    with tempfile.TemporaryDirectory() as folder:
        helper, journal = start(folder)
        check(ask(helper, b'{"operation":"release","token":"none"}\n') == b'{"error":null}\n', "release answers success")
        answer = ask(helper, b'{"operation":"Recover"}\n')
        check(answer.startswith('{"error":"Comando de áudio inválido: unknown variant `Recover`'.encode()),
              "a bad line is answered: %r" % answer)
        check(ask(helper, b'\xff\n') == '{"error":"Comando de áudio inválido: stream did not contain valid UTF-8"}\n'.encode(),
              "a line that is not UTF-8 is answered")
        check(ask(helper, b'["release","x"]\r\n') == b'{"error":null}\n', "CRLF lines are read")
        check(os.path.isdir(journal) and (os.stat(journal).st_mode & 0o777) == 0o700, "journal folder made private")
        bad = descriptors_without_cloexec(helper.pid)
        check(not bad, "every descriptor is close-on-exec: %r" % bad)
        helper.stdin.write(b'["release","last"]')  # the last line, without its line feed
        helper.stdin.close()
        check(helper.stdout.readline() == b'{"error":null}\n', "the last line without a line feed is answered")
        check(helper.stdout.read() == b"", "nothing else on standard output")
        check(finish(helper, "eof") == 0, "end of input exits 0")


def ends_cleanly(how):
    with tempfile.TemporaryDirectory() as folder:
        helper, journal = start(folder)
        check(ask(helper, b'["release","x"]\n') == b'{"error":null}\n', "helper answers before %s" % how)
        code = finish(helper, how)
        check(code == 0, "%s ends the helper with 0 (got %r, stderr %r)" % (how, code, helper.stderr.read()))
        check(not [n for n in os.listdir(journal) if n.startswith("active-")], "no journal left after %s" % how)


def wait_for(helper):
    try:
        out, _ = helper.communicate(timeout=60)  # a safety net against a hang
        return helper.returncode, out
    except subprocess.TimeoutExpired:
        helper.kill()
        helper.communicate()
        return "hung", b""


def unreadable_input_ends_the_helper():
    with tempfile.TemporaryDirectory() as folder:
        fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        helper, journal = start(folder, stdin=fd)
        os.close(fd)
        code, out = wait_for(helper)
        check(code == 0, "a folder as input ends the helper with 0 (got %r)" % code)
        check(out == '{"error":"Comando de áudio inválido: Is a directory (os error 21)"}\n'.encode(),
              "a folder as input is answered once: %r" % out[:200])


def closed_input_at_start_reads_as_the_end_of_input():
    with tempfile.TemporaryDirectory() as folder:
        helper, journal = start(folder, stdin=None, preexec_fn=lambda: os.close(0))
        code, out = wait_for(helper)
        check(code == 0, "a closed descriptor 0 ends the helper with 0 (got %r)" % code)
        check(out == b"", "a closed descriptor 0 gives no answers: %r" % out[:200])


def sigterm_is_seen_while_requests_keep_coming():
    with tempfile.TemporaryDirectory() as folder:
        feeder = subprocess.Popen(["yes", '["release","x"]'], stdout=subprocess.PIPE)
        helper, journal = start(folder, stdin=feeder.stdout)
        feeder.stdout.close()
        check(helper.stdout.readline() == b'{"error":null}\n', "the flood is answered")
        os.kill(helper.pid, signal.SIGTERM)
        code, _ = wait_for(helper)
        feeder.kill()
        feeder.wait()
        check(code == 0, "SIGTERM under a flood of requests ends the helper with 0 (got %r)" % code)


# A thread the helper starts with its own 2 MiB stack (the request reader), as glibc asks for it:
# the stack less its guard and thread data.
READER_STACK = re.compile(r"stack_size=(0x[0-9a-f]+)")


def traced(folder, *strace_args):
    """The helper under strace, its clone3 calls in folder/trace; ends at the end of its input."""
    runtime = os.path.join(folder, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, PULSE_SERVER="unix:" + os.path.join(folder, "no-server"))
    env.pop("DISPLAY", None)
    # The leak check at the end of a sanitizer build cannot run under a tracer.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    trace = os.path.join(folder, "trace")
    helper = subprocess.Popen(
        ["strace", "-f", "-qq", "-o", trace, "-e", "trace=clone3", *strace_args, BINARY,
         "--workshop-audio-helper", str(os.getpid()), "--journal-directory", os.path.join(folder, "journal")],
        env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, err = helper.communicate(b'["release","x"]\n', timeout=60)  # a safety net against a hang
    except subprocess.TimeoutExpired:
        helper.kill()
        helper.communicate()
        return "hung", b"", b"", []
    with open(trace) as lines:
        calls = [line for line in lines if "clone3(" in line]
    return helper.returncode, out, err, calls


def reader_thread_number(calls):
    """Which clone3 of the helper's main thread starts the reader (1 for the first), or None."""
    main = calls[0].split()[0] if calls else None
    own = [line for line in calls if line.split()[0] == main]
    for number, line in enumerate(own, 1):
        size = READER_STACK.search(line)
        if size and 1024 * 1024 < int(size.group(1), 16) <= 2 * 1024 * 1024:
            return number
    return None


def a_reader_thread_that_cannot_start_ends_the_helper_without_the_desktops_line():
    if not shutil.which("strace"):
        check(False, "strace is not installed (scripts/install-deps)")
        return
    with tempfile.TemporaryDirectory() as folder:
        code, out, _, calls = traced(folder)
        check(code == 0 and out == b'{"error":null}\n', "the traced helper answers (got %r, %r)" % (code, out))
        number = reader_thread_number(calls)
        check(number is not None, "the reader thread's start was seen: %r" % calls)
        if number is None:
            return
    with tempfile.TemporaryDirectory() as folder:
        code, out, err, _ = traced(folder, "-e", "inject=clone3:error=EAGAIN:when=%d" % number)
        check(code == 7, "a reader that cannot start ends the helper at once, as a fatal error (got %r)" % code)
        check(err == b"", "the helper's fatal end writes no line: %r" % err)
        check(out == b"", "nothing is answered: %r" % out)


protocol_and_descriptors()
unreadable_input_ends_the_helper()
closed_input_at_start_reads_as_the_end_of_input()
sigterm_is_seen_while_requests_keep_coming()
a_reader_thread_that_cannot_start_ends_the_helper_without_the_desktops_line()
for how in ("eof", signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
    ends_cleanly(how)

if FAILURES:
    print("%d check(s) failed" % len(FAILURES))
    sys.exit(1)
print("helper binary: all checks passed")
