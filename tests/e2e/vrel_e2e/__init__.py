"""End-to-end harness for the production binary.

Each case runs in a network and mount namespace of its own: a private /etc/hosts maps the web
system's host and the update host to a namespace address, a test certificate authority made at
run time replaces the system's CA bundle, HTTPS doubles answer on port 443 at the program's real
origins, and a private Xvfb, D-Bus session and set of XDG folders hold everything the program
touches. The program itself is run unchanged and observed from outside: X windows, screenshots,
files and what the doubles receive.

A case script looks like this:

    from vrel_e2e import run_case

    def case(world):
        app = world.start_desktop()
        window = world.x.wait_for_window("Vrel Quivra")
        ...

    run_case(case)
"""

from . import facts
from .case import CaseFailure, World, expect, run_case

__all__ = ["CaseFailure", "World", "expect", "facts", "run_case"]
