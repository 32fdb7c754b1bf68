/*
 * Xlib helpers shared by the screen probes: find_window scans only the root window's direct
 * children for a viewable one with exactly the given name, read_pixel maps a window point to root
 * coordinates and grabs a one-pixel image of the root, and pixel_near compares the low three
 * bytes. Callers install ignore_x_errors first, so a window that vanishes makes these calls fail
 * rather than ending the probe.
 */
#include "x_probe.h"

#include <X11/Xutil.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

long long monotonic_ns(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* Seconds are widened to long long before the multiplication so it cannot overflow a 32-bit
       long. */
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

Window find_window(Display* display, char const* title) {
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

long read_pixel(Display* display, Window window, int x, int y) {
    int root_x = 0, root_y = 0;
    Window child;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child))
        return -1;
    /* The pixel is read from the root, not from the window, so it is what the screen shows,
       including any window lying over it. */
    XImage* image = XGetImage(display, DefaultRootWindow(display), root_x, root_y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    long pixel = (long)XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

int pixel_near(unsigned long pixel, unsigned long wanted) {
    for (int shift = 0; shift <= 16; shift += 8) {
        /* Only bits 0 to 23 count: 0x848080 matches 0x808080 (red differs by 4), but 0x858080 does
           not. */
        long a = (long)((pixel >> shift) & 0xff), b = (long)((wanted >> shift) & 0xff);
        if (labs(a - b) > 4)
            return 0;
    }
    return 1;
}

int ignore_x_errors(Display* display, XErrorEvent* event) {
    (void)display;
    (void)event;
    return 0;
}
