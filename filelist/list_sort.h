#pragma once
// Sorting the main list in place on a text key made from one column: rows are
// exchanged by their texts, so each row keeps its 23 cells and its selection
// together, and is coloured again from its state.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tkr {

class ColorListCtrl;

// Sort codes other than the column numbers 0 to 22.
namespace sortcode {
enum : int {
  kEmailList = 55,
  kPages = 70,
  kTitleNumbered1 = 80,
  kTitleNumbered2 = 81,
  kTitleNumbered3 = 82,
  kEmailSubject = 83,
  kEmailFrom = 84,
  kEmailTo = 85,
  kEmailSubmitTime = 86,
  kEmailCreationTime = 87,
  kEmailReceiptTime = 88,
  kEmailDeliveryTime = 89,
  kCustomAddon = 94,
  kTitleLettersThenNumbers = 95,
  kTitleLetters = 96,
  kExtension = 97,
  kTitleNumbers = 98,
  kTitle = 99,
  kFilenameRemoveDuplicates = 111,
};
}  // namespace sortcode

struct SortHooks {
  std::function<bool()> monitorRunning;                  // every sort ascending, direction flag untouched
  std::function<void(const std::string&)> statusText;    // "Ascend sorting 40%"; pumps messages
  std::function<void(int row)> recolorRow;               // ColorRowByState with the row's texts
  std::function<void()> afterSort;                       // re-evaluates "Print pdf's as one file"
  // The key an add-on gives (codes 83 to 89 and 94); none when the add-on is
  // not there, and the cell text is the key.
  std::function<std::optional<std::string>(int code, const std::string& text)> addonKey;
  // The e-mail sorts (codes 83 to 89) need the MSG add-on in a version that
  // gives their keys; without it a sort command sorts nothing and
  // `msgAddonMissing` tells the user where to get it.
  std::function<bool()> msgAddonReady;
  std::function<void()> msgAddonMissing;
};

// The key of one cell for a sort code.
std::string MakeSortKey(const std::string& cellText, int code,
                        const std::function<std::optional<std::string>(int, const std::string&)>& addonKey = {});
// The column a code sorts on, and the header column it marks (-1 for none).
int SortColumn(int code);
int SortMarkColumn(int code);

class ListSorter {
 public:
  // `directionFlag` is the window's own direction flag, which other commands
  // set too; without one the sorter keeps its own.
  ListSorter(ColorListCtrl& list, SortHooks hooks, bool* directionFlag = nullptr)
      : list_(list), hooks_(std::move(hooks)), nextDescending_(directionFlag ? *directionFlag : ownDirection_) {}

  // Sorts rows first to last (-1: the last row); 1 when it sorted, 0 when
  // there was nothing to do. Flips the direction flag unless the monitor runs.
  int SortList(int code, int first = 0, int last = -1);

  // The menu commands and the header click.
  void SortAscending(int code);
  void SortDescending(int code);
  void SortToggle(int code);

  bool NextSortDescending() const { return nextDescending_; }
  void SetNextSortDescending(bool d) { nextDescending_ = d; }

 private:
  bool MonitorRuns() const { return hooks_.monitorRunning && hooks_.monitorRunning(); }
  void FlipDirection();
  void RunCommand(int code);
  bool NeedsMissingAddon(int code) const;

  ColorListCtrl& list_;
  SortHooks hooks_;
  bool ownDirection_ = false;
  bool& nextDescending_;
};

// Rewrites the Filename texts of rows first to end - 1 so that a sort on code
// 55 keeps each e-mail with the rows that follow it; RestoreEmailGroups puts
// back exactly the texts that were there before.
using EmailGroupTexts = std::map<std::string, std::string>;  // encoded -> original
EmailGroupTexts EncodeEmailGroups(ColorListCtrl& list, int first, int end, bool ascending);
void RestoreEmailGroups(ColorListCtrl& list, int first, int end, const EmailGroupTexts& texts);

}  // namespace tkr
