/* What the benchmarks' screen probes share: they watch a window of the X display from outside,
 * by its title and the colour of its pixels, polling every millisecond. */
#pragma once

#include <X11/Xlib.h>

/* CLOCK_MONOTONIC in ns, the clock the benchmarks time against. */
long long monotonic_ns(void);

/* The viewable top-level window named `title`, or 0. */
Window find_window(Display* display, char const* title);

/* The pixel at (x, y) of `window`, read from the screen; -1 when it cannot be read. */
long read_pixel(Display* display, Window window, int x, int y);

/* Whether each colour channel of `pixel` is within 4 of `wanted`'s (0xRRGGBB). */
int pixel_near(unsigned long pixel, unsigned long wanted);

/* An X error handler that drops every error: the window may go away between two calls, and the
 * next poll (or the timeout) sees it. */
int ignore_x_errors(Display* display, XErrorEvent* event);
