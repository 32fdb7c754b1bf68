#!/usr/bin/env python3
"""Entry of scripts/demo (see vrel_e2e/demo.py)."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from vrel_e2e.demo import main  # noqa: E402

main()
