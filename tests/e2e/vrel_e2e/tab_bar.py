"""How the tab bar page looks from outside: the top 44 px of the main window.

The bar is taken as drawn when those pixels are mostly one colour that is not what an empty
window shows (white web view, GTK's window grey, black), when that colour does not fill the area
below the bar, and when something is drawn on it (text or icons in a contrasting colour). This
holds for the bar's look whatever its exact palette."""

import time

from .case import WINDOW_TITLE, expect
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


# The bar's layout, in window coordinates, as the page lays it out: tabs from x 8, 210 wide with
# 3 between them, 36 high at the bottom of the 44-pixel bar; the new-tab button 5 pixels after
# the list (plus the bar's gap of 4); at the right the menu button (32) and the three window
# buttons (46 each).
BAR_COLOUR = hex_colour("#e8edf2")
TAB_COLOUR = hex_colour("#dde5ec")
ACTIVE_TAB_COLOUR = hex_colour("#ffffff")
ACCENT = hex_colour("#0b4f7c")
QUIT_HOVER = hex_colour("#c42b1c")
TAB_LEFT = 8
TAB_WIDTH = 210
# The narrowest a tab gets, in a list too long for the bar.
TAB_MIN_WIDTH = 128
TAB_GAP = 3
TAB_HEIGHT = 36
WINDOW_BUTTON_WIDTH = 46


def tab_left(index):
    return TAB_LEFT + index * (TAB_WIDTH + TAB_GAP)


def tab_centre(index):
    """Where a click selects the tab (its title), for tabs at full width."""
    return tab_left(index) + TAB_WIDTH // 2, TAB_BAR_HEIGHT - TAB_HEIGHT // 2


def tab_close_centre(index):
    return tab_left(index) + TAB_WIDTH - 5 - 13, TAB_BAR_HEIGHT - TAB_HEIGHT // 2


def new_tab_centre(tab_count):
    list_width = tab_count * (TAB_WIDTH + TAB_GAP) - TAB_GAP if tab_count else 0
    return TAB_LEFT + list_width + 4 + 5 + 16, TAB_BAR_HEIGHT // 2


def window_button_centre(width, name):
    """"minimize", "maximize" or "quit", for a window `width` wide."""
    order = {"minimize": 0, "maximize": 1, "quit": 2}[name]
    return width - (3 - order) * WINDOW_BUTTON_WIDTH + WINDOW_BUTTON_WIDTH // 2, TAB_BAR_HEIGHT // 2


def menu_centre(width):
    return width - 3 * WINDOW_BUTTON_WIDTH - 4 - 16, TAB_BAR_HEIGHT // 2


def near(a, b, tolerance=6):
    return _distance(a, b) <= tolerance


def run_length(image, x, y, colour, dx=1, dy=0, tolerance=6, limit=2000):
    """How many pixels from (x, y) on, stepping by (dx, dy), are near the colour."""
    length = 0
    while length < limit and 0 <= x < image.width and 0 <= y < image.height and near(image.pixel(x, y), colour, tolerance):
        length += 1
        x += dx
        y += dy
    return length


def read_tabs(image, geometry):
    """The tabs drawn in the bar, from a pixel row near their bottom: [(left, width, active)], left
    relative to the window. That row is plain tab colour: the title and icon sit higher, and
    the thin scrollbar of a list that scrolls is drawn over the rows below it."""
    y = geometry.y + TAB_BAR_HEIGHT - 9
    tabs, x = [], geometry.x
    end = geometry.x + geometry.width - 3 * WINDOW_BUTTON_WIDTH - 40
    while x < end:
        colour = image.pixel(x, y)
        for candidate, active in ((TAB_COLOUR, False), (ACTIVE_TAB_COLOUR, True)):
            if near(colour, candidate, 3):
                length = run_length(image, x, y, candidate, tolerance=3)
                if length >= 20:
                    tabs.append((x - geometry.x, length, active))
                x += length
                break
        else:
            x += 1
    return tabs


def layout_faults(image, geometry, tab_count, active_index):
    """Compares the drawn bar with the page's layout table for a bar showing `tab_count` tabs at
    full width with the tab `active_index` active. Returns a list of faults (empty: it holds)."""
    faults = []
    gx, gy = geometry.x, geometry.y
    drag_x = gx + new_tab_centre(tab_count)[0] + 40
    if not near(image.pixel(drag_x, gy + 2), BAR_COLOUR, 3):
        faults.append(f"bar colour {image.pixel(drag_x, gy + 2)} at the drag area, wanted {BAR_COLOUR}")
    if run_length(image, drag_x, gy, BAR_COLOUR, dx=0, dy=1, tolerance=3) != TAB_BAR_HEIGHT:
        faults.append(f"the bar is {run_length(image, drag_x, gy, BAR_COLOUR, dx=0, dy=1, tolerance=3)} high")
    tabs = read_tabs(image, geometry)
    wanted = [(tab_left(i), TAB_WIDTH, i == active_index) for i in range(tab_count)]
    if tabs != wanted:
        faults.append(f"tabs (left, width, active) {tabs}, wanted {wanted}")
        return faults
    for index in range(tab_count):
        # A column between the tab's icon (12 + 16 from its left) and its title (9 later).
        x = gx + tab_left(index) + 32
        colour = ACTIVE_TAB_COLOUR if index == active_index else TAB_COLOUR
        top = gy + TAB_BAR_HEIGHT - TAB_HEIGHT
        if index == active_index:
            line = [image.pixel(gx + tab_left(index) + dx, top) for dx in (11, 12, TAB_WIDTH - 13, TAB_WIDTH - 12)]
            if not (near(line[1], ACCENT, 8) and near(line[2], ACCENT, 8)
                    and not near(line[0], ACCENT, 40) and not near(line[3], ACCENT, 40)):
                faults.append(f"the active tab's top line is {line} (12 px in from each side, {ACCENT})")
            if run_length(image, x, top, ACCENT, dx=0, dy=1, tolerance=8) != 2:
                faults.append("the active tab's top line is not 2 pixels thick")
            height = 2 + run_length(image, x, top + 2, colour, dx=0, dy=1, tolerance=3)
        else:
            height = run_length(image, x, top, colour, dx=0, dy=1, tolerance=3)
        if height != TAB_HEIGHT:
            faults.append(f"tab {index} is {height} high")
        if not near(image.pixel(x, top - 1), BAR_COLOUR, 3):
            faults.append(f"above tab {index} is {image.pixel(x, top - 1)}, not the bar")
    return faults


def long_list_faults(image, geometry, active_index=None):
    """Compares the drawn bar with the layout of a list too long for it, scrolled to its start:
    from x 8 on, tabs at their narrowest with the gap between them, as many as the list's room
    holds (the last one in view may be cut), the tab `active_index` active (with None, whichever).
    Returns a list of faults (empty: it holds)."""
    tabs = read_tabs(image, geometry)
    slot = TAB_MIN_WIDTH + TAB_GAP
    # The list's room ends before the new-tab button, the drag area (at least 20), the menu
    # button and the window buttons: about two thirds of the bar or more.
    if len(tabs) < (geometry.width * 2 // 3) // slot:
        return [f"tabs (left, width, active) {tabs}: too few for a long list"]
    places = [(left, width) for left, width, _ in tabs]
    wanted = [(TAB_LEFT + i * slot, TAB_MIN_WIDTH) for i in range(len(tabs))]
    if places[:-1] != wanted[:-1] or places[-1][0] != wanted[-1][0] or places[-1][1] > TAB_MIN_WIDTH:
        return [f"tabs (left, width) {places}, wanted {wanted} (the last one may be cut)"]
    active = [index for index, (_, _, is_active) in enumerate(tabs) if is_active]
    if active_index is not None and active != [active_index]:
        return [f"the tabs {active} are drawn active, wanted {active_index}"]
    return []


def strip_faults(image, geometry):
    """Compares the shown warning strip with the layout table: 3 from the top, 8 from the left,
    190 from the right, 38 high, amber."""
    faults = []
    gx, gy, width = geometry.x, geometry.y, geometry.width
    left_x = gx + 8
    # Rounded corners: measure along a middle row and a column away from them; the strip's
    # one-pixel border is part of it.
    row = gy + 3 + 19
    span = run_length(image, left_x + 1, row, WARNING_STRIP, tolerance=3)
    if not near(image.pixel(left_x - 1, row), BAR_COLOUR, 3) or near(image.pixel(left_x, row), BAR_COLOUR, 3) or span < 10:
        faults.append(f"the strip does not start 8 from the left (pixel at 7: {image.pixel(left_x - 1, row)})")
    right_edge = gx + width - 190 - 1
    if not near(image.pixel(right_edge - 3, row), WARNING_STRIP, 3) or not near(image.pixel(right_edge + 1, row), BAR_COLOUR, 3):
        faults.append(f"the strip does not end 190 from the right ({image.pixel(right_edge - 3, row)}, "
                      f"{image.pixel(right_edge + 1, row)})")
    # Its one-pixel border is part of it: 1 + 36 + 1 rows, starting 3 from the top.
    column = gx + 17
    height = 2 + run_length(image, column, gy + 4, WARNING_STRIP, dx=0, dy=1, tolerance=3)
    if height != 38 or not near(image.pixel(column, gy + 2), BAR_COLOUR, 3):
        faults.append(f"the strip is {height} high from y 3")
    return faults


def _darkest_around(image, x, y, half=8):
    return min(sum(image.pixel(px, py)) // 3 for px in range(x - half, x + half) for py in range(y - half, y + half))


def new_tab_disabled(image, geometry, tab_count):
    """True when the new-tab button after `tab_count` full-width tabs is drawn at half opacity:
    its glyph clearly lighter than the menu button's. Returns (verdict, the two darkest values)."""
    plus = new_tab_centre(tab_count)
    menu = menu_centre(geometry.width)
    values = (_darkest_around(image, geometry.x + plus[0], geometry.y + plus[1]),
              _darkest_around(image, geometry.x + menu[0], geometry.y + menu[1]))
    return values[0] > values[1] + 60, values


def start_with_bar(world):
    """Starts the desktop and waits for its one window with the tab bar drawn (bar.png).
    Returns (app, window)."""
    app = world.start_desktop()
    window = world.x.wait_for_window(WINDOW_TITLE)
    expect(window and not isinstance(window, list), f"one window expected, found {window}")
    drawn, _ = wait_for_bar(world, window, "bar")
    expect(drawn, "the tab bar is not drawn (see bar.png)")
    return app, window

