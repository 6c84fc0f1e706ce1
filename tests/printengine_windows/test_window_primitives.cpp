// The window and input primitives on a private X server.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "printengine/windows/window_primitives.h"
#include "tests/printengine_windows/x11_fixture.h"
#include "tests/support/isolated_env.h"
#include "tests/support/wait_until.h"

// Last: Xlib's macros would clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Bool
#undef None

namespace tkr {
namespace {

using test::DialogProgram;
using test::WaitUntil;

// Holds one dialog at a time: a further call to Dialog replaces both program_ and window_, and
// Lines reads the log of the current one.
class WindowPrimitives : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Started()) << xvfb_.Error();
    desktop_ = std::make_unique<desktop::Desktop>(xvfb_.Display());
    ASSERT_TRUE(desktop_->HasDisplay());
  }

  DialogProgram& Dialog(const std::string& title, std::vector<std::string> controls,
                        std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--title", title});
    for (const std::string& c : controls) {
      args.push_back("--control");
      args.push_back(c);
    }
    // All dialogs of a test share this log path, which is enough because only one is held.
    program_ = std::make_unique<DialogProgram>(xvfb_.Display(), args, env().Path("dialog.log"));
    window_ = test::WaitForWindow(*desktop_, title);
    EXPECT_NE(window_, 0u);
    return *program_;
  }

  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    std::istringstream in(program_->Log());
    for (std::string l; std::getline(in, l);) {
      // Typing a capital presses Shift_L first, which the dialog logs as a key of its own; that
      // line is left out so that one typed character gives one line.
      if (l.rfind(prefix, 0) == 0 && l.find("Shift_L") == std::string::npos) out.push_back(l);
    }
    return out;
  }

  test::XvfbServer xvfb_;
  std::unique_ptr<desktop::Desktop> desktop_;
  std::unique_ptr<DialogProgram> program_;
  desktop::WindowId window_ = 0;
};

// The dialog reports the unshifted symbol of each key, so the shift flag carries the difference:
// "A" arrives as a with shift=1, "?" as slash with shift=1, and the double quote as apostrophe
// with shift=1. The unshifted "a" right after "A" shows that Shift is released again between
// characters.
TEST_F(WindowPrimitives, TypingHoldsShiftWhereTheKeyboardMapNeedsIt) {
  Dialog("Typing", {});
  desktop_->Activate(window_);
  InputSimulator input(*desktop_);
  EXPECT_TRUE(input.TypeText("Aa?1\""));
  input.Return();
  const std::vector<std::string> expected = {
      "key a shift=1 alt=0",          "key a shift=0 alt=0",      "key slash shift=1 alt=0",
      "key 1 shift=0 alt=0",          "key apostrophe shift=1 alt=0", "key Return shift=0 alt=0"};
  EXPECT_TRUE(WaitUntil([&] { return Lines("key ").size() >= expected.size(); })) << program_->Log();
  EXPECT_EQ(Lines("key "), expected);
  EXPECT_FALSE(input.TypeChar(U'\u20AC'));  // no key for it in this map: nothing typed
}

// Field 10 does not match an empty text, and 21 inside pane 20 is reached before its parent's
// sibling 30. An empty class, a class that is not there and a parent of 0 each give 0; an empty
// class is no wildcard.
TEST_F(WindowPrimitives, FindChildByClassAndTextSearchesDepthFirst) {
  Dialog("Save As", {"10:Edit:name", "20:Pane:", "21:Edit::20", "30:Edit:"});
  desktop::WindowId found = FindChildByClassAndText(*desktop_, window_, "Edit", "");
  EXPECT_EQ(desktop_->ControlId(found), 21);
  EXPECT_EQ(desktop_->ControlId(FindChildByClassAndText(*desktop_, window_, "Edit", "name")), 10);
  EXPECT_EQ(FindChildByClassAndText(*desktop_, window_, "", ""), 0u);
  EXPECT_EQ(FindChildByClassAndText(*desktop_, window_, "Button", ""), 0u);
  EXPECT_EQ(FindChildByClassAndText(*desktop_, 0, "Edit", ""), 0u);
}

// Three requests go to the same dialog: a wrong window name and button mode both leave it
// untouched, and only the last one fills field 1001, found inside pane 5, and confirms with
// Return.
TEST_F(WindowPrimitives, EnumDialogFillsTheNamedFieldOfTheNamedWindowOnly) {
  DialogProgram& dialog = Dialog("Save Print Output As", {"5:Pane:", "1001:Edit:old:5"});
  EnumDialog fill(*desktop_);
  EnumDialog::Request request;
  request.windowName = "No Such Window";
  request.controlId = 1001;
  request.textToSet = "/tmp/out.pdf";
  EXPECT_FALSE(fill.FindAndFill(request));
  EXPECT_FALSE(fill.Sent);

  request.windowName = "Save Print Output As";
  request.buttonMode = true;  // looking for a button: no field is filled
  EXPECT_FALSE(fill.FindAndFill(request));
  // Both refused requests came before this, so one settled log covers them together.
  dialog.Settle(*desktop_, window_);
  EXPECT_EQ(Lines("text "), std::vector<std::string>{});

  request.buttonMode = false;
  EXPECT_TRUE(fill.FindAndFill(request));
  EXPECT_TRUE(fill.Sent);
  EXPECT_TRUE(dialog.WaitForLine("text 1001 /tmp/out.pdf")) << dialog.Log();
  EXPECT_TRUE(WaitUntil([&] { return dialog.HasLine("key Return shift=0 alt=0"); })) << dialog.Log();
}

// Needs --exit-on-close, since the dialog program otherwise only reports a close request and its
// window would stay.
TEST_F(WindowPrimitives, MoveWindowOffScreenMovesALiveWindowAndIgnoresAClosedOne) {
  Dialog("Reader", {}, {"--exit-on-close"});
  MoveWindowOffScreen(*desktop_, window_);
  desktop::Rect r = desktop_->Geometry(window_);
  EXPECT_EQ(r.x, -100);
  EXPECT_EQ(r.y, -100);
  EXPECT_TRUE(desktop_->RequestClose(window_));
  EXPECT_TRUE(program_->WaitForLine("close"));
  EXPECT_TRUE(WaitUntil([&] { return !desktop_->Exists(window_); }));
  // The id now belongs to no window. X answers such a request with an error, and Xlib's default
  // handler ends the process on one, so getting past this call is part of the test.
  MoveWindowOffScreen(*desktop_, window_);
  EXPECT_FALSE(desktop_->Exists(window_));
  EXPECT_EQ(desktop_->FindWindow("Reader"), 0u);
}

}  // namespace
// The value is changed through a second connection while desktop_ stays open, so a setting
// remembered from an earlier read would fail the next row. "144.5" comes back as 144, the general
// "*dpi" is accepted as well, and a missing or unreadable number gives 0.
TEST_F(WindowPrimitives, TheDesktopDpiSettingComesFromTheResourceDatabaseEachTime) {
  Display* dpy = XOpenDisplay(xvfb_.Display().c_str());
  ASSERT_NE(dpy, nullptr);
  const Atom resources = XInternAtom(dpy, "RESOURCE_MANAGER", False);
  struct Case {
    const char* resources;  // nullptr: the property is not there
    int dpi;
  };
  const Case cases[] = {
      {nullptr, 0},
      {"Xft.dpi:\t120\n", 120},
      {"Xft.antialias:\t1\nXft.hinting:\t1\nXft.dpi:\t144.5\n", 144},
      {"*dpi:\t110\n", 110},
      {"Xft.dpi:\tlarge\n", 0},
      {"Xcursor.size:\t24\n", 0},
  };
  for (const Case& c : cases) {
    if (c.resources)
      XChangeProperty(dpy, DefaultRootWindow(dpy), resources, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(c.resources), static_cast<int>(std::strlen(c.resources)));
    else
      XDeleteProperty(dpy, DefaultRootWindow(dpy), resources);
    // Waits until the server has carried out the change; the desktop reads over its own connection
    // and could otherwise still see the previous row's value.
    XSync(dpy, False);
    EXPECT_EQ(desktop_->DpiSetting(), c.dpi) << (c.resources ? c.resources : "none");
  }
  XCloseDisplay(dpy);
  // No server is expected on this display number, so the desktop has no connection and the setting
  // reads as 0.
  desktop::Desktop none(":65000");
  EXPECT_EQ(none.DpiSetting(), 0);
}

}  // namespace tkr
