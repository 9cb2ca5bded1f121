// The X display through Xlib (the module dayglobe-x11.so, loaded only when a
// run needs it): the screen's size (root window, or the largest monitor by
// XRandR), the root window's background pixmap as background setters keep
// it, and the windows --root and --window-id draw into.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"

namespace {

constexpr int kBitsPerPixel = 32;      // the image rows we make for 24- and 32-bit visuals
constexpr uint32_t kRedMask = 0xFF0000, kGreenMask = 0x00FF00, kBlueMask = 0x0000FF;  // of 0xFFRRGGBB

// An Xlib error (a window that is not there, a pixmap already freed) is
// noted while a call runs instead of ending the program.
struct ErrorTrap {
  int (*saved)(Display*, XErrorEvent*);  // the handler before the trap
};
int trappedError = 0;  // the last error code seen under a trap, 0 none

int NoteError(Display*, XErrorEvent* event) {
  trappedError = event->error_code;
  return 0;
}

ErrorTrap SetTrap() {
  trappedError = 0;
  return ErrorTrap{XSetErrorHandler(NoteError)};
}

// Ends the trap after the display has answered everything asked; the error
// seen, 0 none.
int EndTrap(Display* display, ErrorTrap trap) {
  XSync(display, False);
  XSetErrorHandler(trap.saved);
  return trappedError;
}

Display* OpenDisplay(std::string& error) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    error = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
  }
  return display;
}

bool ScreenSize(bool largestOutput, int& width, int& height, std::string& error) {
  Display* display = OpenDisplay(error);
  if (!display) return false;
  const int screen = DefaultScreen(display);
  width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  int eventBase = 0, errorBase = 0, count = 0;
  if (largestOutput && XRRQueryExtension(display, &eventBase, &errorBase)) {
    if (XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count)) {
      int64_t largest = 0;
      for (int i = 0; i < count; i++)
        if (int64_t(monitors[i].width) * monitors[i].height > largest) {
          largest = int64_t(monitors[i].width) * monitors[i].height;
          width = monitors[i].width, height = monitors[i].height;
        }
      XRRFreeMonitors(monitors);
    }
  }
  XCloseDisplay(display);
  return width > 0 && height > 0;
}

// One colour channel of 0xFFRRGGBB (mask picks it) moved to the visual's mask.
unsigned long Channel(uint32_t pixel, uint32_t mask, unsigned long visualMask) {
  const int from = std::countr_zero(mask), width = std::popcount(mask);
  const int to = std::countr_zero(visualMask), bits = std::popcount(visualMask);
  const unsigned long value = (pixel & mask) >> from;
  return (bits >= width ? value << (bits - width) : value >> (width - bits)) << to;
}

// The picture as an image of the visual: rows copied straight where the
// visual keeps 0xRRGGBB in 32-bit pixels of our byte order, else pixel by pixel.
XImage* MakeImage(Display* display, Visual* visual, int depth, const uint32_t* pixels, int width, int height) {
  XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                               unsigned(height), kBitsPerPixel, 0);
  if (!image) return nullptr;
  image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(height)));
  if (!image->data) {
    XDestroyImage(image);
    return nullptr;
  }
  const bool straight = image->bits_per_pixel == kBitsPerPixel && visual->red_mask == kRedMask &&
                        visual->green_mask == kGreenMask && visual->blue_mask == kBlueMask &&
                        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  for (int y = 0; y < height; y++) {
    const uint32_t* row = pixels + size_t(y) * size_t(width);
    if (straight) {
      std::memcpy(image->data + size_t(y) * size_t(image->bytes_per_line), row, size_t(width) * sizeof(uint32_t));
      continue;
    }
    for (int x = 0; x < width; x++)
      XPutPixel(image, x, y,
                Channel(row[x], kRedMask, visual->red_mask) | Channel(row[x], kGreenMask, visual->green_mask) |
                    Channel(row[x], kBlueMask, visual->blue_mask));
  }
  return image;
}

// The pixmap a root-window property names, 0 none.
Pixmap PixmapProperty(Display* display, Window root, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  Pixmap pixmap = 0;
  if (XGetWindowProperty(display, root, property, 0, 1, False, XA_PIXMAP, &type, &format, &items, &after, &data) ==
          Success &&
      type == XA_PIXMAP && format == 32 && items == 1)
    pixmap = *reinterpret_cast<Pixmap*>(data);
  if (data) XFree(data);
  return pixmap;
}

bool SetRootPicture(const uint32_t* pixels, int width, int height, std::string& error) {
  Display* display = OpenDisplay(error);
  if (!display) return false;
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  if (visual->c_class != TrueColor) {
    error = "the X screen has no true-colour visual";
    XCloseDisplay(display);
    return false;
  }
  XImage* image = MakeImage(display, visual, depth, pixels, width, height);
  if (!image) {
    error = "out of memory for the picture";
    XCloseDisplay(display);
    return false;
  }
  const ErrorTrap trap = SetTrap();
  const Pixmap pixmap = XCreatePixmap(display, root, unsigned(width), unsigned(height), unsigned(depth));
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
  XFreeGC(display, gc);
  XDestroyImage(image);

  // The pixmap a setter left behind lives on in its retained connection:
  // when both properties name it, ending that connection frees it.
  const Atom rootId = XInternAtom(display, "_XROOTPMAP_ID", False);
  const Atom esetrootId = XInternAtom(display, "ESETROOT_PMAP_ID", False);
  const Pixmap old = PixmapProperty(display, root, rootId);
  if (old != 0 && old == PixmapProperty(display, root, esetrootId)) XKillClient(display, old);
  XChangeProperty(display, root, rootId, XA_PIXMAP, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pixmap), 1);
  XChangeProperty(display, root, esetrootId, XA_PIXMAP, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pixmap), 1);
  XSetWindowBackgroundPixmap(display, root, pixmap);
  XClearWindow(display, root);
  // The pixmap outlives this connection; the next picture frees it.
  XSetCloseDownMode(display, RetainPermanent);
  const int failed = EndTrap(display, trap);
  XCloseDisplay(display);
  // A BadValue from freeing a pixmap already gone does no harm; anything
  // else means the picture is not set.
  if (failed != 0 && failed != BadValue) {
    error = "the X server refused the picture (X error " + std::to_string(failed) + ")";
    return false;
  }
  return true;
}

uint64_t RootWindowId(std::string& error) {
  Display* display = OpenDisplay(error);
  if (!display) return 0;
  const uint64_t root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return root;
}

bool WindowExists(uint64_t window, std::string& error) {
  Display* display = OpenDisplay(error);
  if (!display) return false;
  XWindowAttributes attributes{};
  const ErrorTrap trap = SetTrap();
  const Status found = XGetWindowAttributes(display, Window(window), &attributes);
  const int failed = EndTrap(display, trap);
  XCloseDisplay(display);
  if (found && failed == 0) return true;
  char hex[24];
  std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(window));
  error = std::string("there is no X window ") + hex + " on this display";
  return false;
}

void WatchWindow(void* connection, uint64_t window) {
  Display* display = static_cast<Display*>(connection);
  XWindowAttributes attributes{};
  const ErrorTrap trap = SetTrap();
  if (XGetWindowAttributes(display, Window(window), &attributes))
    XSelectInput(display, Window(window), attributes.your_event_mask | ExposureMask | StructureNotifyMask);
  EndTrap(display, trap);
}

const X11Module kX11 = {kX11ModuleVersion, ScreenSize, SetRootPicture, RootWindowId, WindowExists, WatchWindow};

}  // namespace

extern "C" const X11Module* DayglobeX11Module() { return &kX11; }
