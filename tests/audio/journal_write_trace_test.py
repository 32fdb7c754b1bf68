#!/usr/bin/env python3
"""The order of a journal write's file calls, seen by strace: the temporary file is opened
without following links, close-on-exec and mode 0600, written, flushed and closed, then moved
over the journal, then the folder is flushed; a new folder is flushed into its parent; a delete
is flushed too."""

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
    directory = os.path.join(folder, "new", "audio-recovery")
    trace = os.path.join(folder, "trace")
    run = subprocess.run(["strace", "-f", "-o", trace, "-e", "trace=openat,open,write,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,close",
                          PROBE, directory], capture_output=True, text=True)
    if run.returncode != 0:
        print("probe failed:", run.stderr)
        sys.exit(1)
    calls = [re.sub(r"^\d+\s+", "", line.strip()) for line in open(trace) if directory.split("/new")[0] in line or re.search(r"\b(fsync|write|close)\(", line)]

failures = []
fd_of = {}
events = []
for call in calls:
    m = re.match(r'(openat|open)\((?:AT_FDCWD, )?"([^"]+)", ([^,)]+)(?:, (\d+))?\) = (\d+)', call)
    if m:
        fd_of[m.group(5)] = m.group(2)
        events.append(("open", m.group(2), m.group(3), m.group(4)))
        continue
    m = re.match(r'(fsync|close|write)\((\d+)', call)
    if m and m.group(2) in fd_of:
        events.append((m.group(1), fd_of[m.group(2)]))
        if m.group(1) == "close":
            del fd_of[m.group(2)]
        continue
    m = re.match(r'(rename|renameat2?)\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)"', call)
    if m:
        events.append(("rename", m.group(2), m.group(3)))
        continue
    m = re.match(r'(mkdir|mkdirat)\((?:AT_FDCWD, )?"([^"]+)", (\d+)\) = 0', call)
    if m:
        events.append(("mkdir", m.group(2), m.group(3)))
        continue
    m = re.match(r'(unlink|unlinkat)\((?:AT_FDCWD, )?"([^"]+)"', call)
    if m:
        events.append(("unlink", m.group(2)))


def index_of(predicate, start=0):
    for i in range(start, len(events)):
        if predicate(events[i]):
            return i
    return -1


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


journal = os.path.join(directory, "active-1-2.json")
pending = journal + ".pending"
parent = os.path.dirname(directory)

made = index_of(lambda e: e[0] == "mkdir" and e[1] == directory)
check(made >= 0 and events[made][2] == "0700", "the journal folder is made with mode 0700")
check(index_of(lambda e: e[0] == "fsync" and e[1] == parent, made) > made, "the new folder is flushed into its parent")

opened = index_of(lambda e: e[0] == "open" and e[1] == pending)
check(opened >= 0, "the temporary file is opened")
if opened >= 0:
    flags, mode = events[opened][2], events[opened][3]
    for flag in ("O_NOFOLLOW", "O_CLOEXEC", "O_CREAT", "O_TRUNC"):
        check(flag in flags, "the temporary file is opened with " + flag)
    check(mode == "0600", "the temporary file has mode 0600")
written = index_of(lambda e: e[0] == "write" and e[1] == pending, opened)
synced = index_of(lambda e: e[0] == "fsync" and e[1] == pending, written)
closed = index_of(lambda e: e[0] == "close" and e[1] == pending, synced)
moved = index_of(lambda e: e[0] == "rename" and e[1] == pending and e[2] == journal, closed)
folder_synced = index_of(lambda e: e[0] == "fsync" and e[1] == directory, moved)
check(0 <= opened < written < synced < closed < moved < folder_synced,
      "write, flush, close, move, then flush the folder (got %r)" % events)
deleted = index_of(lambda e: e[0] == "unlink" and e[1] == journal, folder_synced)
check(deleted > 0 and index_of(lambda e: e[0] == "fsync" and e[1] == directory, deleted) > deleted,
      "the delete of the last entry is flushed")

if failures:
    sys.exit(1)
print("journal write order: all checks passed")
