#pragma once
// A test of a settings file in its own isolated settings folder: messages the
// code would show are kept in `messages_`, and the process-wide modes it may
// set are put back afterwards.
#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {

// The expected bytes of a golden file under tests/settings/data.
inline std::string Golden(const std::string& name) {
  return ReadFile(SourceDir() + "/tests/settings/data/" + name);
}

class SettingsFileTest : public IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages_.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override {
    ui::SetResponder({});
    g_ServiceMode = 0;
    g_NoConfigs = 0;
    g_SettingsPath.clear();
  }
  std::string InSettings(const std::string& name) { return env().Settings() + name; }
  std::vector<std::string> messages_;
};

}  // namespace tkr::test
