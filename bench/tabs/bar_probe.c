/* Watches one pixel of a window from outside until it shows a colour: how the tab list benchmark
 * sees the tab bar drawn anew.
 *
 *   vrel_bench_bar_probe TITLE X Y RRGGBB TIMEOUT_S
 *
 * Finds the viewable top-level window named TITLE and prints "watching"; then samples the pixel
 * at (X, Y) of that window every millisecond until each channel is within 4 of RRGGBB, prints
 * "seen_ns N" (CLOCK_MONOTONIC at that sample) and exits 0; exits 1 on timeout. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long long monotonic_ns(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static int has_title(Display* display, Window window, char const* title) {
    char* name = NULL;
    int matches = 0;
    if (XFetchName(display, window, &name) && name) {
        matches = strcmp(name, title) == 0;
        XFree(name);
    }
    return matches;
}

static Window find_window(Display* display, char const* title) {
    Window root_return, parent, *children = NULL;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && has_title(display, children[i], title))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

static int near(unsigned long pixel, unsigned long wanted) {
    for (int shift = 0; shift <= 16; shift += 8) {
        long a = (long)((pixel >> shift) & 0xff), b = (long)((wanted >> shift) & 0xff);
        if (labs(a - b) > 4)
            return 0;
    }
    return 1;
}

static int ignore_errors(Display* display, XErrorEvent* event) {
    (void)display;
    (void)event;
    return 0; /* the window may go away between two calls; the timeout then ends the watch */
}

/* The pixel at (x, y) of the window, read from the screen; -1 when it cannot be read. */
static long read_pixel(Display* display, Window window, int x, int y) {
    int root_x = 0, root_y = 0;
    Window child;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child))
        return -1;
    XImage* image = XGetImage(display, DefaultRootWindow(display), root_x, root_y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    long pixel = (long)XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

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
    XSetErrorHandler(ignore_errors);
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
        if (pixel >= 0 && near((unsigned long)pixel, wanted)) {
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
