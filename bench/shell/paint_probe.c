/* Watches the X display from outside for a window's first paint of its tab bar.
 *
 *   vrel_bench_paint_probe TITLE T0_NS TIMEOUT_S
 *
 * Finds the viewable top-level window named TITLE, then samples the pixel 4 px below the middle
 * of its top edge until it shows a colour that an empty window does not (white web view, GTK's
 * window grey, black), i.e. the page's bar. Prints "paint_ms X", the time since T0_NS
 * (CLOCK_MONOTONIC, taken just before the exec being timed), and "window 0x..." with its id;
 * exits 1 on timeout. */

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
    /* each channel within 4 */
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
    return 0; /* the window may go away between two calls; the next poll sees it */
}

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
    XSetErrorHandler(ignore_errors);
    struct timespec pause = { 0, 1000000 };
    Window window = 0;
    while (monotonic_ns() < deadline) {
        if (!window)
            window = find_window(display, title);
        if (window) {
            XWindowAttributes attributes;
            int x = 0, y = 0;
            Window child;
            if (XGetWindowAttributes(display, window, &attributes)
                && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
                XImage* image = XGetImage(display, DefaultRootWindow(display), x + attributes.width / 2, y + 4,
                                          1, 1, AllPlanes, ZPixmap);
                if (image) {
                    unsigned long pixel = XGetPixel(image, 0, 0);
                    XDestroyImage(image);
                    if (!near(pixel, 0xffffff) && !near(pixel, 0xf6f5f4) && !near(pixel, 0x000000)) {
                        printf("paint_ms %.3f\nwindow 0x%lx\n", (double)(monotonic_ns() - t0) / 1e6, window);
                        XCloseDisplay(display);
                        return 0;
                    }
                }
            } else {
                window = 0;
            }
        }
        nanosleep(&pause, NULL);
    }
    fprintf(stderr, "no bar painted in window \"%s\" before the timeout\n", title);
    XCloseDisplay(display);
    return 1;
}
