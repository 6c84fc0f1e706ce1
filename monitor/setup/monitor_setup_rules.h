#pragma once
// The rules of the "Directory Monitoring" dialog without its widgets: the
// profile list over the window's monitor tables (row i is profile i), the
// profile editor, adding, updating, deleting, reordering and sorting
// profiles, the unsaved-edit check, Save & Exit, Cancel, the ".mon" copies
// and the creation of the folders the profiles name. The dialog reads the
// controls into the editor before each operation (`takeValues`) and shows
// the editor again after it (`showValues`); every message goes through the
// program's message box.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/profiles/monitor_setup_file.h"
#include "monitor/setup/option_records.h"

namespace tkr::monitor {

struct ProfileColumn {
  const char* title;
  int width;  // 0: hidden (the two password columns)
  ProfileKey key;
};
const std::array<ProfileColumn, kProfileKeyCount>& ProfileColumns();
// The column of a key in the list.
int ColumnOf(ProfileKey key);

struct RowColour {
  int red = 255, green = 255, blue = 255;
  bool operator==(const RowColour&) const = default;
};

class MonitorSetupRules {
 public:
  explicit MonitorSetupRules(MonitorSetupFile& file);
  ~MonitorSetupRules();
  MonitorSetupRules(const MonitorSetupRules&) = delete;
  MonitorSetupRules& operator=(const MonitorSetupRules&) = delete;

  MonitorSetupFile& File() { return file_; }
  MonitorSetup& Setup() { return file_.Setup(); }
  MonitorProfiles& Profiles() { return file_.Profiles(); }
  std::string& Field(ProfileKey key) { return file_.Editor()[static_cast<int>(key)]; }
  // The check box state of a flag field that has one (0, 1; 0..2 for the
  // append check); the text of the field is kept apart.
  int& Check(ProfileKey key) { return checks_[static_cast<int>(key)]; }
  static bool HasCheck(ProfileKey key);

  // Hooks the dialog sets.
  std::function<void()> takeValues = [] {};
  std::function<void()> showValues = [] {};
  std::function<bool()> anyRowSelected = [] { return true; };
  const void* hooksOwner = nullptr;  // the dialog that set the hooks

  // The option groups of the profile in the editor (the sub-dialog objects).
  TriggerOptionsRecord trigger;
  RunScriptRecord scripts;
  ArchiveRecord archive;
  ColorBwRecord colorBw;
  BalancingRecord balancing;
  SeparatorParamsRecord separator;
  ExtraOptionsRecord extra;
  DisableRecord disable;
  MergeRecord merge;
  // The editor's three disable flags.
  int disableAll = 0, disableTimed = 0, disableReenable = 0;

  int selected = -1;  // SelectedProfileIndex
  bool initialising = false;
  bool sortAscending = true;

  // ----- the list
  int RowCount() const;
  std::string Cell(int row, int column) const;
  RowColour Colour(int profile) const;

  // ----- the dialog's life
  // Remembers everything Cancel puts back and fills the list.
  void Open();
  // The list filled from the tables (an empty lone profile counts as none).
  void Fill();
  // 1: written, close with OK; 0: stays open (added a profile on request,
  // or the save failed and said why).
  int SaveAndExit();
  // Everything as it was at Open.
  void Cancel();
  bool SaveCopyAs(const std::string& path);
  bool LoadCopy(const std::string& path);
  // The folders of every row; the final message lists those not created.
  std::vector<std::string> CreateMonitoredFolders();

  // ----- profiles
  bool Add();
  // `target`: the profile to update, -1 when no row is selected.
  bool Update(int target);
  void Delete(std::vector<int> rows);
  void ShowProfile(int n);
  bool EditorDiffers() const;
  void CheckUnsaved(bool ask);
  // Move Up and Move Down of the row; the new row, or -1 when nothing moved.
  int MoveUp(int row);
  int MoveDown(int row);
  // Drag and drop: the rows' new places.
  std::vector<int> MoveRows(std::vector<int> rows, int drop);
  void Sort(int column);

  // The editor fields that the settings file could not keep, refused with
  // the field's name ("" when every one can be kept).
  std::string EditorProblem() const;
  // Reads the option groups from the editor's packed texts (the loading
  // hook, run after every settings line while the tables are read).
  void ReadOptionTexts();

 private:
  void StoreEditor(int n);
  bool RootFolderTest();
  void FileTypeWildcards();
  void BalancedPrinters();
  bool Reorder(const std::vector<int>& order);

  MonitorSetupFile& file_;
  std::array<int, kProfileKeyCount> checks_{};
  std::shared_ptr<const MonitorSetupFile::Snapshot> opening_;
  std::array<std::string, 3> lastOptionTexts_;
};

}  // namespace tkr::monitor
