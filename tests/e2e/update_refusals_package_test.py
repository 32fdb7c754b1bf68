#!/usr/bin/env python3
"""Packages that are not installed: a signature of another key, of another package, or for
another version, a legacy signature, a package changed after signing, archives that are not one
program file (also when a system other than Unix made them: a link marked by macOS or NTFS, an
MS-DOS folder, an empty entry), a signed file that is no program of this machine (a script, a
program for another processor, a program cut short), and a program folder that may not be written. Each one leaves the
program file byte for byte as it was and tells the person; in the silent check it is one line on
standard error instead."""

import stat
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.updates import (INSTALL_FAILED, PACKAGE_PATH, UPDATE_HOST, Answer, Refusal,  # noqa: E402
                              UpdateKit, expect_silent_refusal, expect_visible_refusal)
from vrel_e2e.web_system import WebSystem  # noqa: E402


# Systems that make ZIP archives, as the archive's "made by" field names them, and MS-DOS attributes.
MSDOS, NTFS, MACOS = 0, 10, 19
DOS_FOLDER, DOS_ARCHIVE = 0x10, 0x20


def tampered(kit):
    package = kit.package()
    kit.publish("1.0.4", package)
    changed = bytearray(package)
    changed[len(changed) // 2] ^= 0x01
    kit.world.double.route(UPDATE_HOST, PACKAGE_PATH, Answer(200, bytes(changed), "application/zip"))


def signed_by_a_stranger(kit):
    package = kit.package()
    kit.publish("1.0.4", package, signature=kit.sign(package, "version:1.0.4", key=kit.other_key()))


def signature_of_another_package(kit):
    other = kit.package([("vrel-quivra", b"#!/bin/sh\necho another\n", stat.S_IFREG | 0o755)])
    kit.publish("1.0.4", kit.package(), signature=kit.sign(other, "version:1.0.4"))


def comment(text):
    def arrange(kit):
        package = kit.package()
        kit.publish("1.0.4", package, signature=kit.sign(package, text))
    return arrange


def legacy(kit):
    package = kit.package()
    kit.publish("1.0.4", package, signature=kit.sign(package, "version:1.0.4", legacy=True))


def archive(entries):
    """A correctly signed package holding these entries."""
    def arrange(kit):
        kit.publish("1.0.4", kit.package(entries(kit)))
    return arrange


REFUSALS = [
    Refusal("signed by another key", signed_by_a_stranger, True, INSTALL_FAILED),
    Refusal("changed after signing", tampered, True, INSTALL_FAILED),
    Refusal("signature of another package", signature_of_another_package, True, INSTALL_FAILED),
    Refusal("trusted comment without version", comment("timestamp:1765700000\tfile:vrel-quivra.zip"), True,
            INSTALL_FAILED),
    Refusal("trusted comment with another version", comment("version:1.0.2"), True, INSTALL_FAILED),
    Refusal("legacy signature", legacy, True, INSTALL_FAILED),
    Refusal("two entries", archive(lambda kit: [("vrel-quivra", kit.new_program(), stat.S_IFREG | 0o755),
                                                ("LEIA-ME", b"notas", stat.S_IFREG | 0o644)]), True, INSTALL_FAILED),
    Refusal("a link", archive(lambda kit: [("vrel-quivra", b"/bin/sh", stat.S_IFLNK | 0o777)]), True,
            INSTALL_FAILED),
    Refusal("a link made on macOS", archive(lambda kit: [("vrel-quivra", b"/bin/sh", stat.S_IFLNK | 0o777, MACOS, 0)]),
            True, INSTALL_FAILED),
    Refusal("a link made on NTFS",
            archive(lambda kit: [("vrel-quivra", b"/bin/sh", stat.S_IFLNK | 0o777, NTFS, DOS_ARCHIVE)]), True,
            INSTALL_FAILED),
    Refusal("an MS-DOS folder", archive(lambda kit: [("vrel-quivra", kit.new_program(), 0, MSDOS, DOS_FOLDER)]), True,
            INSTALL_FAILED),
    Refusal("an empty entry", archive(lambda kit: [("vrel-quivra", b"", stat.S_IFREG | 0o755)]), True,
            INSTALL_FAILED),
    Refusal("a script", archive(lambda kit: [("vrel-quivra", b"#!/bin/sh\nexit 0\n", stat.S_IFREG | 0o755)]), True,
            INSTALL_FAILED),
    Refusal("a program for another processor",
            archive(lambda kit: [("vrel-quivra", kit.other_processor_program(), stat.S_IFREG | 0o755)]), True,
            INSTALL_FAILED),
    Refusal("a program cut short",
            archive(lambda kit: [("vrel-quivra", kit.new_program()[:2048], stat.S_IFREG | 0o755)]), True,
            INSTALL_FAILED),
]


def case(world):
    kit = UpdateKit(world)
    web = WebSystem(world)
    app = kit.start()
    expect(world.x.wait_for_window(WINDOW_TITLE), "no main window")
    expect_silent_refusal(world, kit, app, Refusal("silent, changed after signing", tampered, True, INSTALL_FAILED),
                          web)
    for refusal in REFUSALS:
        expect_visible_refusal(world, kit, app, refusal, web)
    with kit.read_only_program_folder():
        expect_visible_refusal(world, kit, app, Refusal("read-only program folder", lambda kit: kit.publish("1.0.4", kit.package()),
                                                        True, INSTALL_FAILED), web)


run_case(case)
