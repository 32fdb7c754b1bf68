#!/usr/bin/env python3
"""The harness itself: namespace, private hosts and CA, HTTPS double at the real origins, Xvfb,
and a plain WebKit view meeting the double."""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e import expect, run_case  # noqa: E402
from vrel_e2e.doubles import QUIVRA_HOST, QUIVRA_ORIGIN, REPORT_PATH, UPDATE_HOST  # noqa: E402


def curl(world, url):
    # No --cacert: the bundle at the system's usual place must be the test one.
    result = subprocess.run(["curl", "-sS", "-o", "-", "-w", "\n%{http_code}", url],
                            env=world.env, capture_output=True, text=True, timeout=30)
    expect(result.returncode == 0, f"curl {url} failed: {result.stderr.strip()}")
    body, _, code = result.stdout.rpartition("\n")
    return int(code), body


def check_request_times(double):
    """Each of the two curl requests came on a connection of its own, which the double accepted
    and secured before the request arrived, and was answered after it arrived."""
    connections = {c.number: c for c in double.connections()}
    requests = double.requests()
    answered = {id(a.request): a for a in double.answered()}
    expect(len(connections) == 2 and sorted(r.connection for r in requests) == sorted(connections),
           f"the requests name the connections {[r.connection for r in requests]}, the double has {connections}")
    for request in requests:
        connection = connections[request.connection]
        answer = answered.get(id(request))
        expect(answer is not None and connection.accepted_at <= connection.secured_at <= request.at <= answer.at,
               f"{request.host}: accepted, secured, arrived, answered out of order: {connection}, {request.at}, {answer}")


def case(world):
    code, body = curl(world, QUIVRA_ORIGIN + "/")
    expect(code == 200 and "Quivra de teste" in body, f"web system double answered {code}")
    code, _ = curl(world, f"https://{UPDATE_HOST}/nothing")
    expect(code == 404, f"update host double answered {code}")
    hosts = [r.host for r in world.double.requests()]
    expect(hosts == [QUIVRA_HOST, UPDATE_HOST], f"double saw {hosts}")
    check_request_times(world.double)

    # Outside names do not resolve and nothing outside the namespace is reachable.
    outside = subprocess.run(["curl", "-sS", "--max-time", "5", "https://example.com/"],
                             env=world.env, capture_output=True, text=True)
    expect(outside.returncode != 0, "a site outside the namespace was reachable")

    # WebKit itself: resolves the names through the private hosts file, trusts the test CA and
    # runs the fake web system's script, which reports back to the double.
    probe = world.processes.start("web-probe", [world.web_probe, QUIVRA_ORIGIN + "/"], world.env)
    report = world.double.wait_for(lambda r: r.path == REPORT_PATH, timeout=30)
    expect(report is not None, f"WebKit did not reach the web system double: {(world.logs / 'web-probe.log').read_text()!r}")
    loaded = report.json()
    document = loaded.pop("document", None)
    expect(isinstance(document, str) and document and loaded == {"kind": "loaded", "href": QUIVRA_ORIGIN + "/", "bridge": False},
           f"the fake web system reported {report.json()}")
    world.processes.stop(probe)

    size = subprocess.run(["xdotool", "getdisplaygeometry"], env=world.env, capture_output=True,
                          text=True, check=True).stdout.split()
    expect(size == ["1920", "1080"], f"display is {size}")
    image = world.screenshot("empty-display")
    expect((image.width, image.height) == (1920, 1080), "screenshot has the wrong size")


run_case(case)
