#!/usr/bin/env python3
"""The file calls of a vault write and a clear, as strace sees them. A write takes the writers'
lock file before it loads the vault and keeps it until the rename is done; the temporary file is
written, flushed and closed before it is renamed over the vault, and the folder is flushed after
the rename. A clear holds the lock file around the delete."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

PROBE = sys.argv[1]
if not shutil.which("strace"):
    print("SKIP: strace is not installed")
    sys.exit(77)

with tempfile.TemporaryDirectory() as folder:
    directory = os.path.join(folder, "vault")
    trace = os.path.join(folder, "trace")
    run = subprocess.run(["strace", "-f", "-o", trace, "-e",
                          "trace=openat,open,write,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,flock,close",
                          PROBE, directory], capture_output=True, text=True)
    if run.returncode != 0:
        print("probe failed:", run.stderr)
        sys.exit(1)
    lines = [re.sub(r"^\d+\s+", "", line.strip()) for line in open(trace)]

events = []
fd_of = {}
for call in lines:
    m = re.match(r'openat\((?:AT_FDCWD, )?"([^"]+)", ([^,)]+)(?:, \d+)?\) = (-?\d+)', call)
    if m:
        path, flags, fd = m.group(1), m.group(2), m.group(3)
        if path.startswith(directory):
            name = os.path.relpath(path, directory)
            if fd.startswith("-"):
                events.append(("open-failed", name))
            else:
                fd_of[fd] = name
                events.append(("open", name, flags))
        continue
    m = re.match(r'(fsync|close|write|flock)\((\d+)(?:, (\w+))?', call)
    if m and m.group(2) in fd_of:
        events.append((m.group(1), fd_of[m.group(2)]) + ((m.group(3),) if m.group(1) == "flock" else ()))
        if m.group(1) == "close":
            del fd_of[m.group(2)]
        continue
    m = re.match(r'rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)"', call)
    if m and m.group(1).startswith(directory):
        events.append(("rename", os.path.relpath(m.group(1), directory), os.path.relpath(m.group(2), directory)))
        continue
    m = re.match(r'unlink(?:at)?\((?:AT_FDCWD, )?"([^"]+)"', call)
    if m and m.group(1).startswith(directory):
        events.append(("unlink", os.path.relpath(m.group(1), directory)))

failures = []


def find(predicate, start=0):
    for i in range(start, len(events)):
        if predicate(events[i]):
            return i
    return None


def expect(condition, text):
    if not condition:
        failures.append(text)


renames = [i for i, e in enumerate(events) if e[0] == "rename"]
expect(len(renames) == 2, f"two renames expected, saw {len(renames)}")
start = 0
for number, rename in enumerate(renames, 1):
    expect(events[rename][1:] == ("session.dpapi.next", "session.dpapi"), f"write {number}: rename {events[rename][1:]}")
    lock = find(lambda e: e[:3] == ("flock", "session.dpapi.lock", "LOCK_EX"), start)
    load = find(lambda e: e[0] in ("open", "open-failed") and e[1] == "session.dpapi", lock or start)
    opened = find(lambda e: e[0] == "open" and e[1] == "session.dpapi.next", start)
    written = find(lambda e: e[:2] == ("write", "session.dpapi.next"), start)
    flushed = find(lambda e: e[:2] == ("fsync", "session.dpapi.next"), start)
    closed = find(lambda e: e[:2] == ("close", "session.dpapi.next"), start)
    folder_flushed = find(lambda e: e[:2] == ("fsync", "."), rename)
    unlocked = find(lambda e: e[:2] == ("close", "session.dpapi.lock"), start)
    steps = [("lock", lock), ("load", load), ("open temporary", opened), ("write", written), ("flush", flushed),
             ("close", closed), ("rename", rename), ("flush folder", folder_flushed), ("unlock", unlocked)]
    for name, index in steps:
        expect(index is not None, f"write {number}: no {name}")
    if all(index is not None for _, index in steps):
        order = [index for _, index in steps]
        expect(order == sorted(order), f"write {number}: order {[(n, i) for n, i in steps]}")
        expect("O_TRUNC" in events[opened][2] and "O_CLOEXEC" in events[opened][2], f"write {number}: flags {events[opened][2]}")
    start = (unlocked or rename) + 1

lock = find(lambda e: e[:3] == ("flock", "session.dpapi.lock", "LOCK_EX"), start)
unlink = find(lambda e: e == ("unlink", "session.dpapi"), start)
unlocked = find(lambda e: e[:2] == ("close", "session.dpapi.lock"), start)
expect(None not in (lock, unlink, unlocked) and lock < unlink < unlocked, f"clear: lock {lock}, delete {unlink}, unlock {unlocked}")

if failures:
    print("FAIL")
    for failure in failures:
        print(" -", failure)
    print("events:")
    for event in events:
        print("  ", event)
    sys.exit(1)
print("PASS: the writers' lock spans load to rename; temporary flushed before the rename, folder after; clear under the lock")
