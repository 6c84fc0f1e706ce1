// A small X11 program that plays another program's dialog for the window
// answering tests: a titled top-level window with child windows as controls
// (each with an identifier, a class and a text), reporting on standard output
// what is done to it: "press ID", "key KEYSYM shift=S alt=A", "text ID VALUE",
// "close".
//
//   dialog_program --title T [--height H] [--control ID:CLASS:TEXT[:PARENT_ID]]...
//                  [--close-on ID] [--exit-on-close]
// A close request is reported and, unless --exit-on-close, ignored, so that
// a test can send one last to know that everything before it was handled.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Control {
  long id = 0;
  std::string cls;
  std::string text;
  long parent = -1;
};

Atom A(Display* d, const char* name) { return XInternAtom(d, name, False); }

void SetName(Display* d, Window w, const std::string& text) {
  auto bytes = reinterpret_cast<const unsigned char*>(text.data());
  XChangeProperty(d, w, A(d, "_NET_WM_NAME"), A(d, "UTF8_STRING"), 8, PropModeReplace, bytes,
                  static_cast<int>(text.size()));
  XChangeProperty(d, w, XA_WM_NAME, A(d, "UTF8_STRING"), 8, PropModeReplace, bytes,
                  static_cast<int>(text.size()));
}

std::string Name(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(d, w, A(d, "_NET_WM_NAME"), 0, 4096, False, AnyPropertyType, &type, &format,
                         &n, &after, &data) == Success && data) {
    out.assign(reinterpret_cast<char*>(data), n);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string title = "Dialog";
  int height = 120;
  std::vector<Control> controls;
  std::set<long> closeOn;
  bool exitOnClose = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string next = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--title") {
      title = next, ++i;
    } else if (arg == "--height") {
      height = std::atoi(next.c_str()), ++i;
    } else if (arg == "--close-on") {
      closeOn.insert(std::strtol(next.c_str(), nullptr, 0)), ++i;
    } else if (arg == "--exit-on-close") {
      exitOnClose = true;
    } else if (arg == "--control") {
      Control c;
      size_t a = next.find(':'), b = next.find(':', a + 1), e = next.find(':', b + 1);
      c.id = std::strtol(next.substr(0, a).c_str(), nullptr, 0);
      c.cls = next.substr(a + 1, b - a - 1);
      c.text = next.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1);
      if (e != std::string::npos) c.parent = std::strtol(next.substr(e + 1).c_str(), nullptr, 0);
      controls.push_back(c);
      ++i;
    }
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "dialog_program: no display\n");
    return 2;
  }
  const long inputMask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PropertyChangeMask |
                         StructureNotifyMask;
  Window top = XCreateSimpleWindow(d, DefaultRootWindow(d), 50, 50, 400, height, 0, 0, 0xffffff);
  XSelectInput(d, top, inputMask);
  SetName(d, top, title);
  Atom del = A(d, "WM_DELETE_WINDOW");
  XSetWMProtocols(d, top, &del, 1);
  std::map<Window, long> ids;
  std::map<long, Window> byId;
  std::map<Window, int> nextRow;
  for (const Control& c : controls) {
    Window parent = c.parent >= 0 && byId.count(c.parent) ? byId[c.parent] : top;
    int row = nextRow[parent]++;
    Window w = XCreateSimpleWindow(d, parent, 5, 5 + row * 28, 150, 24, 1, 0, 0xdddddd);
    long id = c.id;
    XChangeProperty(d, w, A(d, "_TKR_CONTROL_ID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
    std::string cls = c.cls;
    XClassHint hint{const_cast<char*>("control"), cls.data()};
    XSetClassHint(d, w, &hint);
    SetName(d, w, c.text);
    XSelectInput(d, w, inputMask);  // after the own settings: only others' changes are reported
    ids[w] = c.id;
    byId[c.id] = w;
  }
  XMapSubwindows(d, top);
  for (auto& [w, id] : ids) XMapSubwindows(d, w);
  XMapWindow(d, top);
  XSync(d, False);
  std::printf("ready\n");
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ButtonRelease && ids.count(e.xbutton.window)) {
      long id = ids[e.xbutton.window];
      std::printf("press %ld\n", id);
      if (closeOn.count(id)) return 0;
    } else if (e.type == KeyPress) {
      KeySym sym = XLookupKeysym(&e.xkey, 0);
      const char* name = XKeysymToString(sym);
      std::printf("key %s shift=%d alt=%d\n", name ? name : "?", (e.xkey.state & ShiftMask) ? 1 : 0,
                  (e.xkey.state & Mod1Mask) ? 1 : 0);
    } else if (e.type == PropertyNotify && ids.count(e.xproperty.window) &&
               e.xproperty.atom == A(d, "_NET_WM_NAME")) {
      std::printf("text %ld %s\n", ids[e.xproperty.window], Name(d, e.xproperty.window).c_str());
    } else if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == del) {
      std::printf("close\n");
      if (exitOnClose) return 0;
    }
  }
}
