#!/usr/bin/env python3
"""The production binary in helper mode, with no sound server: the line protocol end to end,
close-on-exec on every descriptor it holds, and the ways it ends (end of input, SIGTERM, SIGHUP,
SIGINT) with exit code 0. The sound-server cases are in tests/pulse."""

import os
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


protocol_and_descriptors()
unreadable_input_ends_the_helper()
closed_input_at_start_reads_as_the_end_of_input()
sigterm_is_seen_while_requests_keep_coming()
for how in ("eof", signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
    ends_cleanly(how)

if FAILURES:
    print("%d check(s) failed" % len(FAILURES))
    sys.exit(1)
print("helper binary: all checks passed")
