"""How the tab bar page looks from outside: the top 44 px of the main window.

The bar is taken as drawn when those pixels are mostly one colour that is not what an empty
window shows (white web view, GTK's window grey, black), when that colour does not fill the area
below the bar, and when something is drawn on it (text or icons in a contrasting colour). This
holds for the bar's look whatever its exact palette."""

import time

from .images import hex_colour

TAB_BAR_HEIGHT = 44
WARNING_STRIP = hex_colour("#fff3d8")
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


def _glyph_columns(image, left, top, width, threshold=200):
    """Runs of columns in the bar holding dark-ish pixels, as (first x, last x, darkest luminance),
    x relative to the window."""
    runs = []
    for x in range(width):
        darkest = min(sum(image.pixel(left + x, top + y)) // 3 for y in range(2, TAB_BAR_HEIGHT - 2))
        if darkest >= threshold:
            continue
        if runs and x <= runs[-1][1] + 3:
            runs[-1] = (runs[-1][0], x, min(runs[-1][2], darkest))
        else:
            runs.append((x, x, darkest))
    return runs


def new_tab_button_faded(image, geometry):
    """True when the first control at the left of an empty tab list (the new-tab button) is drawn
    clearly lighter than the controls at the right end: disabled, as the page draws it after
    applying a snapshot whose workspace is not ready. Returns (verdict, the runs found)."""
    runs = _glyph_columns(image, geometry.x, geometry.y, geometry.width)
    left = [r for r in runs if r[1] < 80]
    right = [r for r in runs if r[0] > geometry.width - 300]
    if not left or not right:
        return False, runs
    return left[0][2] > min(r[2] for r in right) + 60, runs


def warning_strip_shown(image, geometry):
    """True when the bar's amber warning strip (a rejected action or a workspace error) is up."""
    return image.share_near(WARNING_STRIP, geometry.x, geometry.y, geometry.width, TAB_BAR_HEIGHT, tolerance=12) > 0.2
