"""The tab's recovery page as a person sees it under the bar, and the web process whose end takes
the web system's page away."""

import os
from pathlib import Path

from .case import expect
from .images import hex_colour
from .tab_bar import TAB_BAR_HEIGHT

RECOVERY_BACKGROUND = hex_colour("#f4f7f9")
# The recovery page's heading, centred in the area under the bar: its row of text and the retry
# button under it (the page's content block is centred vertically).
HEADING_BAND = (-90, -40)


def below(world, geometry, colour, name="tab"):
    """The share of the area under the bar drawn in `colour`."""
    # A tight tolerance: the recovery page's background is close to GTK's window grey.
    image = world.screenshot(name)
    return image.share_near(colour, geometry.x, geometry.y + TAB_BAR_HEIGHT, geometry.width,
                            geometry.height - TAB_BAR_HEIGHT, tolerance=2, step=8)


def heading_ink(image, geometry):
    """The horizontal extent of the dark text in the band where the recovery page's heading
    lies: (first x, last x), or None."""
    centre_y = geometry.y + TAB_BAR_HEIGHT + (geometry.height - TAB_BAR_HEIGHT) // 2
    xs = [x for x in range(geometry.x, geometry.x + geometry.width, 2)
          for y in range(centre_y + HEADING_BAND[0], centre_y + HEADING_BAND[1], 3)
          if sum(image.pixel(x, y)) < 200]
    return (min(xs), max(xs)) if xs else None


def retry_point(world, geometry):
    """The retry button's centre: the one accent-coloured block in the middle of the page."""
    image = world.screenshot("recovery-failure")
    accent = hex_colour("#0b4f7c")
    centre_x = geometry.x + geometry.width // 2
    for y in range(geometry.y + TAB_BAR_HEIGHT, geometry.y + geometry.height):
        if all(abs(a - b) <= 4 for a, b in zip(image.pixel(centre_x - 40, y), accent)):
            return centre_x, y + 10
    return None


def web_processes(app_pid):
    """WebKit's web processes started by the program, oldest first."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            stat = Path(f"/proc/{name}/stat").read_text()
            comm = Path(f"/proc/{name}/comm").read_text().strip()
        except OSError:
            continue
        fields = stat.rsplit(")", 1)[1].split()
        if comm.startswith("WebKitWebProces") and int(fields[1]) == app_pid:
            found.append((int(fields[19]), int(name)))
    return [pid for _, pid in sorted(found)]


def tab_web_process(app_pid):
    """The web process that draws the web system's page: the one whose end takes the page away.
    The bar's page came first; the tab's page is the newest process."""
    processes = web_processes(app_pid)
    expect(len(processes) >= 2, f"web processes of the program: {processes}")
    return processes[-1]
