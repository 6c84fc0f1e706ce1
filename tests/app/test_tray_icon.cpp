// The tray icon on a real X server (Xvfb): the window runs in this process on
// Qt's xcb platform; the test plays the notification area and the window
// manager's iconify (WM_STATE set to Iconic, which Qt turns into the window's
// minimize).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "app/shell/main_dialog.h"
#include "app/shell/profile_commands.h"
#include "app/shell/services.h"
#include "app/shell/window_menus.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "settings/profiles_setup.h"
#include "tests/app/desktop_stand_in.h"
#include "tests/app/recording_services.h"
#include "tests/printengine_windows/x11_fixture.h"
#include "tests/support/isolated_env.h"
#include "tests/support/wait_until.h"

using namespace tkr;

namespace {

// Waits until the condition holds, Qt's events handled meanwhile.
template <class F>
bool Eventually(F f) {
  return test::WaitUntil([&] {
    QCoreApplication::processEvents();
    return f();
  });
}

class TrayIcon : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    g_SettingsPath = env().Settings();
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    test::InstallRecordingServices(log, built);
    ASSERT_TRUE(desktop.Open());
  }
  void TearDown() override {
    ui::SetResponder({});
    test::UninstallServices();
    g_SettingsPath.clear();
  }
  static QuickJob Job(const char* title, const char* addMenu) {
    QuickJob j;
    j.title = title;
    j.jobsListFile = "/srv/x.job";
    j.addMenu = addMenu;
    return j;
  }
  static std::vector<std::string> QuickJobItems(MainDialog& d) {
    std::vector<std::string> texts;
    if (auto* sub = d.findChild<QMenu*>("menuTrayQuickJobs"))
      for (QAction* a : sub->actions())
        if (a->objectName() != "command33069") texts.push_back(a->text().toStdString());
    return texts;
  }
  // Qt's own window for the icon, which the desktop's clicks reach.
  static QWidget* IconWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "QSystemTrayIconSys") return w;
    return nullptr;
  }
  test::CallLog log;
  test::RecordingSubsystems built;
  test::DesktopStandIn desktop;
};

// How the window gets minimized: by the user through the window manager, or
// by the program itself (a start minimized).
enum class Minimize { ByWindowManager, ByProgram };

class TrayIconMinimized : public TrayIcon, public ::testing::WithParamInterface<Minimize> {};

// Minimized with a notification area: one icon is docked and the window
// hides; a right click shows the quick jobs' texts taken with the icon,
// "&Restore" in bold; a double click brings the window back and the icon goes.
TEST_P(TrayIconMinimized, DocksOneIconWhoseMenuAndDoubleClickWork) {
  ASSERT_TRUE(desktop.BecomeTray());
  ASSERT_TRUE(Eventually([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
  MainDialog d;
  WindowQuickJobs(d).SetRows({Job("Daily", "0"), Job("Tray one", "1"), Job("Tray two", "1")});
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));

  if (GetParam() == Minimize::ByWindowManager) desktop.Iconify(d.winId());
  else d.showMinimized();
  ASSERT_TRUE(Eventually([&] { return !desktop.DockRequests().empty() && !d.isVisible(); }))
      << "docked " << desktop.DockRequests().size() << ", visible " << d.isVisible();
  ASSERT_NE(d.m_pTray, nullptr);
  EXPECT_EQ(d.m_bHideToTray, 1);
  const auto icon = desktop.DockRequests().front();
  EXPECT_TRUE(desktop.Exists(icon));
  ASSERT_NE(IconWidget(), nullptr);
  EXPECT_EQ(IconWidget()->winId(), icon);

  // Quick jobs changed while the icon is up reach its menu only with a new icon.
  WindowQuickJobs(d).SetRows({Job("Later", "1")});
  RebuildQuickJobsMenu(d);
  QMenu* menu = TrayMenu(d);
  ASSERT_NE(menu, nullptr);
  Q_EMIT d.m_pTray->activated(QSystemTrayIcon::Context);
  EXPECT_TRUE(Eventually([&] { return menu->isVisible(); }));
  EXPECT_EQ(QuickJobItems(d), (std::vector<std::string>{"Tray one", "Tray two"}));
  ASSERT_NE(menu->defaultAction(), nullptr);
  EXPECT_EQ(menu->defaultAction()->text(), "&Restore");
  EXPECT_EQ(menu->actions().front(), menu->defaultAction());
  menu->hide();

  // A real double click on the icon's window: the icon is removed from
  // within its own click.
  QTest::mouseDClick(IconWidget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(Eventually([&] { return d.isVisible() && !desktop.Exists(icon); }));
  EXPECT_EQ(d.m_pTray, nullptr);
  EXPECT_EQ(d.m_bHideToTray, 0);
  EXPECT_FALSE(d.windowState() & Qt::WindowMinimized);
  EXPECT_EQ(desktop.DockRequests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, TrayIconMinimized, ::testing::Values(Minimize::ByWindowManager, Minimize::ByProgram),
                         [](const auto& info) {
                           return info.param == Minimize::ByWindowManager ? "ByWindowManager" : "ByProgram";
                         });

// Without a notification area a minimized window stays where it is: there
// would be no icon to bring it back from.
TEST_F(TrayIcon, WithoutANotificationAreaMinimizingHidesNothing) {
  // A tray of an earlier test in this process is gone once Qt has seen it go.
  ASSERT_TRUE(Eventually([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }));
  MainDialog d;
  WindowQuickJobs(d).SetRows({Job("Tray one", "1")});
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));

  desktop.Iconify(d.winId());
  ASSERT_TRUE(Eventually([&] { return bool(d.windowState() & Qt::WindowMinimized); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.m_pTray, nullptr);
  EXPECT_EQ(d.m_bHideToTray, 0);
  EXPECT_EQ(IconWidget(), nullptr);
}

}  // namespace

// Qt must come up on the private X server, so this program starts it first.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  test::XvfbServer xvfb;
  if (!xvfb.Started()) {
    fprintf(stderr, "%s\n", xvfb.Error().c_str());
    return 1;
  }
  setenv("DISPLAY", xvfb.Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The icon must go the X11 way, not to a desktop's status-notifier service.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  unsetenv("QT_QPA_PLATFORMTHEME");
  unsetenv("XDG_CURRENT_DESKTOP");
  int rc;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
