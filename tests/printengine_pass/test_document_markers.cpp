// The copies markers of a document's name and its ".tkr" command file: the
// marker numbers, the copies option rewritten in the row's parameters, the
// command file's tokens, and that only a document's own options reach the
// interpreter.
#include <gtest/gtest.h>

#include <filesystem>

#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "printengine/pass/document_markers.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

using Tokens = std::vector<std::string>;

// Records what the markers ask of the application and interprets nothing. runs gets one entry per
// call, so a run with no tokens can be told apart from no run at all.
class RecordingMarkerHost final : public DocumentMarkerHost {
 public:
  std::vector<int> copies;
  Tokens traces;
  std::vector<Tokens> runs;
  // Canned answers for the parameters an interpreter would have produced; they do not depend on
  // the tokens passed to RunDocumentOptions.
  std::string addon, processing;
  int SetCopies(int n) override {
    copies.push_back(n);
    return 0;
  }
  void Trace(const std::string& line) override { traces.push_back(line); }
  void RunDocumentOptions(const Tokens& tokens) override { runs.push_back(tokens); }
  std::string CommandLineAddonParams() override { return addon; }
  std::string CommandLineProcessingParams() override { return processing; }
};

class MarkerTest : public IsolatedTest {
 protected:
  // The columns must exist before Row fills in the name and parameter cells.
  MarkerTest() : markers_(list_, host_) { list_.setColumnCount(col::kColumnCount); }
  int Row(const std::string& name, const std::string& addon = "", const std::string& processing = "") {
    int row = list_.InsertItem(list_.GetItemCount(), "Yes");
    list_.SetItemText(row, col::kFilename, name);
    list_.SetItemText(row, col::kAddonParameters, addon);
    list_.SetItemText(row, col::kProcessingParameters, processing);
    return row;
  }
  ColorListCtrl list_;
  RecordingMarkerHost host_;
  DocumentMarkers markers_;
};

// Covers the text functions alone, without a list or host. A copies number of 0 means either a
// missing marker or a marker with 0.
TEST(MarkerText, NumbersOptionsAndTokens) {
  EXPECT_EQ(CopiesMarkerNumber("a[TKRCOPIES3].pdf", "[TKRCOPIES"), 3);
  EXPECT_EQ(CopiesMarkerNumber("a[TKRCOPIES1234567.pdf", "[TKRCOPIES"), 123456);  // six characters
  EXPECT_EQ(CopiesMarkerNumber("a[TKRCOPIES0.pdf", "[TKRCOPIES"), 0);
  EXPECT_EQ(CopiesMarkerNumber("a[tkrcopies3.pdf", "[TKRCOPIES"), 0);  // case matters
  EXPECT_EQ(CopiesMarkerNumber("a[TKRCOPIESR2.pdf", "[TKRCOPIESR"), 2);

  // Options are separated by "|". Each one starting with "-c" gets the new number, old digits
  // included: "-c12" with 4 becomes "-c4". Nothing is added where the option is missing.
  EXPECT_EQ(ReplaceCopiesOption("-c1|-x5|-y", 3), "-c3|-x5|-y");
  EXPECT_EQ(ReplaceCopiesOption("-x5|-c12", 4), "-x5|-c4");
  EXPECT_EQ(ReplaceCopiesOption("-c1|-c1", 2), "-c2|-c2");
  EXPECT_EQ(ReplaceCopiesOption("-x5", 2), "-x5");

  // A blank ends a token and stays part of it, while quotes hold their blanks together and are
  // kept. Text ending in a blank therefore yields a last, empty token.
  EXPECT_EQ(CommandFileTokens("-P \"HP 4000 PS\""), (Tokens{"-P ", "\"HP 4000 PS\""}));
  EXPECT_EQ(CommandFileTokens("-C2 -Oone "), (Tokens{"-C2 ", "-Oone ", ""}));
  const std::string longPrinter = "-P" + std::string(4000, 'x');
  EXPECT_EQ(CommandFileTokens(longPrinter), (Tokens{longPrinter}));  // kept whole
  int dropped = 0;
  std::string many;
  for (int i = 0; i < 300; ++i) many += "-C1 ";
  // At most 254 tokens are kept and the rest are counted: 301 - 254 = 47.
  EXPECT_EQ(CommandFileTokens(many, &dropped).size(), 254u);
  EXPECT_EQ(dropped, 47);  // 300 tokens and the empty one after the last blank
  // A single token is cut to 4095 characters, well above the 4002 of the printer option kept whole
  // before.
  EXPECT_EQ(CommandFileTokens(std::string(5000, 'a'))[0].size(), 4095u);

  // The character after the dash decides, and its case matters: "-Pq " is accepted while "-p" is
  // not, and "-Ry" is while "-r" is not.
  for (const char* yes : {"-Pq ", "-C2", "-t\"Tray 2\"", "-X2", "-Z9", "-O2", "-M/done", "-0/err", "-$5", "-J1",
                          "-Ax", "-Ry", "-bA;B", "-kz", "-yp", "-z1", "-@1"})
    EXPECT_TRUE(IsDocumentOption(yes)) << yes;
  for (const char* no : {"-p", "-q", "-Q", "-l", "-E me@x", "-e/x.csv", "-r", "-D", "-U2", "-u1", "-T3", "P", "", "-"})
    EXPECT_FALSE(IsDocumentOption(no)) << no;
}

TEST_F(MarkerTest, CopiesMarkerRewritesTheRowsCopiesOrSetsThePrinters) {
  // The first choice is an existing "-c" option in the row, so the printer's own copies stay
  // alone.
  int row = Row("/d/a[TKRCOPIES3.pdf", "-c1|-x2");
  EXPECT_EQ(markers_.ApplyCopiesMarker(list_.GetItemText(row, col::kFilename), row), 1);
  EXPECT_EQ(list_.GetItemText(row, col::kAddonParameters), "-c3|-x2");
  EXPECT_TRUE(host_.copies.empty());

  // With both parameter cells empty there is nothing to rewrite, and the number goes to the
  // printer instead.
  row = Row("/d/a[TKRCOPIES3.pdf");
  EXPECT_EQ(markers_.ApplyCopiesMarker(list_.GetItemText(row, col::kFilename), row), 1);
  EXPECT_EQ(host_.copies, (std::vector<int>{3}));

  host_.copies.clear();
  // Parameters without a "-c" option block both ways: the row is not extended and the printer is
  // not set, yet the result is still 1 because the marker was found.
  row = Row("/d/a[TKRCOPIES3.pdf", "-x2");
  EXPECT_EQ(markers_.ApplyCopiesMarker(list_.GetItemText(row, col::kFilename), row), 1);
  EXPECT_EQ(list_.GetItemText(row, col::kAddonParameters), "-x2");
  EXPECT_TRUE(host_.copies.empty());

  row = Row("/d/a[TKRCOPIES3.pdf", "", "-c1|-f");
  markers_.ApplyCopiesMarker(list_.GetItemText(row, col::kFilename), row);
  EXPECT_EQ(list_.GetItemText(row, col::kProcessingParameters), "-c3|-f");

  // The repeat marker wins and changes no copies.
  row = Row("/d/a[TKRCOPIESR2.pdf", "-c1");
  int count = 0;
  EXPECT_EQ(markers_.ParseRepeatCopiesMarker(list_.GetItemText(row, col::kFilename), count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(markers_.ApplyCopiesMarker(list_.GetItemText(row, col::kFilename), row), 1);
  EXPECT_EQ(list_.GetItemText(row, col::kAddonParameters), "-c1");
  // Without the marker the count is set to 1 rather than left at the 2 from before, so a caller
  // can use it directly as the number of rounds.
  EXPECT_EQ(markers_.ParseRepeatCopiesMarker("/d/plain.pdf", count), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(MarkerTest, ACommandFileRunsOnlyTheDocumentsOwnOptions) {
  const std::string doc = env().Path("a b.pdf");
  WriteFile(doc, "%PDF-1.4\n");
  int row = Row(doc);
  EXPECT_EQ(markers_.ApplyDocumentCommandFile(doc, row), 0);  // no command file: the normal case
  EXPECT_TRUE(host_.runs.empty());

  // The command file is the document's full name plus ".tkr". Accepted options keep their order;
  // the rest are traced and never handed to the host.
  WriteFile(doc + ".tkr", "-p -l -E me@example.com -q -PB -C2 \"$(touch x)\" -Oone");
  EXPECT_EQ(markers_.ApplyDocumentCommandFile(doc, row), 1);
  ASSERT_EQ(host_.runs.size(), 1u);
  EXPECT_EQ(host_.runs[0], (Tokens{"-PB ", "-C2 ", "-Oone"}));
  int leftOut = 0;
  for (const std::string& t : host_.traces) leftOut += t.find("left out") != std::string::npos;
  EXPECT_EQ(leftOut, 6);  // -p, -l, -E, its address, -q, the "$(...)"
  EXPECT_TRUE(std::filesystem::exists(doc + ".tkr"));  // used again next time

  // Junk runs nothing and leaves the file alone.
  host_.runs.clear();
  // The explicit length 10 keeps the zero bytes; a plain C string would end after the first three.
  WriteFile(doc + ".tkr", std::string("\x01\x02\xff\0\"\x7f  -", 10) + std::string(5000, '\xfe'));
  EXPECT_EQ(markers_.ApplyDocumentCommandFile(doc, row), 1);
  // The host is still called once, with an empty list.
  ASSERT_EQ(host_.runs.size(), 1u);
  EXPECT_TRUE(host_.runs[0].empty());

  // "-A" consumes the file and its values reach the row.
  host_.runs.clear();
  // The fake host parses nothing, so these values stand for what "-A" and "-R" would leave behind.
  // The check is that they are copied from the host into the row.
  host_.addon = "-c4|-x";
  host_.processing = "-r1";
  WriteFile(doc + ".tkr", "-A-c4|-x -R-r1");
  EXPECT_EQ(markers_.ApplyDocumentCommandFile(doc, row), 1);
  EXPECT_FALSE(std::filesystem::exists(doc + ".tkr"));
  EXPECT_EQ(list_.GetItemText(row, col::kAddonParameters), "-c4|-x");
  EXPECT_EQ(list_.GetItemText(row, col::kProcessingParameters), "-r1");
}

}  // namespace
}  // namespace tkr::test
