#pragma once
// The file-name profiles and the quick jobs: their tables, kept in
// "profilessetup.ini" and "quickjobsetup.ini" in the settings folder, and the
// rules of their editors (dialogs 225 and 223), free of widgets.
//
// Both files hold one "KEY;row;value" line per field, CR LF, rows in order.
// A profile's match, action and printer fields are lists whose elements are
// joined by U+00A6; element k of the three lists is rule k.
#include <array>
#include <string>
#include <vector>

namespace tkr {

// One profile: title, job list file, match list, action list, printer list,
// colour (a 0x00BBGGRR value as signed decimal text).
struct FileProfile {
  std::string title, jobsListFile, fileNameMatch, action, printer, color;
};

class ProfilingSetup {
 public:
  static constexpr int kMaxProfiles = 100;
  static constexpr const char* kFileName = "profilessetup.ini";
  static constexpr int kDefaultColor = 11976384;  // 0xB6BEC0, a light grey
  // The command ids of the profiles' menu entries: kFirstMenuId + row.
  static constexpr int kFirstMenuId = 39500;

  void AllocProfiles();
  void FreeProfiles();
  // 0 read, -2 the file cannot be opened (the table is then empty).
  int LoadProfiles();
  // Rewrites the file from the table (rows 0 to the last index): 0 written or
  // settings writes off, -2 it cannot be written (the old file stays; the
  // message is shown unless in service mode).
  int SaveProfiles();
  std::string FileBytes() const;
  static std::string FilePath();

  // Rows 0 to the last index; empty titles are free slots.
  std::vector<FileProfile>& Rows() { return rows_; }
  const std::vector<FileProfile>& Rows() const { return rows_; }
  int LastIndex() const { return lastIndex_; }
  // Replaces the table with `rows` in order (at most kMaxProfiles); the last
  // index becomes the count less one (-1 for none).
  void SetRows(const std::vector<FileProfile>& rows);
  // The row of the first profile titled exactly `title`, or -1.
  int Find(const std::string& title) const;
  // Rows 0 to the last index whose title is not empty, with their rows.
  std::vector<std::pair<int, const FileProfile*>> Listed() const;

 private:
  std::vector<FileProfile> rows_ = std::vector<FileProfile>(kMaxProfiles);
  int lastIndex_ = 0;
};

// One quick job; the four flags are "%d" texts ("0" or "1").
struct QuickJob {
  std::string title, jobsListFile, addMenu, autoPrintLoad, askCopies, sendEmail, emailTo;
  bool AddMenu() const;
  bool AutoPrint() const;
  bool AskCopies() const;
  bool SendEmail() const;
};

class QuickJobsSetup {
 public:
  static constexpr int kMaxJobs = 100;
  static constexpr const char* kFileName = "quickjobsetup.ini";
  static constexpr int kFirstMenuId = 39000;

  void AllocJobs();
  void FreeJobs();
  int LoadQuickJobs();
  int SaveQuickJobs();
  std::string FileBytes() const;
  static std::string FilePath();

  std::vector<QuickJob>& Rows() { return rows_; }
  const std::vector<QuickJob>& Rows() const { return rows_; }
  int LastIndex() const { return lastIndex_; }
  void SetRows(const std::vector<QuickJob>& rows);
  std::vector<std::pair<int, const QuickJob*>> Listed() const;

 private:
  std::vector<QuickJob> rows_ = std::vector<QuickJob>(kMaxJobs);
  int lastIndex_ = 0;
};

// "%d" of an int.
std::string IntToString(int value);

// The texts of the two editors' messages.
namespace profiletext {
inline constexpr const char* kCantOpenProfiles = "Can't open profilessetup.ini file.";
inline constexpr const char* kCantOpenQuickJobs = "Can't open quickjobsetup.ini file.";
inline constexpr const char* kBarInMatch =
    "Sorry \xC2\xA6 are not allowed in the filename match text, use pipe | to separate (shift \\ key)";
inline constexpr const char* kBarInAction = "Sorry \xC2\xA6 are not allowed in the action";
inline constexpr const char* kSemicolonInMatch = "Sorry semi colons ; are not allowed in the filename match text";
inline constexpr const char* kSemicolonInAction = "Sorry semi colons ; are not allowed in the action";
inline constexpr const char* kNoActionOrPrinter = "No action or printer set!";
inline constexpr const char* kNoProfileName = "Please enter a profile name, e.g. my test";
inline constexpr const char* kQuoteInName = "Double quotes not allowed in profile name use e.g. my test";
inline constexpr const char* kBarInName = "Sorry \xC2\xA6 not allowed in profile name use e.g. my test";
inline constexpr const char* kProfileExists =
    "Profile already exists under that name, please enter a unqiue profile name";
inline constexpr const char* kNoActions = "Please add to the actions list first 'Add action to list below' button";
inline constexpr const char* kActionsNotAdded =
    "Actions added but no profile created!\ni.e. click \\\"Add profile above & actions to all current profiles "
    "below\\\" button\nAre you sure you want to quit without adding?";
inline constexpr const char* kNoJobTitle = "Please enter a job title name e.g. My Test";
inline constexpr const char* kTableFull = "The list is full: at most 100 entries can be kept.";
}  // namespace profiletext

// Why a typed value cannot be kept in its file (a ";" or a line break, or a
// line longer than the reader takes), naming the field; "" when it can.
std::string UnstorableValueMessage(const std::string& fieldName, const std::string& value);

// ---- The editors' rules. Each returns the message to show ("" when done).

struct ProfileAction {
  std::string match, action, printer;
};

// Dialog 225's two lists and its fields.
class ProfileEditor {
 public:
  explicit ProfileEditor(ProfilingSetup& table);

  // Opening: the listed profiles; the first is loaded when there is one.
  void Open();
  std::vector<FileProfile>& Profiles() { return profiles_; }
  std::vector<ProfileAction>& Actions() { return actions_; }

  // The fields.
  std::string title, jobsListFile, match, action, printer;
  int currentColor = ProfilingSetup::kDefaultColor;

  // A click on a profile row / an action row.
  void LoadProfile(int row);
  void LoadAction(int row);

  std::string AddAction();
  std::string AddProfile();
  // Update of the selected row of either list.
  std::string UpdateProfile(int row);
  std::string UpdateAction(int row);
  // Delete of the given rows of either list.
  void DeleteProfiles(std::vector<int> rows);
  void DeleteActions(std::vector<int> rows);
  // Moves the row up (-1) or down (+1); returns the row it is now on (the
  // same row when it cannot move).
  int MoveProfile(int row, int by);
  int MoveAction(int row, int by);
  // Save/Exit: true when the question of unsaved actions is to be asked first.
  bool AsksBeforeSaving() const { return profiles_.empty() && !actions_.empty(); }
  int Save();  // SaveProfiles after the table took the list

 private:
  void RebuildTable() { table_.SetRows(profiles_); }
  void JoinActions(FileProfile& p) const;
  ProfilingSetup& table_;
  std::vector<FileProfile> profiles_;
  std::vector<ProfileAction> actions_;
};

// Dialog 223's list and fields.
class QuickJobEditor {
 public:
  explicit QuickJobEditor(QuickJobsSetup& table);

  void Open();
  std::vector<QuickJob>& Jobs() { return jobs_; }

  std::string title, jobsListFile, emailTo;
  int addMenu = 0, autoPrint = 0, askCopies = 0, sendEmail = 0;

  void LoadJob(int row);
  std::string Add();
  std::string Update(int row);
  void Delete(std::vector<int> rows);
  int Move(int row, int by);
  int Save();

 private:
  QuickJob Values() const;
  std::string Check() const;
  QuickJobsSetup& table_;
  std::vector<QuickJob> jobs_;
};

}  // namespace tkr
