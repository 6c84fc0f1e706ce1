#pragma once
// The e-mail and mailbox add-ons turn one row into many: the module writes
// the messages and attachments into a folder with a ".job" list, and the
// list's files become rows right below the e-mail. The folders the program
// empties lie inside its own work folders only, and nothing among the mail's
// files ever runs as a script.
#include <string>
#include <vector>

#include "printengine/methods/method_steps.h"
#include "printengine/run_state.h"

namespace tkr {

// What the step needs of the module, the list and the window.
class EmailAddonHost {
 public:
  virtual ~EmailAddonHost() = default;
  virtual void SetRovadididi(AddonType type, int value) = 0;
  virtual void SetParams(AddonType type, const std::string& params) = 0;
  // The module's current parameters ("" when it has no GetParams).
  virtual std::string GetParams(AddonType type) = 0;
  virtual int PrintFile(AddonType type, const std::string& file) = 0;
  virtual int GetConfirm(AddonType type) = 0;

  // The settings folder ("" or ending in "/"), the program's folder, and this
  // process's own temporary folder (ending in "/").
  virtual std::string SettingsFolder() = 0;
  virtual std::string ProgramFolder() = 0;
  virtual std::string ProcessTempFolder() = 0;
  // The folders below which this program may empty or delete anything.
  virtual std::vector<std::string> CleanableRoots() = 0;

  virtual int RowCount() = 0;
  virtual std::string RowFile(int row) = 0;
  virtual void SetRowText(int row, int column, const std::string& text) = 0;
  // Loads a module's list with its rows inserted from `position` on; a row
  // naming anything outside `confinedTo` is refused.
  virtual void LoadMailList(const std::string& list, int position, bool mailbox, const std::string& confinedTo) = 0;
  // Sorts rows first to end - 1 on their sent dates, each e-mail keeping the
  // rows that follow it.
  virtual void SortBySentDate(int first, int end, bool descending) = 0;

  enum class Answer { Yes, No, NoOneToAsk };
  // "Do you want to continue and print?" ("Print Files in List").
  virtual Answer AskPrintFilesInList(const std::string& text) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void PumpMessages() = 0;
  virtual void Trace(const std::string& line) = 0;
};

// The text after the first "|-Z" with trailing blanks removed; `found` tells
// whether the option is there at all.
std::string FolderOption(const std::string& params, bool* found);

// Empties `folder`: its files and those of its sub-folders are deleted, the
// folders stay. Only inside one of `roots`, never through a symbolic link.
// 0 on success, -1 when the folder lies outside the roots, else errno.
int EmptyFolder(const std::string& folder, const std::vector<std::string>& roots);

// Deletes `folder` and what it holds (sub-folders only when asked; one left
// in place keeps the folder), under the same rules. A path shorter than 5
// characters is refused (-1).
int DeleteFolderTree(const std::string& folder, bool subFolders, const std::vector<std::string>& roots);

// Takes the execute bits off a regular file (a link is not followed): the
// files a mail brings never run as scripts.
void ClearExecuteBits(const std::string& file);

class EmailAddonStep {
 public:
  EmailAddonStep(EmailAddonHost& host, PrintRunState& state) : host_(host), state_(state) {}

  // EML and MSG: unpack and list; PST: extract, list, sort and confirm.
  void Run(AddonType type, int row);

  // The unpack folder the EML or MSG step uses for these parameters, and
  // whether "|-Z" and the folder are to be appended to them.
  struct UnpackFolder {
    std::string outer;   // created first
    std::string folder;  // the module's folder (ends in "/")
    bool appendOption = false;
  };
  static UnpackFolder ChooseUnpackFolder(AddonType type, const std::string& params, const std::string& temp);

 private:
  void RunMessage(AddonType type, int row);
  void RunMailbox(int row);
  void DisarmNewRows(int first, int count);

  EmailAddonHost& host_;
  PrintRunState& state_;
};

}  // namespace tkr
