// Sorting the main list: keys, directions, rows kept whole, deep ranges and
// the e-mail groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/list_sort.h"

namespace tkr {
namespace {

// Checks that sorting the main list gives the right order and loses nothing. A sort code names
// either a column or a derived key; MakeSortKey turns a cell into the text that is compared, and
// ListSorter moves whole rows by it. The sorter also remembers the direction of the next toggle, a
// state that the toggles and menu commands share. E-mail list sorting needs a fixed sequence:
// encode the groups into the names, sort, then restore the names with the texts the encoding
// returned.
TEST(SortKeys, KeysByCode) {
  struct Case {
    const char* text;
    int code;
    std::string key;
  };
  // Numbers are padded to eight digits so that they compare as text: 00000002 comes before
  // 00000010, while "2" would come after "10". A longer number stays as it is. The letters key
  // drops digits, "-" and ".", but keeps "_".
  const Case cases[] = {
      {"/in/file2.pdf", sortcode::kTitleNumbers, "file00000002.pdf"},
      {"/in/file10.pdf", sortcode::kTitleNumbers, "file00000010.pdf"},
      {"/in/scan007", sortcode::kTitleNumbers, "scan00000007"},
      {"/in/n123456789012.pdf", sortcode::kTitleNumbers, "n123456789012.pdf"},
      {"C:\\in\\a.pdf", sortcode::kTitle, "a.pdf"},
      {"/a.pdf", sortcode::kTitle, "/a.pdf"},  // a separator in the first place does not count
      {"file2.pdf", sortcode::kTitleNumbers, "file2.pdf"},  // no folder: the whole text, unchanged
      {"/in/a-b_1.pdf", sortcode::kTitleLetters, "ab_pdf"},
      {"/in/x.tar.gz", sortcode::kExtension, "gz"},
      {"/in/noext", sortcode::kExtension, "/in/noext"},
      {"12", sortcode::kPages, "12"},
      {"anything", 5, "anything"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeSortKey(c.text, c.code), c.key) << c.text << " " << c.code;
  std::string both = MakeSortKey("/in/file2.pdf", sortcode::kTitleLettersThenNumbers);
  // Two halves of 255 characters each. The letters half fills its full width, so it is compared to
  // its end before the numbers at offset 255 can decide.
  ASSERT_EQ(both.size(), 510u);
  EXPECT_EQ(both.substr(0, 7), "filepdf");
  EXPECT_EQ(both.substr(255, 16), "file00000002.pdf");
  auto addon = [](int code, const std::string& t) -> std::optional<std::string> {
    // No answer from the add-on is not an error: the key is then the cell's own text, as the
    // custom case below shows.
    if (code == sortcode::kCustomAddon) return std::nullopt;
    return "subject of " + t;
  };
  EXPECT_EQ(MakeSortKey("/m/a.msg", sortcode::kEmailSubject, addon), "subject of /m/a.msg");
  EXPECT_EQ(MakeSortKey("/m/a.msg", sortcode::kCustomAddon, addon), "/m/a.msg");
  EXPECT_EQ(SortColumn(sortcode::kPages), col::kPages);
  EXPECT_EQ(SortMarkColumn(sortcode::kEmailList), -1);
  EXPECT_EQ(SortMarkColumn(sortcode::kTitleNumbers), col::kFilename);
}

// The sorter is built on the list, so the list is declared first. Only the monitor hook is filled
// in, and it reads the member at each call, which lets a test switch the monitor on and off
// midway.
class Sort : public ::testing::Test {
 protected:
  Sort() { list.setColumnCount(col::kColumnCount); }
  void Fill(const std::vector<std::string>& names) {
    list.DeleteAllItems();
    for (const std::string& n : names) {
      int r = list.InsertItem(list.rowCount(), "Yes");
      list.SetItemText(r, col::kFilename, n);
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int r = 0; r < list.rowCount(); ++r) out.push_back(list.GetItemText(r, col::kFilename));
    return out;
  }
  ColorListCtrl list;
  bool monitor = false;
  ListSorter sorter{list, SortHooks{[this] { return monitor; }, {}, {}, {}, {}, {}, {}}};
};

TEST_F(Sort, TogglesReverseAndMenuCommandsLeaveTheNextToggleAscending) {
  const std::vector<std::string> up = {"/a", "/b", "/c"}, down = {"/c", "/b", "/a"};
  Fill({"/b", "/c", "/a"});
  sorter.SortToggle(col::kFilename);
  EXPECT_EQ(Names(), up);
  sorter.SortToggle(col::kFilename);
  EXPECT_EQ(Names(), down);
  // A menu command sets its own direction and then clears the stored one. That is why the toggle
  // after it sorts upwards instead of reversing the list.
  sorter.SortDescending(col::kFilename);
  EXPECT_EQ(Names(), down);
  EXPECT_FALSE(sorter.NextSortDescending());
  sorter.SortToggle(col::kFilename);
  EXPECT_EQ(Names(), up);
  sorter.SortAscending(col::kFilename);
  EXPECT_FALSE(sorter.NextSortDescending());
  monitor = true;  // while the monitor runs every sort is ascending
  Fill({"/b", "/c", "/a"});
  sorter.SortToggle(col::kFilename);
  // The second toggle would normally reverse the list; with the monitor on the order stays
  // ascending.
  sorter.SortToggle(col::kFilename);
  EXPECT_EQ(Names(), up);
  monitor = false;
  // Nothing to sort: only the direction flips.
  Fill({"/only"});
  bool before = sorter.NextSortDescending();
  // With one row there is nothing to move, so the result is 0. The direction flips all the same,
  // as a toggle on a full list would do.
  EXPECT_EQ(sorter.SortList(col::kFilename), 0);
  EXPECT_NE(sorter.NextSortDescending(), before);
  EXPECT_EQ(sorter.SortList(40), 0);  // no such column
}

// The e-mail sorts need the MSG add-on: without it (or too old) a command
// sorts nothing, leaves the direction alone and tells the user once; every
// other sort never asks.
TEST(SortCommands, EmailSortsWaitForTheMsgAddon) {
  ColorListCtrl list;
  list.setColumnCount(col::kColumnCount);
  for (const char* name : {"/m/b.msg", "/m/c.msg", "/m/a.msg"})
    list.SetItemText(list.InsertItem(list.rowCount(), "Yes"), col::kFilename, name);
  auto names = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < list.rowCount(); ++r) out.push_back(list.GetItemText(r, col::kFilename));
    return out;
  };
  // The order b, c, a is neither ascending nor descending, so a sort that ran by mistake in either
  // direction would show.
  const std::vector<std::string> unsorted = names();
  bool ready = false;
  int told = 0, asked = 0;
  SortHooks hooks;
  hooks.msgAddonReady = [&] {
    ++asked;
    return ready;
  };
  hooks.msgAddonMissing = [&] { ++told; };
  // The key is the path itself, so the expected order can be read off the file names.
  hooks.addonKey = [](int, const std::string& t) -> std::optional<std::string> { return t; };
  ListSorter sorter(list, hooks);

  sorter.SortToggle(sortcode::kEmailSubject);
  sorter.SortDescending(sortcode::kEmailDeliveryTime);
  sorter.SortAscending(sortcode::kEmailFrom);
  EXPECT_EQ(names(), unsorted);
  // One message for each of the three refused commands, not one for the whole session.
  EXPECT_EQ(told, 3);
  EXPECT_FALSE(sorter.NextSortDescending());

  ready = true;
  sorter.SortAscending(sortcode::kEmailSubject);
  EXPECT_EQ(names(), (std::vector<std::string>{"/m/a.msg", "/m/b.msg", "/m/c.msg"}));
  EXPECT_EQ(told, 3);

  asked = 0;
  // The add-on counts as missing again, so a sort that wrongly asked for it would raise both
  // counters. The custom add-on sort is among those that do not need it.
  ready = false;
  sorter.SortDescending(col::kFilename);
  sorter.SortToggle(sortcode::kTitle);
  sorter.SortToggle(sortcode::kCustomAddon);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(told, 3);
}

TEST_F(Sort, TextsSortAsText) {
  list.DeleteAllItems();
  for (const char* size : {"9.0", "10.5", "100.0"}) {
    int r = list.InsertItem(list.rowCount(), "Yes");
    list.SetItemText(r, col::kFilename, size);
    list.SetItemText(r, col::kSizeKB, size);
  }
  sorter.SortAscending(col::kSizeKB);
  // Sizes are compared character by character: "10.5" precedes "100.0" because "." sorts before
  // "0", and "9.0" comes last because "9" sorts after "1".
  EXPECT_EQ(Names(), (std::vector<std::string>{"10.5", "100.0", "9.0"}));
}

TEST_F(Sort, RandomListsKeepEveryRowWholeWithItsSelection) {
  // The fixed seed makes each run build the same lists, so a failure can be repeated.
  std::mt19937 rng(20261216);
  for (int round = 0; round < 20; ++round) {
    int n = 2 + static_cast<int>(rng() % 60);
    list.DeleteAllItems();
    list.clearSelection();
    std::map<std::string, std::vector<std::string>> rows;  // unique id (column 16) -> texts
    std::map<std::string, bool> selected;
    for (int r = 0; r < n; ++r) {
      list.InsertItem(r, rng() % 2 ? "Yes" : "No");
      // Five possible values per column give many equal keys, where rows are most easily mixed up.
      // The title column is then overwritten with a unique id, by which each row is found again
      // after the sort.
      for (int c = 1; c < col::kColumnCount; ++c)
        list.SetItemText(r, c, "v" + std::to_string(rng() % 5) + "_" + std::to_string(c));
      list.SetItemText(r, col::kFileTitle, "id" + std::to_string(r));
    }
    for (int r = 0; r < n; ++r)
      if (rng() % 3 == 0) list.selectionModel()->select(list.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (int r = 0; r < n; ++r) {
      std::vector<std::string> texts;
      for (int c = 0; c < col::kColumnCount; ++c) texts.push_back(list.GetItemText(r, c));
      rows[list.GetItemText(r, col::kFileTitle)] = texts;
      selected[list.GetItemText(r, col::kFileTitle)] = list.IsRowSelected(r);
    }
    // Codes 0 to 3 are compared below with the column of the same number, so the id column is
    // never the one sorted by.
    int code = static_cast<int>(rng() % 4);
    bool descending = rng() % 2;
    descending ? sorter.SortDescending(code) : sorter.SortAscending(code);
    for (int r = 0; r < n; ++r) {
      std::string id = list.GetItemText(r, col::kFileTitle);
      ASSERT_TRUE(rows.count(id));
      for (int c = 0; c < col::kColumnCount; ++c) EXPECT_EQ(list.GetItemText(r, c), rows[id][c]);
      EXPECT_EQ(list.IsRowSelected(r), selected[id]);
      if (r > 0) {
        std::string prev = list.GetItemText(r - 1, code), cur = list.GetItemText(r, code);
        // Only neighbours are compared. Rows with equal keys may come in any order, so a stable
        // sort is not demanded.
        EXPECT_TRUE(descending ? prev >= cur : prev <= cur) << prev << " / " << cur;
      }
    }
  }
}

TEST_F(Sort, ManyEqualKeysAndSortedRunsSortWithoutDeepNesting) {
  // With 5000 equal keys a partition can split off almost nothing at a time, which would drive a
  // simple recursive sort thousands of calls deep.
  Fill(std::vector<std::string>(5000, "/same"));
  EXPECT_EQ(sorter.SortList(col::kFilename), 1);
  EXPECT_EQ(list.rowCount(), 5000);
  std::vector<std::string> organ;
  // The keys rise from 100000 to 101500 in the middle and fall back to 100001, so each half is a
  // sorted run. All have six digits, which makes text order and number order agree.
  for (int i = 0; i < 3000; ++i) organ.push_back("/k" + std::to_string(100000 + (i < 1500 ? i : 3000 - i)));
  Fill(organ);
  sorter.SortAscending(col::kFilename);
  std::vector<std::string> names = Names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST_F(Sort, EmailGroupRoundTripRestoresEveryNameByteForByte) {
  const std::vector<std::string> names = {
      "/mail/first.pdf",                  // before any e-mail row
      "/mail/Email 2026-01-02 Invoice from Someone Long Enough.eml",
      "/mail/attachment {{{{{{ a.pdf",
      "-------Separator-------",
      "/mail/Email short.eml",            // shorter than the group key
      "C:\\mail\\att\\b.docx",
      "no separator here",
      "/mail/Email 2025-12-31 Older message.eml",
      "/mail/c.pdf",
  };
  for (bool ascending : {true, false}) {
    Fill(names);
    // The names in the list are rewritten so that rows of one e-mail stay together in a plain text
    // sort. The returned texts are needed to undo this and must be kept until the restore.
    EmailGroupTexts texts = EncodeEmailGroups(list, 0, list.rowCount(), ascending);
    EXPECT_NE(Names(), names);
    // The direction has to agree with the one given to the encoding, which is told it in advance.
    sorter.SetNextSortDescending(!ascending);
    sorter.SortList(sortcode::kEmailList);
    RestoreEmailGroups(list, 0, list.rowCount(), texts);
    std::vector<std::string> after = Names(), expected = names;
    // The sort may move rows, so both sides are put in order first: the check is that each name is
    // back unchanged, not where it stands.
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
  }
  // Without sorting the round trip gives the same list in the same order.
  Fill(names);
  EmailGroupTexts texts = EncodeEmailGroups(list, 0, list.rowCount(), true);
  RestoreEmailGroups(list, 0, list.rowCount(), texts);
  EXPECT_EQ(Names(), names);
}

}  // namespace
}  // namespace tkr
