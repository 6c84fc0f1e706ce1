/*
 * Turns an e-mail or mailbox row into further rows: a module unpacks the document into a folder,
 * and the list of what it wrote is loaded below the row. Run picks one of two paths; both settle
 * folder and parameters before PrintFile, then compare the row count around LoadMailList to know
 * which new files lose their execute bits. Old output is cleared through OpenConfined, which
 * resolves paths and refuses those outside the host's CleanableRoots. Results go into the shared
 * PrintRunState, where g_didspool ends as 1 unless a mailbox extraction fails or the user declines
 * to print.
 */
#include "printengine/methods/email_addon_step.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/mode_flags.h"
#include "filelist/filelist_services.h"
#include "platform/core/folder_empty.h"
#include "platform/core/paths.h"

namespace tkr {

namespace {

constexpr const char* kFolderOption = "|-Z";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // Moving on by the length of the new text keeps a replacement that itself contains `from` from
  // being replaced again. `from` must not be empty, as an empty text matches at every position.
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
}

// A lone "/" stays, so the root never turns into an empty path.
std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void MakeFolder(const std::string& folder) {
  // mkdir makes one level only, so a caller that needs two levels makes the outer one first.
  if (!folder.empty()) ::mkdir(folder.c_str(), 0700);  // an existing folder is fine
}

std::string RealFolder(const std::string& path) {
  char buf[PATH_MAX];
  // realpath follows links and needs an existing path, so an empty result also stands for a
  // missing folder.
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// True when the folder lies inside one of the roots (or is one of them).
bool InsideRoots(const std::string& folder, const std::vector<std::string>& roots) {
  const std::string real = RealFolder(folder);
  if (real.empty()) return false;
  for (const std::string& root : roots) {
    std::string r = RealFolder(root);
    // A root that does not resolve must be skipped: left empty it would become "/" below and match
    // every absolute path.
    if (r.empty()) continue;
    // The added "/" keeps "/work/tmp2" from passing as part of "/work/tmp". The root "/" gets
    // none, since no resolved path starts with "//".
    if (real == r || real.starts_with(r == "/" ? r : r + "/")) return true;
  }
  return false;
}

// Returns an open descriptor that the caller closes, -1 when the folder is missing or outside the
// roots, or -2 when opening failed and errno holds the reason.
int OpenConfined(const std::string& folder, const std::vector<std::string>& roots) {
  if (!InsideRoots(folder, roots)) return -1;
  const std::string real = RealFolder(folder);
  int fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd < 0 ? -2 : fd;
}

}  // namespace

std::string FolderOption(const std::string& params, bool* found) {
  size_t pos = params.find(kFolderOption);
  if (found) *found = pos != std::string::npos;
  if (pos == std::string::npos) return {};
  // The folder runs to the end of the parameters, so this option has to come last: "|-Z/work/Eml"
  // gives "/work/Eml".
  return paths::TrimTrailingBlanks(params.substr(pos + 3));
}

int EmptyFolder(const std::string& folder, const std::vector<std::string>& roots) {
  int fd = OpenConfined(folder, roots);
  if (fd == -1) return -1;
  // errno still comes from the open in OpenConfined, so no other system call may be put in
  // between.
  if (fd == -2) return errno;
  int result = EmptyOpenFolder(fd, FolderEmptying{});
  ::close(fd);
  return result;
}

int DeleteFolderTree(const std::string& folder, bool subFolders, const std::vector<std::string>& roots) {
  // Measured on the path as passed, before links are resolved: "/tmp" has four characters and is
  // refused.
  if (folder.size() < 5) return -1;
  int fd = OpenConfined(folder, roots);
  if (fd == -1) return -1;
  if (fd == -2) return errno;
  bool left = false;
  int result = EmptyOpenFolder(fd, FolderEmptying{.subFolders = subFolders, .removeSubFolders = true}, &left);
  ::close(fd);
  if (result != 0) return result;
  // rmdir takes only an empty folder, so it is not tried when the emptying reported something left
  // behind.
  if (!left && ::rmdir(RealFolder(folder).c_str()) != 0) return errno;
  return 0;
}

void ClearExecuteBits(const std::string& file) {
  // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a named pipe.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  // Type and mode are read from the open descriptor, so test and change concern the same file. The
  // mask also takes off the set-user, set-group and sticky bits: 0755 becomes 0644, and so does
  // 04755.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111))
    ::fchmod(fd, st.st_mode & ~static_cast<mode_t>(07111));
  ::close(fd);
}

// Without the option, an EML row with temp "/tmp/p/" gets outer "/tmp/p", folder "/tmp/p/Eml" and
// appendOption true. An option that already ends in the type's word is used as it is, and outer
// and folder are then the same path; any other option gets the word added below it.
EmailAddonStep::UnpackFolder EmailAddonStep::ChooseUnpackFolder(AddonType type, const std::string& params,
                                                                const std::string& temp) {
  const bool eml = type == AddonType::EML;
  const std::string word = eml ? "Eml" : "MSG";
  // Old parameters may end the folder with "\": both separators count.
  const std::vector<std::string> endings =
      eml ? std::vector<std::string>{"Eml", "Eml\\", "Eml/", "EML", "EML\\", "EML/"}
          : std::vector<std::string>{"MSG", "MSG\\", "MSG/"};
  UnpackFolder out;
  bool found = false;
  const std::string option = FolderOption(params, &found);
  std::string unpack = paths::WithTrailingSeparator(temp);
  bool recognised = false;
  if (!option.empty()) {
    for (const std::string& ending : endings) recognised = recognised || option.ends_with(ending);
    unpack = paths::NormalizeFolderOption(option);
    if (unpack.empty()) {
      // "\" alone is the working folder, never the root.
      char cwd[PATH_MAX];
      unpack = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
    }
    if (!recognised) unpack = paths::WithTrailingSeparator(unpack);
  }
  // This depends on the option being present, not on its text: a bare "|-Z" selects the temp
  // folder but is not appended a second time.
  out.appendOption = !found;
  out.outer = WithoutTrailingSeparators(unpack);
  // Neither form ends in a separator, which is why RunMessage adds "/" before the list's name.
  out.folder = recognised ? WithoutTrailingSeparators(unpack) : unpack + word;
  return out;
}

void EmailAddonStep::Run(AddonType type, int row) {
  // The modules run in this process, one document at a time.
  g_multiThreadingDisable = 1;
  host_.SetRovadididi(type, 1);
  if (type == AddonType::PST) RunMailbox(row);
  else RunMessage(type, row);
}

void EmailAddonStep::RunMessage(AddonType type, int row) {
  UnpackFolder unpack = ChooseUnpackFolder(type, state_.addonParams, host_.ProcessTempFolder());
  MakeFolder(unpack.outer);
  MakeFolder(unpack.folder);
  // This has to come before SetParams, which is how the module learns of a folder chosen here.
  if (unpack.appendOption) state_.addonParams += kFolderOption + unpack.folder;
  // The module starts with no old files; a folder outside the program's own
  // work folders is left as it is.
  if (EmptyFolder(unpack.folder, host_.CleanableRoots()) == -1)
    host_.Trace("The e-mail folder is not emptied, it lies outside the program's work folders: " + unpack.folder);
  host_.SetParams(type, state_.addonParams);
  state_.AnswerPrintDialogs = 0;
  state_.printResult = host_.PrintFile(type, state_.printFilename);

  const std::string list = unpack.folder + "/EmlList.job";
  // Taken before loading, as the difference afterwards is the number of rows inserted: for row 4,
  // a count going from 10 to 13 means rows 5, 6 and 7 are disarmed.
  const int before = host_.RowCount();
  host_.LoadMailList(list, row + 1, false, unpack.folder);
  ::unlink(list.c_str());
  DisarmNewRows(row + 1, host_.RowCount() - before);
  state_.g_didspool = 1;
}

void EmailAddonStep::DisarmNewRows(int first, int count) {
  for (int r = first; r < first + count; ++r) ClearExecuteBits(host_.RowFile(r));
}

void EmailAddonStep::RunMailbox(int row) {
  const std::string settings = host_.SettingsFolder();
  // Relative "Temp" folders lie in the settings folder when there is one.
  const std::string programFolder = paths::WithTrailingSeparator(settings.empty() ? host_.ProgramFolder() : settings);
  const bool defaultRelative = Contains(state_.addonParams, "-ZTemp\\PST") || Contains(state_.addonParams, "-ZTemp/PST");
  if (!settings.empty() && defaultRelative) {
    // With settings folder "/cfg/", the option "-ZTemp/PST" becomes "-Z/cfg/Temp/PST/". The row's
    // text is updated too, so that it agrees with what the module gets.
    const std::string folder = "-Z" + paths::WithTrailingSeparator(settings) + "Temp/PST/";
    ReplaceAll(state_.addonParams, "-ZTemp\\PST", folder);
    ReplaceAll(state_.addonParams, "-ZTemp/PST", folder);
    MakeFolder(paths::WithTrailingSeparator(settings) + "Temp");
    MakeFolder(paths::WithTrailingSeparator(settings) + "Temp/PST");
    host_.SetRowText(row, col::kAddonParameters, state_.addonParams);
  }
  host_.SetParams(AddonType::PST, state_.addonParams);

  // Tidying: the messages of the last extraction go.
  std::string moduleFolder;
  std::string params = host_.GetParams(AddonType::PST);
  bool found = false;
  std::string f = paths::ToSlashes(FolderOption(params, &found));
  if (Contains(params, "-Z") && found) {
    const bool relativeTemp = f.starts_with("Temp");
    host_.SetStatusText("Tidying up temp folder: " + f);
    if (!f.empty()) moduleFolder = relativeTemp ? programFolder + f : f;
    // Nothing is deleted when the mailbox being printed lies below the folder, since tidying could
    // remove the input itself. Both the path as written and its completed form are compared.
    if (!f.empty() && !state_.printFilename.starts_with(f) && !state_.printFilename.starts_with(moduleFolder)) {
      const std::string emails = WithoutTrailingSeparators(moduleFolder) + "/EMAILS";
      int result = DeleteFolderTree(emails, true, host_.CleanableRoots());
      if (result == -1)
        host_.Trace("The mailbox folder is not tidied, it lies outside the program's work folders: " + emails);
      MakeFolder(moduleFolder);
      if (relativeTemp) MakeFolder(emails);
    }
  }

  host_.SetStatusText("Extracting from PST file: " + state_.printFilename);
  state_.AnswerPrintDialogs = 0;
  state_.printResult = host_.PrintFile(AddonType::PST, state_.printFilename);
  state_.g_didspool = 1;

  std::string listFolder = programFolder + "Temp/PST";
  // Asked for again after the extraction; the list folder and the sort order below follow this
  // answer, not the earlier one.
  params = host_.GetParams(AddonType::PST);
  const bool defaultFolder = Contains(params, "-Z" + paths::WithTrailingSeparator(settings) + "Temp/PST") ||
                             Contains(params, "-Z" + paths::WithTrailingSeparator(settings) + "Temp\\PST") ||
                             Contains(params, "-ZTemp\\PST") || Contains(params, "-ZTemp/PST");
  bool listOption = false;
  std::string g = paths::ToSlashes(FolderOption(params, &listOption));
  if (!defaultFolder && listOption) {
    listFolder = g.empty() ? host_.ProcessTempFolder() + "PST" : WithoutTrailingSeparators(g);
    MakeFolder(listFolder);
  }
  const int position = row + 1;

  // A failed extraction ends here, before any list is loaded, so rows of an earlier run cannot be
  // added.
  if (state_.printResult < 0) {
    state_.RowErrorText = state_.printResult == -95   ? "File in-use"
                          : state_.printResult == -97 ? "File error"
                                                      : "Cancelled";
    state_.g_didspool = 0;
    return;
  }

  const int before = host_.RowCount();
  host_.SetStatusText("Loading list");
  host_.PumpMessages();
  host_.LoadMailList(listFolder + "/emaillistPST.job", position, true,
                     moduleFolder.empty() ? listFolder : WithoutTrailingSeparators(moduleFolder));
  const int added = host_.RowCount() - before;
  DisarmNewRows(position, added);
  // The first match wins, so ascending order applies when both texts are present. Only the rows
  // just added are sorted; position + added is one past the last of them.
  for (const auto& [text, descending] : {std::pair{"Ascending", false}, std::pair{"Descending", true}}) {
    if (!Contains(params, std::string("Sent Date ") + text)) continue;
    host_.SetStatusText(std::string("Sorting on Sent Date ") + text);
    host_.SortBySentDate(position, position + added, descending);
    host_.SetStatusText(std::string("Sorting on Sent Date ") + text + " done");
    break;
  }
  host_.SetStatusText("Ready to print list of files");

  // In service mode the question is skipped and printing goes on. Only a plain No stops the run;
  // the loaded rows stay in the list.
  if (host_.GetConfirm(AddonType::PST) != 0 && !g_ServiceMode) {
    EmailAddonHost::Answer answer = host_.AskPrintFilesInList("Do you want to continue and print?");
    if (answer == EmailAddonHost::Answer::NoOneToAsk) {
      host_.Trace("The mailbox list prints without asking: no one is there to answer");
    } else if (answer == EmailAddonHost::Answer::No) {
      state_.g_didspool = 0;
      state_.RowErrorText = "Cancelled";
      host_.SetRowText(row, col::kStatus, "Error - " + state_.RowErrorText);
      g_bStop = true;
    }
  }
}

}  // namespace tkr
