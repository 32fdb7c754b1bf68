"""What the cases need to know of the program, as the build wrote it from the program's own
constants (tests/e2e/facts.cpp, passed as --facts): a case reads a value here instead of writing
it again."""

import json
from pathlib import Path

_facts = {}


def load(path):
    _facts.update(json.loads(Path(path).read_text()))


def _fact(name):
    if name not in _facts:
        raise LookupError(f"no fact {name!r}: run the case with --facts (the build's e2e-facts.json)")
    return _facts[name]


def version():
    """The version the program is built with, "major.minor.patch"."""
    return _fact("version")


def watchdog_seconds():
    """How long after a navigation the tab's recovery page shows its failure form if the load has
    not finished."""
    return _fact("watchdog_seconds")
