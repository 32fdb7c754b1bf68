"""How the tab bar page looks from outside: the top 44 px of the main window.

The bar is taken as drawn when those pixels are mostly one colour that is not what an empty
window shows (white web view, GTK's window grey, black), when that colour does not fill the area
below the bar, and when something is drawn on it (text or icons in a contrasting colour). This
holds for the bar's look whatever its exact palette."""

import time

from .images import hex_colour

TAB_BAR_HEIGHT = 44
BLANK_COLOURS = (hex_colour("#ffffff"), hex_colour("#f6f5f4"), hex_colour("#000000"))


def _distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def bar_is_drawn(image, geometry):
    left, top, width = geometry.x, geometry.y, geometry.width
    bar = image.colours(left, top, width, TAB_BAR_HEIGHT, step=2)
    total = sum(bar.values())
    if not total:
        return False
    colour, count = bar.most_common(1)[0]
    if count / total < 0.5 or any(_distance(colour, blank) <= 6 for blank in BLANK_COLOURS):
        return False
    below = image.share_near(colour, left, top + TAB_BAR_HEIGHT + 20, width, 200)
    ink = sum(n for c, n in bar.items() if _distance(c, colour) > 80)
    return below < 0.5 and ink >= 10


def wait_for_bar(world, window, name, timeout=30.0):
    """Screenshots until the bar is drawn; keeps the last one as <name>.png. Returns (ok, image)."""
    deadline = time.monotonic() + timeout
    while True:
        geometry = world.x.geometry(window)
        image = world.screenshot(name)
        if bar_is_drawn(image, geometry):
            return True, image
        if time.monotonic() > deadline:
            return False, image
        time.sleep(0.5)
