// The message boxes of the settings code and of the folder chooser carry the
// program's caption, as every other box of the program does.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/ui/folder_chooser.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "settings/general_setup.h"
#include "settings/settings_file.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::IsolatedTest;
using test::WriteFile;

class MessageCaptions : public IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    // Each box raised by the code under test lands in shown_ and is answered with the current
    // answer_. The lambda holds the fixture's this pointer, so TearDown has to replace it before
    // the fixture is destroyed.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown_.push_back(r);
      return answer_;
    });
  }
  void TearDown() override {
    ui::SetResponder({});
    g_SettingsPath.clear();
  }
  std::vector<ui::MessageRequest> shown_;
  ui::Answer answer_ = ui::Answer::Yes;
};

TEST_F(MessageCaptions, SettingsAndFolderChooserBoxesCarryTheProgramCaption) {
  // A regular file, so that "plain/sub" further down has a parent that is not a folder and cannot
  // be created.
  WriteFile(env().Path("plain"), "");
  struct Case {
    const char* what;
    std::function<void()> run;
    ui::Answer answer;
    // Null means that only the captions are checked for that case, not the wording.
    const char* text;
  } cases[] = {
      {"a settings file that cannot be saved",
       [&] {
         settings::SettingsWriter w;
         w.Value("KEY", "value");
         settings::SaveSettingsFile(env().Path("no-such-folder/misc.ini"), w, "Can't save misc.ini");
       },
       ui::Answer::Ok, "Can't save misc.ini"},
      {"general_setup.ini that was never read",
       [&] {
         std::filesystem::create_directories(GeneralSetup::FilePath());  // a folder: unreadable
         GeneralSetup g;
         g.LoadGeneralSetup();
         g.SaveGeneralSetup();
       },
       ui::Answer::Ok, "Can't save to general_setup.ini file."},
      {"a folder that is not absolute", [] { FolderChooser::CheckFolder("relative/folder"); }, ui::Answer::Ok,
       "The folder:\n\nrelative/folder\n\nis invalid. Please reenter."},
      {"a missing folder", [&] { FolderChooser::CheckFolder(env().Path("new")); }, ui::Answer::No, nullptr},
      {"a folder that cannot be created", [&] { FolderChooser::CheckFolder(env().Path("plain/sub")); },
       ui::Answer::Yes, nullptr},
  };
  for (const Case& c : cases) {
    // Boxes of the previous case must go first, or they would satisfy the emptiness check below
    // for a case that shows nothing.
    shown_.clear();
    answer_ = c.answer;
    c.run();
    // Without this stop, a case that raises no box would pass the caption loop unnoticed, and
    // back() would be called on an empty vector.
    ASSERT_FALSE(shown_.empty()) << c.what;
    if (c.text) {
      // A case may raise several boxes; the text is compared with the last one only, while the
      // caption has to be right on each.
      EXPECT_EQ(shown_.back().text, c.text) << c.what;
    }
    for (const auto& r : shown_) EXPECT_EQ(r.caption, "Tarnwick Rovadididi") << c.what << ": " << r.text;
  }
}

}  // namespace
}  // namespace tkr
