/*
 * Builds the paths of the two help files and hands a file or web address to xdg-open. Opening the
 * help file checks that it exists before any process is started, and both ways of failing end in
 * the same warning box. The general opener shows nothing itself: it reports the reason to its
 * caller.
 */
#include "app/shell/help_file.h"

#include <filesystem>
#include <thread>

#include "app/shell/main_dialog.h"
#include "app/shell/program_texts.h"
#include "core/program.h"
#include "core/string_table.h"
#include "app/shell/window_commands.h"
#include "platform/process/process.h"
#include "platform/ui/message_box.h"

namespace tkr {

namespace {

void Refuse(const std::string& path, const std::string& why) {
  ui::MessageRequest r{LoadString(str::kCantOpenHelpFile) + path + ": " + why, ProgramCaption(), ui::Buttons::Ok,
                       ui::Icon::Warning};
  ui::ShowMessage(r);
}
}  // namespace

std::string HelpFilePath() {
  // With an error code, an unreadable working folder gives the path "./" plus the file name
  // instead of an exception.
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return (ec ? std::string(".") : cwd.string()) + "/" + MainDialog::kHelpFile;
}

std::string ExamplesFilePath() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  const std::string here = (ec ? std::string(".") : cwd.string()) + "/" + kExamplesHelpFile;
  if (std::filesystem::is_regular_file(here, ec)) return here;
  const std::string installed = ProgramInstallFolder() + kExamplesHelpFile;
  // A failed lookup counts as "not there", so the search moves on.
  if (std::filesystem::is_regular_file(installed, ec)) return installed;
  return here;
}

bool OpenHelpFile() {
  std::string path = HelpFilePath();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Refuse(path, "the file does not exist");
    return false;
  }
  std::string why;
  if (!OpenWithDesktop(path, &why)) {
    Refuse(path, why);
    return false;
  }
  return true;
}

// True means only that the opener started; its exit result is dropped.
bool OpenWithDesktop(const std::string& target, std::string* why) {
  process::Child opener;
  // The one desktop opener of the program's commands.
  if (!opener.Start({CommandPrograms().opener, {"xdg-open", target}, {}, {}}, why)) return false;
  // The viewer runs on its own; only its end is collected.
  std::thread([child = std::move(opener)]() mutable { child.Wait(); }).detach();
  return true;
}

}  // namespace tkr
