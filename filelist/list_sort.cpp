/*
 * Sorts a range of list rows by keys made from one column's text. SortList orders keys and row
 * numbers in memory, then has the rows moved once and puts selection and colours right.
 * nextDescending_ carries the direction between sorts: SortList reads it and flips it at its end,
 * but while MonitorRuns() is true it sorts ascending and leaves direction and header mark alone.
 * The email functions rewrite file names so that groups sort together, and put the names back.
 */
#include "filelist/list_sort.h"

#include "filelist/list_edit.h"

#include <QHeaderView>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"

namespace tkr {

namespace {

// Position of the last "\" or "/" from the end down to the second character.
size_t LastSeparator(const std::string& text) {
  for (size_t i = text.size(); i-- > 1;)
    if (text[i] == '\\' || text[i] == '/') return i;
  return std::string::npos;
}

// Makes numbers compare by value: "Sheet 12" becomes "Sheet 00000012", which comes after "Sheet
// 00000002". Leading zeros are dropped before filling, so 007 and 7 give the same key; longer runs
// than eight digits stay unfilled.
std::string NumbersNormalised(const std::string& title) {
  std::string out;
  for (size_t i = 0; i < title.size();) {
    if (title[i] >= '0' && title[i] <= '9') {
      size_t j = i;
      while (j < title.size() && title[j] >= '0' && title[j] <= '9') ++j;
      // Runs beyond the 64-bit range keep their digits, zero-filled to eight.
      std::string run = title.substr(i, j - i);
      size_t nz = run.find_first_not_of('0');
      run = nz == std::string::npos ? "0" : run.substr(nz);
      if (run.size() < 8) run.insert(0, 8 - run.size(), '0');
      out += run;
      i = j;
    } else {
      out += title[i++];
    }
  }
  return out;
}

// Digits, spaces and dots lie below 'A' and go, while "_" and bytes above 127 stay. Without the
// cast, those bytes would be negative where char is signed.
std::string Letters(const std::string& title) {
  std::string out;
  for (char c : title)
    if (static_cast<unsigned char>(c) >= 'A') out += c;
  return out;
}

// The fixed width makes the second half of a joined key start at the same offset in each key.
std::string Padded255(const std::string& s) {
  std::string out = s.substr(0, 255);
  out.resize(255, ' ');
  return out;
}

}  // namespace

int SortColumn(int code) {
  if (code >= 0 && code <= 22) return code;
  if (code == sortcode::kPages) return col::kPages;
  return col::kFilename;
}

int SortMarkColumn(int code) {
  if (code >= 0 && code <= 22) return code;
  switch (code) {
    case sortcode::kPages:
      return col::kPages;
    case sortcode::kEmailList:
    case sortcode::kTitleNumbered1:
    case sortcode::kTitleNumbered2:
    case sortcode::kTitleNumbered3:
      return -1;
    default:
      return (code >= sortcode::kEmailSubject && code <= sortcode::kEmailDeliveryTime) ? -1 : col::kFilename;
  }
}

std::string MakeSortKey(const std::string& text, int code,
                        const std::function<std::optional<std::string>(int, const std::string&)>& addonKey) {
  using namespace sortcode;
  if ((code >= kEmailSubject && code <= kEmailDeliveryTime) || code == kCustomAddon) {
    if (addonKey)
      if (std::optional<std::string> key = addonKey(code, text)) return *key;
    return text;
  }
  if (code == kExtension) {
    for (size_t i = text.size(); i-- > 1;)
      if (text[i] == '.') return text.substr(i + 1);
    return text;
  }
  bool titled = code == kTitle || code == kEmailList || code == kTitleNumbers || code == kTitleNumbered1 ||
                code == kTitleNumbered2 || code == kTitleNumbered3 || code == kTitleLetters ||
                code == kTitleLettersThenNumbers;
  if (!titled) return text;
  size_t sep = LastSeparator(text);
  // A name without a separator is its own key, with no digits filled and no letters picked out.
  if (sep == std::string::npos) return text;
  std::string title = text.substr(sep + 1);
  if (code == kTitle || code == kEmailList) return title;
  if (code == kTitleLetters) return Letters(title);
  if (code == kTitleLettersThenNumbers) return Padded255(Letters(title)) + Padded255(NumbersNormalised(title));
  return NumbersNormalised(title);
}

void ListSorter::FlipDirection() {
  if (!MonitorRuns()) nextDescending_ = !nextDescending_;
}

// A last of -1 means the final row. Returns 0 when nothing can be sorted (fewer than two rows, a
// range outside the list, a missing column), yet the header mark is already set and the direction
// still flips.
int ListSorter::SortList(int code, int first, int last) {
  const bool descending = !MonitorRuns() && nextDescending_;
  const int column = SortColumn(code);
  if (!MonitorRuns()) {
    int mark = SortMarkColumn(code);
    QHeaderView* header = list_.horizontalHeader();
    header->setSortIndicatorShown(mark >= 0);
    if (mark >= 0) header->setSortIndicator(mark, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  const int count = list_.rowCount();
  if (last == -1) last = count - 1;
  if (column >= list_.columnCount() || first >= last || first < 0 || last >= count) {
    FlipDirection();
    return 0;
  }
  std::vector<std::string> keys(static_cast<size_t>(count));
  for (int r = first; r <= last; ++r)
    keys[static_cast<size_t>(r)] = MakeSortKey(list_.GetItemText(r, column), code, hooks_.addonKey);
  // The exchanges are made on the row numbers; the rows move once, at the
  // end, to the same places (23 cells a row moved 2 n log n times took
  // seconds on 10,000 rows).
  std::vector<int> at(static_cast<size_t>(count));
  // at[r] is the old row that belongs at r, and keys are exchanged along with it. Keys C, A, B
  // sorted ascending end with at = 1, 2, 0, so row 0 takes old row 1.
  std::iota(at.begin(), at.end(), 0);
  auto key = [&](int r) -> const std::string& { return keys[static_cast<size_t>(r)]; };
  auto less = [](const std::string& a, const std::string& b) { return std::strcoll(a.c_str(), b.c_str()) < 0; };
  const char* word = descending ? "Descend sorting " : "Ascend sorting ";
  int shownPercent = -1;

  // Ranges still to sort; the larger part waits on the stack, so equal or
  // sorted keys never nest deeply.
  std::vector<std::pair<int, int>> pending{{first, last}};
  while (!pending.empty()) {
    auto [lo, hi] = pending.back();
    pending.pop_back();
    // Copied, because the exchanges below can move the pivot's own key to another place.
    const std::string pivot = key((lo + hi) / 2);
    int i = lo, j = hi;
    while (j >= i) {
      int percent = static_cast<int>(static_cast<double>(i) / count * 100);
      if (percent != shownPercent && hooks_.statusText) {
        shownPercent = percent;
        hooks_.statusText(word + std::to_string(percent) + "%");
      }
      if (!descending) {
        while (i < hi && less(key(i), pivot)) ++i;
        while (lo < j && less(pivot, key(j))) --j;
      } else {
        while (i < hi && less(pivot, key(i))) ++i;
        while (lo < j && less(key(j), pivot)) --j;
      }
      if (j >= i) {
        // Equal keys stay put, but i and j must still step past them, or the loop wouldn't end.
        if (key(j) != key(i)) {
          std::swap(at[static_cast<size_t>(i)], at[static_cast<size_t>(j)]);
          std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
        }
        ++i;
        --j;
      }
    }
    if (lo < j) pending.emplace_back(lo, j);
    if (i < hi) pending.emplace_back(i, hi);
    if (pending.size() >= 2) {  // sort the smaller range first
      auto& a = pending[pending.size() - 2];
      auto& b = pending.back();
      if (b.second - b.first > a.second - a.first) std::swap(a, b);
    }
  }
  std::vector<int> order(at.begin() + first, at.begin() + last + 1);
  bool moved = false;
  for (int r = first; r <= last && !moved; ++r) moved = at[static_cast<size_t>(r)] != r;
  if (moved) {
    // Gathered before the rows move, while at still names rows as the list holds them. keep joins
    // the selected rows outside the range to the new places of those inside.
    std::vector<int> selected;
    for (int r = first; r <= last; ++r)
      if (list_.IsRowSelected(at[static_cast<size_t>(r)])) selected.push_back(r);
    const bool anySelected = !SelectedRows(list_).empty();
    std::vector<int> keep;
    if (anySelected) {
      for (int r : SelectedRows(list_))
        if (r < first || r > last) keep.push_back(r);
      keep.insert(keep.end(), selected.begin(), selected.end());
    }
    ApplyRowOrder(list_, first, order);
    if (anySelected) SelectOnly(list_, keep);
    if (hooks_.recolorRow)
      for (int r = first; r <= last; ++r)
        if (at[static_cast<size_t>(r)] != r) hooks_.recolorRow(r);
  }
  list_.viewport()->update();
  if (hooks_.afterSort) hooks_.afterSort();
  if (hooks_.statusText) hooks_.statusText("");
  FlipDirection();
  return 1;
}

// True means the sort is to be dropped. A msgAddonReady hook that isn't set counts as not ready.
bool ListSorter::NeedsMissingAddon(int code) const {
  if (code < sortcode::kEmailSubject || code > sortcode::kEmailDeliveryTime) return false;
  if (hooks_.msgAddonReady && hooks_.msgAddonReady()) return false;
  if (hooks_.msgAddonMissing) hooks_.msgAddonMissing();
  return true;
}

void ListSorter::RunCommand(int code) {
  if (NeedsMissingAddon(code)) return;
  list_.SetRedraw(false);
  SortList(code, 0, -1);
  list_.SetRedraw(true);
}

// Set again afterwards because SortList flips it; the next SortToggle then starts ascending.
void ListSorter::SortAscending(int code) {
  nextDescending_ = false;
  RunCommand(code);
  nextDescending_ = false;
}

// The reset matters when RunCommand returned early or MonitorRuns() held back the flip; descending
// would otherwise wait for the next sort.
void ListSorter::SortDescending(int code) {
  nextDescending_ = true;
  RunCommand(code);
  nextDescending_ = false;
}

void ListSorter::SortToggle(int code) { RunCommand(code); }

// Rows whose title starts with "Email" set the group and keep their name; files before the first
// one get "zzzz". After in/Email_0001.msg, an ascending in/a.pdf becomes
// in/Email_0001.msg{{{{{{a.pdf. In byte order the spaces put a separator ahead of its email and
// the braces put files behind it; for descending the two fillers change places.
EmailGroupTexts EncodeEmailGroups(ColorListCtrl& list, int first, int end, bool ascending) {
  EmailGroupTexts texts;
  const std::string separator = "-------Separator-------";
  std::string group = "zzzz";
  for (int r = first; r < end && r < list.rowCount(); ++r) {
    std::string text = list.GetItemText(r, col::kFilename);
    std::string encoded;
    if (text.find(separator) != std::string::npos) {
      std::string next = list.GetItemText(r + 1, col::kFilename);
      size_t sep = next.find_last_of("\\/");
      // A separator takes folder and group from the row below, and keeps its name when there is no
      // such row or no folder in it.
      if (r + 1 >= list.rowCount() || sep == std::string::npos) continue;
      encoded = next.substr(0, sep + 1) + next.substr(sep + 1, 26) + (ascending ? "       " : "{{{{{{{") + separator;
    } else {
      size_t sep = text.find_last_of("\\/");
      if (sep == std::string::npos) continue;
      std::string title = text.substr(sep + 1);
      if (title.starts_with("Email")) {
        group = title.substr(0, 26);
        continue;
      }
      encoded = text.substr(0, sep + 1) + group + (ascending ? "{{{{{{" : "      ") + title;
    }
    texts[encoded] = text;
    list.SetItemText(r, col::kFilename, encoded);
  }
  return texts;
}

// Looks names up by encoded text, not row number, so it still works after a sort has moved the
// rows within the range. Names not in texts stay.
void RestoreEmailGroups(ColorListCtrl& list, int first, int end, const EmailGroupTexts& texts) {
  for (int r = first; r < end && r < list.rowCount(); ++r) {
    auto it = texts.find(list.GetItemText(r, col::kFilename));
    if (it != texts.end()) list.SetItemText(r, col::kFilename, it->second);
  }
}

}  // namespace tkr
