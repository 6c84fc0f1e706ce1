#pragma once
// A monitor settings file in the test's settings folder, its tables, and the
// Directory Monitoring rules over them; message boxes are answered by the
// test and recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/settings_folder.h"
#include "monitor/profiles/monitor_setup_file.h"
#include "monitor/setup/monitor_setup_rules.h"
#include "tests/support/isolated_env.h"

namespace tkr::monitor::test_support {

class SetupFixture : public tkr::test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return answers.empty() ? answer : Next();
    });
    setup.settingsFile = Ini();
    file.AllocMonitorProfiles();
    file.LoadSetupIni();  // no file yet
  }
  void TearDown() override { ui::SetResponder({}); }
  ui::Answer Next() {
    ui::Answer a = answers.front();
    answers.erase(answers.begin());
    return a;
  }

  std::string Ini() { return env().Settings() + "setup.ini"; }
  // The editor as a fresh profile with a folder, a printer and a move-to folder.
  void Editor(const std::string& path, const std::string& printer = "rawq", const std::string& moveTo = "/srv/done") {
    for (int k = 0; k < kProfileKeyCount; ++k)
      file.Editor()[k] = ProfileKeyInitial(static_cast<ProfileKey>(k));
    rules.Field(ProfileKey::MONITORPATH) = path;
    rules.Field(ProfileKey::PRINTER) = printer;
    rules.Field(ProfileKey::MONMOVETODIR) = moveTo;
    for (ProfileKey k : {ProfileKey::INCLUDESUBDIRS, ProfileKey::MONKEEPFOLDERSTRUCTURE, ProfileKey::MONTRIGGER,
                         ProfileKey::MONQUIREBIND, ProfileKey::MONBALANCING, ProfileKey::MONPRINTERDIRECT,
                         ProfileKey::MONDOSEXE, ProfileKey::MONCHECK_LOG, ProfileKey::MONDISABLEPROFILE,
                         ProfileKey::MONPRINTSEP})
      rules.Check(k) = 0;
  }
  void AddProfiles(int count, const std::string& prefix = "/srv/in") {
    for (int i = 0; i < count; ++i) {
      Editor(prefix + std::to_string(i));
      ASSERT_TRUE(rules.Add()) << (messages.empty() ? "" : messages.back());
    }
  }

  MonitorSetup setup;
  MonitorSetupFile file{setup};
  MonitorSetupRules rules{file};
  std::vector<std::string> messages;
  ui::Answer answer = ui::Answer::Yes;
  std::vector<ui::Answer> answers;  // answered in order before `answer`
};

}  // namespace tkr::monitor::test_support
