/*
 * Plays the tray and the window manager from a separate X connection, so a program under test
 * meets them as another client. Open() must be true before the other methods run, since they need
 * a live connection. BecomeTray comes before DockRequests, which matches only messages addressed
 * to the tray window made there.
 */
#include "tests/app/desktop_stand_in.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tkr::test {

namespace {

constexpr long kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

Display* D(void* p) { return static_cast<Display*>(p); }

}  // namespace

DesktopStandIn::DesktopStandIn() : dpy_(XOpenDisplay(nullptr)) {}

DesktopStandIn::~DesktopStandIn() {
  if (dpy_) XCloseDisplay(D(dpy_));
}

bool DesktopStandIn::BecomeTray() {
  Display* dpy = D(dpy_);
  Window root = DefaultRootWindow(dpy);
  tray_ = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
  Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
  XSetSelectionOwner(dpy, selection, tray_, CurrentTime);
  // XSetSelectionOwner reports no result, so the owner is read back to learn whether the claim
  // took.
  if (XGetSelectionOwner(dpy, selection) != tray_) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = root;
  e.xclient.message_type = XInternAtom(dpy, "MANAGER", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = static_cast<long>(selection);
  e.xclient.data.l[2] = static_cast<long>(tray_);
  XSendEvent(dpy, root, False, StructureNotifyMask, &e);
  XSync(dpy, False);
  return true;
}

const std::vector<DesktopStandIn::XWindow>& DesktopStandIn::DockRequests() {
  Display* dpy = D(dpy_);
  Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
  while (XPending(dpy)) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == ClientMessage && e.xclient.window == tray_ && e.xclient.message_type == opcode &&
        e.xclient.data.l[1] == kRequestDock)
      docked_.push_back(static_cast<Window>(e.xclient.data.l[2]));
  }
  return docked_;
}

bool DesktopStandIn::Exists(XWindow w) {
  Display* dpy = D(dpy_);
  // Errors from earlier requests are drained first, so they still reach the usual handler. The
  // attribute query waits for its reply, so a BadWindow arrives before the old handler is
  // restored.
  XSync(dpy, False);
  auto old = XSetErrorHandler(IgnoreXErrors);
  XWindowAttributes a;
  Status ok = XGetWindowAttributes(dpy, w, &a);
  XSetErrorHandler(old);
  return ok != 0;
}

void DesktopStandIn::Iconify(XWindow w) {
  Display* dpy = D(dpy_);
  Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  // Xlib takes format 32 data as an array of long, even where long is 64 bits wide.
  long data[2] = {IconicState, None};
  XChangeProperty(dpy, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data), 2);
  XSync(dpy, False);
}

}  // namespace tkr::test
