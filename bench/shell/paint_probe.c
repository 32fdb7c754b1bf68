/* Watches the X display from outside for a window's first paint of its tab bar.
 *
 *   vrel_bench_paint_probe TITLE T0_NS TIMEOUT_S
 *
 * Finds the viewable top-level window named TITLE, then samples the pixel 4 px below the middle
 * of its top edge until it shows a colour that an empty window does not (white web view, GTK's
 * window grey, black), i.e. the page's bar. Prints "paint_ms X", the time since T0_NS
 * (CLOCK_MONOTONIC, taken just before the exec being timed), and "window 0x..." with its id;
 * exits 1 on timeout. */

#include "x_probe.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s TITLE T0_NS TIMEOUT_S\n", argv[0]);
        return 2;
    }
    char const* title = argv[1];
    long long t0 = atoll(argv[2]);
    long long deadline = monotonic_ns() + atoll(argv[3]) * 1000000000LL;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_errors);
    struct timespec pause = { 0, 1000000 };
    Window window = 0;
    while (monotonic_ns() < deadline) {
        if (!window)
            window = find_window(display, title);
        if (window) {
            XWindowAttributes attributes;
            long pixel = XGetWindowAttributes(display, window, &attributes)
                             ? read_pixel(display, window, attributes.width / 2, 4)
                             : -1;
            if (pixel < 0) {
                window = 0;
            } else if (!pixel_near((unsigned long)pixel, 0xffffff) && !pixel_near((unsigned long)pixel, 0xf6f5f4)
                       && !pixel_near((unsigned long)pixel, 0x000000)) {
                printf("paint_ms %.3f\nwindow 0x%lx\n", (double)(monotonic_ns() - t0) / 1e6, window);
                XCloseDisplay(display);
                return 0;
            }
        }
        nanosleep(&pause, NULL);
    }
    fprintf(stderr, "no bar painted in window \"%s\" before the timeout\n", title);
    XCloseDisplay(display);
    return 1;
}
