#pragma once
// The desktop's side of the tray icon, on a connection of its own to the X
// server: the notification area (it owns the tray selection and records
// dock requests) and the window manager's iconify.
#include <vector>

namespace tkr::test {

class DesktopStandIn {
 public:
  using XWindow = unsigned long;
  DesktopStandIn();  // on $DISPLAY
  ~DesktopStandIn();
  DesktopStandIn(const DesktopStandIn&) = delete;
  DesktopStandIn& operator=(const DesktopStandIn&) = delete;

  bool Open() const { return dpy_ != nullptr; }
  // Takes "_NET_SYSTEM_TRAY_S0" and announces it with MANAGER.
  bool BecomeTray();
  // The windows asked to be docked so far, in order.
  const std::vector<XWindow>& DockRequests();
  bool Exists(XWindow w);
  // Sets WM_STATE to Iconic, as a window manager does on a minimize.
  void Iconify(XWindow w);

 private:
  void* dpy_;
  XWindow tray_ = 0;
  std::vector<XWindow> docked_;
};

}  // namespace tkr::test
