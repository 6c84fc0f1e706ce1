/*
 * Finds, reads and drives other programs' windows over one X11 connection. The constructor opens
 * the display and interns the atoms that later calls need; if opening fails, the null display
 * pointer makes queries return empty results and actions do nothing. Queries and actions hold the
 * recursive mutex while they talk to the server, then work through Impl helpers that neither lock
 * nor test the display. Titles, identifiers and the window list are read through one property
 * helper, while actions go out as sent events, direct requests or XTest input.
 */
#include "platform/desktop/desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace tkr::desktop {

namespace {

// Another program's window can vanish between listing and querying it; Xlib's
// default handler would end this process for that. Every call here checks its
// own result instead.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

std::string Latin1ToUtf8(const unsigned char* bytes, unsigned long n) {
  std::string out;
  for (unsigned long i = 0; i < n; ++i) {
    unsigned char c = bytes[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Latin-1 values equal their Unicode code points, so two bytes suffice: 0xE9 becomes 0xC3
      // 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Keysym of a character: Latin-1 maps onto itself, the rest onto the Unicode
// keysym range; the control characters the typing uses onto their keys.
unsigned long KeysymOf(char32_t c) {
  switch (c) {
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 10:
    case 13: return XK_Return;
    case 27: return XK_Escape;
    default: break;
  }
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
  // The Unicode keysym is the code point plus a marker bit: U+20AC becomes 0x010020AC. What is
  // left, 0x7F to 0x9F and the control characters not listed above, has no keysym.
  if (c > 0xFF) return 0x01000000UL | c;
  return NoSymbol;
}

}  // namespace

struct Desktop::Impl {
  // Null when the display could not be opened. The helpers below use it unchecked, so callers test
  // it first.
  Display* dpy = nullptr;
  ::Window root = 0;
  // Whether the server has the XTest extension; without it the synthetic key and button calls send
  // nothing.
  bool xtest = false;
  Atom wmState = 0, clientListStacking = 0, netWmName = 0, utf8 = 0, wmProtocols = 0,
       wmDelete = 0, controlId = 0, activeWindow = 0;

  ~Impl() {
    if (dpy) XCloseDisplay(dpy);
  }

  // Fetches a property of any type into a byte vector. The out parameters are written on success
  // alone, so callers must test the result before reading them. The length is asked in four-byte
  // units, so at most 256 KiB come back and a longer value is cut there.
  bool Property(::Window w, Atom prop, Atom* type, int* format, std::vector<unsigned char>* bytes,
                unsigned long* items) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long nitems = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, prop, 0, 1 << 16, False, AnyPropertyType, &actualType,
                           &actualFormat, &nitems, &after, &data) != Success) {
      return false;
    }
    // A missing property still returns Success, with the type None. An empty one counts as found
    // with zero items, which is why readers of a first item check the count.
    bool found = actualType != None && data;
    if (found) {
      // Xlib hands out 32-bit items as longs, whatever the size of a long: on a 64-bit system
      // three items take 24 bytes, not 12. Readers of such a property must therefore step through
      // it as longs.
      size_t unit = actualFormat == 32 ? sizeof(long) : static_cast<size_t>(actualFormat / 8);
      bytes->assign(data, data + nitems * unit);
      *type = actualType;
      *format = actualFormat;
      *items = nitems;
    }
    if (data) XFree(data);
    return found;
  }

  bool HasProperty(::Window w, Atom prop) {
    Atom type;
    int format;
    std::vector<unsigned char> bytes;
    unsigned long items;
    return Property(w, prop, &type, &format, &bytes, &items);
  }

  // Prefers the UTF-8 title and falls back to the older property, whose STRING type is Latin-1 and
  // gets converted. Other 8-bit types pass through as raw bytes. A title property that is present
  // but empty gives an empty name without the fallback.
  std::string Name(::Window w) {
    Atom type;
    int format;
    std::vector<unsigned char> bytes;
    unsigned long items;
    if (Property(w, netWmName, &type, &format, &bytes, &items) && format == 8) {
      return std::string(bytes.begin(), bytes.end());
    }
    if (Property(w, XA_WM_NAME, &type, &format, &bytes, &items) && format == 8) {
      if (type == XA_STRING) return Latin1ToUtf8(bytes.data(), bytes.size());
      return std::string(bytes.begin(), bytes.end());
    }
    return {};
  }

  // Gives an empty list both for a childless window and for a failed query; on failure parentOut
  // is left as it was, so the caller should preset it.
  std::vector<::Window> QueryChildren(::Window w, ::Window* parentOut = nullptr) {
    ::Window rootRet = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    std::vector<::Window> out;
    if (!XQueryTree(dpy, w, &rootRet, &parent, &kids, &n)) return out;
    out.assign(kids, kids + n);
    if (kids) XFree(kids);
    if (parentOut) *parentOut = parent;
    return out;
  }

  // The client window inside a window manager's frame (the one that has
  // WM_STATE), searched a few levels down.
  ::Window ClientIn(::Window frame, int depth) {
    if (HasProperty(frame, wmState)) return frame;
    // Depth counts the levels still to search: a start value of 2 tests the frame, its children
    // and its grandchildren.
    if (depth == 0) return 0;
    for (::Window child : QueryChildren(frame)) {
      if (::Window c = ClientIn(child, depth - 1)) return c;
    }
    return 0;
  }

  std::vector<::Window> TopLevels() {
    Atom type;
    int format;
    std::vector<unsigned char> bytes;
    unsigned long items;
    std::vector<::Window> out;
    if (Property(root, clientListStacking, &type, &format, &bytes, &items) && format == 32) {
      const long* ids = reinterpret_cast<const long*>(bytes.data());
      // The window manager's list runs from bottom to top, so it is read backwards: 5, 9, 3 comes
      // out as 3, 9, 5. Decrementing inside the test keeps the unsigned index from wrapping when
      // the list is empty.
      for (unsigned long i = items; i-- > 0;) out.push_back(static_cast<::Window>(ids[i]));
      return out;
    }
    std::vector<::Window> kids = QueryChildren(root);
    // Without that list the root's children are used. The server reports these bottom to top as
    // well, so the reverse walk again puts the topmost first. A child with no client window inside
    // stands for itself.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      ::Window client = ClientIn(*it, 2);
      out.push_back(client ? client : *it);
    }
    return out;
  }

  ::Window TopLevelOf(::Window w) {
    // Climbs until a window carries WM_STATE or sits directly below the root. The root itself
    // gives 0, and so does a window that vanishes during the climb, because the failed query
    // leaves the parent at 0.
    while (w && w != root) {
      if (HasProperty(w, wmState)) return w;
      ::Window parent = 0;
      QueryChildren(w, &parent);
      if (!parent) return 0;
      if (parent == root) return w;
      w = parent;
    }
    return 0;
  }

  bool Exists(::Window w) {
    XWindowAttributes a;
    // A round trip to the server. For a window that is gone the call returns 0, and the installed
    // error handler keeps the error from ending the process.
    return w && XGetWindowAttributes(dpy, w, &a) != 0;
  }

  int ControlId(::Window w) {
    Atom type;
    int format;
    std::vector<unsigned char> bytes;
    unsigned long items;
    if (!Property(w, controlId, &type, &format, &bytes, &items) || format != 32 || items < 1) {
      return -1;
    }
    // Cutting to 32 bits first gives the same result whether or not the long was sign-extended:
    // 0xFFFFFFFF becomes -1 either way.
    return static_cast<int>(static_cast<uint32_t>(*reinterpret_cast<const long*>(bytes.data())));
  }
};

Desktop::Desktop(const std::string& displayName) : impl_(std::make_unique<Impl>()) {
  // The handler belongs to the whole process, not to this connection, so it also covers other Xlib
  // connections the process has open.
  XSetErrorHandler(IgnoreXErrors);
  Display* dpy = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!dpy) return;
  Impl& d = *impl_;
  d.dpy = dpy;
  d.root = DefaultRootWindow(dpy);
  int ev, er, major, minor;
  d.xtest = XTestQueryExtension(dpy, &ev, &er, &major, &minor);
  // False creates an atom that does not exist yet, so these are usable even when no window manager
  // has introduced the names.
  d.wmState = XInternAtom(dpy, "WM_STATE", False);
  d.clientListStacking = XInternAtom(dpy, "_NET_CLIENT_LIST_STACKING", False);
  d.netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
  d.utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  d.wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  d.wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  d.controlId = XInternAtom(dpy, "_TKR_CONTROL_ID", False);
  d.activeWindow = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
}

Desktop::~Desktop() = default;

bool Desktop::HasDisplay() const { return impl_->dpy != nullptr; }

std::vector<WindowId> Desktop::TopLevelWindows() {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy) return {};
  auto list = impl_->TopLevels();
  return {list.begin(), list.end()};
}

WindowId Desktop::FindWindow(std::string_view title) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy) return 0;
  for (::Window w : impl_->TopLevels()) {
    if (impl_->Name(w) == title) return w;
  }
  return 0;
}

// Asks for the window manager's active window first and falls back to the X input focus. That
// focus may sit on an inner control, so it is lifted to the top-level window around it.
WindowId Desktop::Foreground() {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  if (!d.dpy) return 0;
  Atom type;
  int format;
  std::vector<unsigned char> bytes;
  unsigned long items;
  if (d.Property(d.root, d.activeWindow, &type, &format, &bytes, &items) && format == 32 &&
      items > 0) {
    ::Window w = static_cast<::Window>(*reinterpret_cast<const long*>(bytes.data()));
    // The property can still name a window that has just closed, hence the check before it is
    // trusted.
    if (w && d.Exists(w)) return w;
  }
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d.dpy, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == d.root) return 0;
  return d.TopLevelOf(focus);
}

bool Desktop::Exists(WindowId w) {
  std::lock_guard lock(mutex_);
  return impl_->dpy && impl_->Exists(w);
}

int Desktop::DpiSetting() {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  if (!d.dpy) return 0;
  // Read from the root window each time: the desktop's settings daemon may
  // have changed it since the connection was opened.
  Atom type = None;
  int format = 0;
  std::vector<unsigned char> bytes;
  unsigned long items = 0;
  const Atom resources = XInternAtom(d.dpy, "RESOURCE_MANAGER", True);
  if (resources == None || !d.Property(d.root, resources, &type, &format, &bytes, &items) || format != 8 ||
      bytes.empty())
    return 0;
  const std::string text(reinterpret_cast<const char*>(bytes.data()), items);
  // The flag is shared by all Desktop objects, since each has its own mutex and that would not
  // keep two of them from initialising at once.
  static std::once_flag xrm;
  std::call_once(xrm, [] { XrmInitialize(); });
  XrmDatabase db = XrmGetStringDatabase(text.c_str());
  if (!db) return 0;
  char* valueType = nullptr;
  XrmValue value{};
  int dpi = 0;
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &valueType, &value) && value.addr) {
    const double v = std::strtod(value.addr, nullptr);
    // The fraction is dropped, so "96.7" gives 96. Text that is no number parses as 0, fails the
    // range test and leaves the result at "not set".
    if (v >= 1 && v < 100000) dpi = static_cast<int>(v);
  }
  // The value points into the database's own memory, so the number has to be read before this.
  XrmDestroyDatabase(db);
  return dpi;
}

std::string Desktop::Title(WindowId w) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !w) return {};
  return impl_->Name(w);
}

Rect Desktop::Geometry(WindowId w) {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  XWindowAttributes a;
  if (!d.dpy || !w || !XGetWindowAttributes(d.dpy, w, &a)) return {};
  int x = 0, y = 0;
  ::Window child = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own origin gives the position on the screen.
  XTranslateCoordinates(d.dpy, w, d.root, 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

WindowId Desktop::TopLevelOf(WindowId w) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy) return 0;
  return impl_->TopLevelOf(w);
}

WindowId Desktop::Owner(WindowId w) {
  std::lock_guard lock(mutex_);
  ::Window owner = 0;
  if (!impl_->dpy || !w || !XGetTransientForHint(impl_->dpy, w, &owner)) return 0;
  return owner;
}

std::vector<WindowId> Desktop::Children(WindowId w) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !w) return {};
  auto kids = impl_->QueryChildren(w);
  return {kids.begin(), kids.end()};
}

WindowId Desktop::FirstChild(WindowId w) {
  auto kids = Children(w);
  return kids.empty() ? 0 : kids.front();
}

int Desktop::ControlId(WindowId control) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !control) return -1;
  return impl_->ControlId(control);
}

WindowId Desktop::FindControl(WindowId w, int id) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !w) return 0;
  // Tests a child before its descendants and those before the next sibling. The starting window
  // itself is not tested. The std::function type lets the lambda call itself.
  std::function<::Window(::Window)> walk = [&](::Window parent) -> ::Window {
    for (::Window child : impl_->QueryChildren(parent)) {
      if (impl_->ControlId(child) == id) return child;
      if (::Window found = walk(child)) return found;
    }
    return 0;
  };
  return walk(w);
}

std::string Desktop::ClassName(WindowId control) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !control) return {};
  XClassHint hint{nullptr, nullptr};
  if (!XGetClassHint(impl_->dpy, control, &hint)) return {};
  // Xlib allocates both strings, so the class is copied out before the two are freed.
  std::string out = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return out;
}

std::string Desktop::Text(WindowId control) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !control) return {};
  return impl_->Name(control);
}

bool Desktop::SetText(WindowId control, std::string_view text) {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  if (!d.dpy || !d.Exists(control)) return false;
  auto bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Both title properties are written, so readers of either one see the new text. The second also
  // carries the UTF-8 type, which keeps Name from converting it as Latin-1.
  XChangeProperty(d.dpy, control, d.netWmName, d.utf8, 8, PropModeReplace, bytes,
                  static_cast<int>(text.size()));
  XChangeProperty(d.dpy, control, XA_WM_NAME, d.utf8, 8, PropModeReplace, bytes,
                  static_cast<int>(text.size()));
  XSync(d.dpy, False);
  return true;
}

std::string Desktop::ChildTextById(WindowId parent, int id) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !parent) return {};
  for (::Window child : impl_->QueryChildren(parent)) {
    if (impl_->ControlId(child) == id) return impl_->Name(child);
  }
  return {};
}

bool Desktop::Press(WindowId control) {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  XWindowAttributes a;
  if (!d.dpy || !control || !XGetWindowAttributes(d.dpy, control, &a)) return false;
  int rx = 0, ry = 0;
  ::Window child = 0;
  // The event needs the centre in root coordinates as well as in the control's own: an 80 by 24
  // control is pressed at 40, 12 plus its screen position.
  XTranslateCoordinates(d.dpy, control, d.root, a.width / 2, a.height / 2, &rx, &ry, &child);
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d.dpy;
    e.xbutton.window = control;
    e.xbutton.root = d.root;
    e.xbutton.subwindow = None;
    e.xbutton.time = CurrentTime;
    e.xbutton.x = a.width / 2;
    e.xbutton.y = a.height / 2;
    e.xbutton.x_root = rx;
    e.xbutton.y_root = ry;
    e.xbutton.button = Button1;
    // The state field describes the buttons just before the event, so the release shows button 1
    // held and the press shows none.
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.same_screen = True;
    long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    // A zero result means the event could not be encoded; it says nothing about whether the other
    // program acted on it.
    if (!XSendEvent(d.dpy, control, True, mask, &e)) return false;
  }
  XSync(d.dpy, False);
  return true;
}

bool Desktop::PressButton(WindowId w, int id) {
  // FindControl and Press lock again, which the recursive mutex allows. Holding it across both
  // keeps other threads' calls on this object from coming in between.
  std::lock_guard lock(mutex_);
  WindowId control = FindControl(w, id);
  return control && Press(control);
}

bool Desktop::RequestClose(WindowId w) {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  if (!d.dpy || !d.Exists(w)) return false;
  Atom* protocols = nullptr;
  int n = 0;
  bool takesDelete = false;
  if (XGetWMProtocols(d.dpy, w, &protocols, &n)) {
    takesDelete = std::find(protocols, protocols + n, d.wmDelete) != protocols + n;
    XFree(protocols);
  }
  if (!takesDelete) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = d.wmProtocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(d.wmDelete);
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window. True therefore means the request was sent, not that the window has closed.
  XSendEvent(d.dpy, w, False, NoEventMask, &e);
  XSync(d.dpy, False);
  return true;
}

void Desktop::Activate(WindowId w) {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  if (!d.dpy || !d.Exists(w)) return;
  XMapRaised(d.dpy, w);
  // With a window manager the focus is its to give: ask it as a pager would.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = d.activeWindow;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager: honoured at once
  e.xclient.data.l[1] = CurrentTime;
  // The message goes to the root with the substructure masks because that is where a window
  // manager listens for such requests.
  XSendEvent(d.dpy, d.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d.dpy, False);
  // Covers a desktop where no window manager answers the message. Focusing a window that is not
  // yet viewable is an X error, which the handler ignores.
  XSetInputFocus(d.dpy, w, RevertToParent, CurrentTime);
  XSync(d.dpy, False);
}

void Desktop::Focus(WindowId w) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !w) return;
  XSetInputFocus(impl_->dpy, w, RevertToParent, CurrentTime);
  XSync(impl_->dpy, False);
}

void Desktop::Restore(WindowId w) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !impl_->Exists(w)) return;
  // Mapping is also how a client takes a window out of the iconic state, so one request serves
  // both cases.
  XMapWindow(impl_->dpy, w);
  XSync(impl_->dpy, False);
}

void Desktop::MoveResize(WindowId w, int x, int y, int width, int height) {
  std::lock_guard lock(mutex_);
  if (!impl_->dpy || !impl_->Exists(w)) return;
  // X11 has no empty windows: the smallest is one pixel.
  XMoveResizeWindow(impl_->dpy, w, x, y, static_cast<unsigned>(std::max(width, 1)),
                    static_cast<unsigned>(std::max(height, 1)));
  XSync(impl_->dpy, False);
}

Desktop::KeyStroke Desktop::KeyFor(char32_t c) {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  unsigned long sym = KeysymOf(c);
  if (!d.dpy || sym == NoSymbol) return {};
  KeyCode code = XKeysymToKeycode(d.dpy, sym);
  if (!code) return {};
  // Level 0 is the key alone and level 1 the key with Shift. On a usual layout 'a' matches level 0
  // and needs no Shift, while 'A' is found on the same key at level 1 and does.
  bool plain = XkbKeycodeToKeysym(d.dpy, code, 0, 0) == sym;
  return {code, !plain && XkbKeycodeToKeysym(d.dpy, code, 0, 1) == sym};
}

void Desktop::KeyBySym(unsigned long keysym, bool down) {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  if (!d.dpy) return;
  KeyCode code = XKeysymToKeycode(d.dpy, keysym);
  // Code 0 means the keyboard map has no key for this keysym, and nothing is sent.
  if (code) KeyByCode(code, down);
}

void Desktop::KeyByCode(unsigned keyCode, bool down) {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  if (!d.dpy || !d.xtest || !keyCode) return;
  XTestFakeKeyEvent(d.dpy, keyCode, down ? True : False, CurrentTime);
  // Flushing sends the event without waiting for the server; a caller that needs it handled before
  // going on calls Sync.
  XFlush(d.dpy);
}

void Desktop::MouseButton(unsigned button, bool down) {
  std::lock_guard lock(mutex_);
  Impl& d = *impl_;
  if (!d.dpy || !d.xtest) return;
  XTestFakeButtonEvent(d.dpy, button, down ? True : False, CurrentTime);
  XFlush(d.dpy);
}

void Desktop::Sync() {
  std::lock_guard lock(mutex_);
  if (impl_->dpy) XSync(impl_->dpy, False);
}

Desktop& SystemDesktop() {
  // Constructed on the first call, which C++ makes safe between threads, so DISPLAY is read then
  // and later changes to it have no effect.
  static Desktop desktop;
  return desktop;
}

}  // namespace tkr::desktop
