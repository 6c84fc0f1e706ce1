// The browser error window a print can leave open: the window titled as the
// document gets its control 10 pressed, then Cancel; other windows are left
// alone. On a private X server with the dialog program of these tests.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/desktop/desktop.h"
#include "printers/browser_error_window.h"
#include "tests/printengine_windows/x11_fixture.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

class BrowserErrorWindow : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Started()) << xvfb_.Error();
    desktop_ = std::make_unique<desktop::Desktop>(xvfb_.Display());
    ASSERT_TRUE(desktop_->HasDisplay());
  }
  std::vector<std::string> Presses(const test::DialogProgram& program) {
    std::vector<std::string> out;
    std::istringstream in(program.Log());
    for (std::string l; std::getline(in, l);)
      if (l.rfind("press ", 0) == 0) out.push_back(l);
    return out;
  }

  test::XvfbServer xvfb_;
  std::unique_ptr<desktop::Desktop> desktop_;
};

TEST_F(BrowserErrorWindow, TheDocumentsWindowGetsTenThenCancel) {
  const std::string title = "/in/it's \"$(x)\".html";
  test::DialogProgram other(xvfb_.Display(),
                            {"--title", "Another window", "--control", "10:Button:Yes", "--control", "2:Button:Cancel"},
                            env().Path("other.log"));
  test::DialogProgram dialog(xvfb_.Display(),
                             {"--title", title, "--control", "10:Button:Yes", "--control", "2:Button:Cancel"},
                             env().Path("dialog.log"));
  const desktop::WindowId window = test::WaitForWindow(*desktop_, title);
  ASSERT_NE(window, 0u);
  ASSERT_NE(test::WaitForWindow(*desktop_, "Another window"), 0u);
  std::vector<std::string> traced;
  printers::CheckForIEError(*desktop_, title, [&](const std::string& line) { traced.push_back(line); });
  dialog.Settle(*desktop_, window);
  EXPECT_EQ(Presses(dialog), (std::vector<std::string>{"press 10", "press 2"})) << dialog.Log();
  EXPECT_EQ(traced, (std::vector<std::string>{"CheckForIEError FOUND Window: '" + title + "'", "Click40 OK",
                                              "Click41 OK"}));
  EXPECT_TRUE(Presses(other).empty()) << other.Log();

  // No window of that title: nothing pressed, nothing traced.
  traced.clear();
  printers::CheckForIEError(*desktop_, "/in/none.html", [&](const std::string& line) { traced.push_back(line); });
  EXPECT_TRUE(traced.empty());
}

}  // namespace
}  // namespace tkr
