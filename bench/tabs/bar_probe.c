/* Watches one pixel of a window from outside until it shows a colour: how the tab list benchmark
 * sees the tab bar drawn anew.
 *
 *   vrel_bench_bar_probe TITLE X Y RRGGBB TIMEOUT_S
 *
 * Finds the viewable top-level window named TITLE and prints "watching"; then samples the pixel
 * at (X, Y) of that window every millisecond until each channel is within 4 of RRGGBB, prints
 * "seen_ns N" (CLOCK_MONOTONIC at that sample) and exits 0; exits 1 on timeout. */

#include "x_probe.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s TITLE X Y RRGGBB TIMEOUT_S\n", argv[0]);
        return 2;
    }
    char const* title = argv[1];
    int x = atoi(argv[2]);
    int y = atoi(argv[3]);
    unsigned long wanted = strtoul(argv[4], NULL, 16);
    long long deadline = monotonic_ns() + atoll(argv[5]) * 1000000000LL;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_errors);
    struct timespec pause = { 0, 1000000 };
    Window window = 0;
    while (!window && monotonic_ns() < deadline) {
        window = find_window(display, title);
        if (!window)
            nanosleep(&pause, NULL);
    }
    if (window) {
        printf("watching\n");
        fflush(stdout);
    }
    while (window && monotonic_ns() < deadline) {
        long pixel = read_pixel(display, window, x, y);
        if (pixel >= 0 && pixel_near((unsigned long)pixel, wanted)) {
            printf("seen_ns %lld\n", monotonic_ns());
            XCloseDisplay(display);
            return 0;
        }
        nanosleep(&pause, NULL);
    }
    fprintf(stderr, "the pixel (%d, %d) of \"%s\" did not turn %06lx before the timeout\n", x, y, title, wanted);
    XCloseDisplay(display);
    return 1;
}
