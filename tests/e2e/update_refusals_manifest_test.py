#!/usr/bin/env python3
"""Checks that find nothing to install: the running version or an older one, a manifest that is
not JSON or names an http package, a manifest or package behind a redirect to http, a package on a
host whose certificate no authority signed, and one on a host that cannot be reached. None
changes the program file; each tells the person; the silent check that cannot read the manifest
says so on standard error only."""

import contextlib
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, facts, run_case  # noqa: E402
from vrel_e2e.case import WINDOW_TITLE  # noqa: E402
from vrel_e2e.updates import (CHECK_FAILED, INSTALL_FAILED, NO_UPDATE, PACKAGE_PATH, UPDATE_HOST,  # noqa: E402
                              Answer, Refusal, UpdateKit, expect_silent_refusal, expect_visible_refusal)
from vrel_e2e.web_system import WebSystem  # noqa: E402


def version(text):
    return lambda kit: kit.publish(text, kit.package())


def manifest_body(body):
    return lambda kit: kit.route_manifest(body)


def package_at(url):
    def arrange(kit):
        kit.publish("1.0.4", kit.package(), url=url)
    return arrange


def package_redirected_to_http(kit):
    kit.publish("1.0.4", kit.package())
    location = f"http://{UPDATE_HOST}{PACKAGE_PATH}"
    kit.world.double.route(UPDATE_HOST, PACKAGE_PATH, Answer(302, b"", "text/plain", (("Location", location),)))


def manifest_redirected_to_http(kit):
    kit.route_manifest(b"", 302, (("Location", f"http://{UPDATE_HOST}/downloads/windows/stable.json"),))


def case(world):
    with contextlib.ExitStack() as stack:
        refuse_all(world, stack)


def refuse_all(world, stack):
    kit = UpdateKit(world)
    web = WebSystem(world)

    def untrusted(kit):
        double = kit.untrusted_double(stack)
        package = kit.package()
        kit.publish("1.0.4", package, url=f"https://{UPDATE_HOST}:8443{PACKAGE_PATH}")
        double.route(UPDATE_HOST, PACKAGE_PATH, Answer(200, package, "application/zip"))

    refusals = [
        Refusal("the running version", version(facts.version()), False, NO_UPDATE),
        Refusal("an older version", version("1.0.2"), False, NO_UPDATE),
        Refusal("a manifest that is not JSON", manifest_body(b'{"version": "1.0.4",'), False, CHECK_FAILED),
        Refusal("an http package", package_at(f"http://{UPDATE_HOST}{PACKAGE_PATH}"), False, CHECK_FAILED),
        Refusal("a manifest redirected to http", manifest_redirected_to_http, False, CHECK_FAILED),
        Refusal("a package redirected to http", package_redirected_to_http, True, INSTALL_FAILED),
        Refusal("an untrusted certificate", untrusted, True, INSTALL_FAILED),
        Refusal("an unreachable host", package_at(f"https://{UPDATE_HOST}:9{PACKAGE_PATH}"), True, INSTALL_FAILED),
    ]

    app = kit.start()
    expect(world.x.wait_for_window(WINDOW_TITLE), "no main window")
    # No manifest at all yet: the double answers 404.
    expect_silent_refusal(world, kit, app, Refusal("silent, no manifest", lambda kit: None, False, CHECK_FAILED), web)
    for refusal in refusals:
        expect_visible_refusal(world, kit, app, refusal, web)


run_case(case)
