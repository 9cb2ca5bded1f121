/* Window benchmark helper: starts a program on the X display and prints the
 * milliseconds until the screen first shows anything but black (its first
 * picture), then leaves the program running and prints its process id.
 * usage: window_first_picture PROGRAM [ARGS...]  (stdout: "MS PID") */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int ScreenShowsSomething(Display* d, Window root, int w, int h) {
  XImage* image = XGetImage(d, root, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  int found = 0;
  if (!image) return 0;
  for (int y = 0; y < h && !found; y += 2)
    for (int x = 0; x < w && !found; x += 2)
      if (XGetPixel(image, x, y) & 0xFFFFFF) found = 1;
  XDestroyImage(image);
  return found;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 2;
  Window root = DefaultRootWindow(d);
  const int w = DisplayWidth(d, 0), h = DisplayHeight(d, 0);
  const double start = NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  while (NowMs() - start < 10000) {
    if (ScreenShowsSomething(d, root, w, h)) {
      printf("%.0f %d\n", NowMs() - start, (int)pid);
      return 0;
    }
    usleep(1000);
  }
  printf("timeout %d\n", (int)pid);
  return 1;
}
