// The packed option texts of a monitored folder, the disable times, the
// ".pro" import, and the option dialogs' own rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/message_box.h"
#include "monitor/setup/option_records.h"
#include "monitor/setup_dialogs/option_dialogs.h"
#include "tests/support/isolated_env.h"

#include <QCheckBox>
#include <QLineEdit>

namespace tkr::monitor {
namespace {

// Each record goes through the same round trip: packed and compared with a literal text, read into
// a second record, then packed again. Comparing the two texts covers the fields without needing an
// equality operator on the records.
TEST(PackedOptions, EveryFormatRoundTripsAndKeepsLoneSpaces) {
  TriggerOptionsRecord t{1, "print", 0, 1, "", 1, 1};
  EXPECT_EQ(PackTrigger(t), "1|print |0|1| |1|1");
  TriggerOptionsRecord t2{};
  ASSERT_TRUE(ReadTrigger(PackTrigger(t), t2));
  EXPECT_EQ(PackTrigger(t2), PackTrigger(t));
  TriggerOptionsRecord t3{};
  // The space that packing puts after a text is taken off again on reading, so "print " comes back
  // as "print" and a lone " " as an empty text.
  ASSERT_TRUE(ReadTrigger("1|print |0|0| |0|0", t3));
  EXPECT_EQ(t3.sourceOn, 1);
  EXPECT_EQ(t3.sourceFile, "print");
  EXPECT_EQ(t3.destFile, "");

  // Four entries of four values each make sixteen values. Here the numbers get a trailing space
  // too, the last one included. Blanks inside a path and "$(y)" go in unquoted, because only "|"
  // separates values.
  RunScriptRecord s;
  s.entries[0] = {"/opt/before.sh", 1, "", 0};
  s.entries[3] = {"/opt/after file.sh", 0, "-x $(y)", 1};
  const std::string packed = PackScripts(s);
  EXPECT_EQ(packed, "/opt/before.sh |1 | |0 | |0 | |0 | |0 | |0 |/opt/after file.sh |0 |-x $(y) |1 ");
  RunScriptRecord s2;
  ASSERT_TRUE(ReadScripts(packed, s2));
  EXPECT_EQ(PackScripts(s2), packed);

  ArchiveRecord a{1, 0, "", 1, 0};
  EXPECT_EQ(PackArchive(a), "1|0| |1|0");
  // The target starts with the opposite of every value in the source, so a field that ReadArchive
  // skipped would show up in the second packed text.
  ArchiveRecord a2{0, 1, "x", 0, 1};
  ASSERT_TRUE(ReadArchive(PackArchive(a), a2));
  EXPECT_EQ(PackArchive(a2), PackArchive(a));

  ColorBwRecord c{1, "bw", "", "/p/bw.prs", "", 1};
  EXPECT_EQ(PackColorBw(c), "1|bw | |/p/bw.prs | |1");
  ColorBwRecord c2;
  ASSERT_TRUE(ReadColorBw(PackColorBw(c), c2));
  EXPECT_EQ(PackColorBw(c2), PackColorBw(c));

  SeparatorParamsRecord p{1, "/p/sep.pdf", "", "/p/t.tpl", 0};
  EXPECT_EQ(PackSeparator(p), "1 |/p/sep.pdf | |/p/t.tpl |0 ");
  SeparatorParamsRecord p2;
  ASSERT_TRUE(ReadSeparator(PackSeparator(p), p2));
  EXPECT_EQ(PackSeparator(p2), PackSeparator(p));

  // Balancing always has 31 values, also with only printer 1 set.
  BalancingRecord b;
  b.printers[0] = {"rawq", "/p/q.prs", 3};
  const std::string balanced = PackBalancing(b);
  int bars = 0;
  for (char ch : balanced) bars += ch == '|';
  // Thirty bars separate 31 values, which shows that unset printers still take up their places. In
  // the prefix below, printer 2 appears as " | |0 " after printer 1's three values.
  EXPECT_EQ(bars, 30);
  EXPECT_EQ(balanced.rfind("rawq |/p/q.prs |3 | | |0 |", 0), 0u);
  BalancingRecord b2;
  // The empty name in the text has to replace this one; a reader that passed over empty values
  // would leave "stale" behind.
  b2.printers[4].name = "stale";
  ASSERT_TRUE(ReadBalancing(balanced, b2));
  EXPECT_EQ(b2.printers[4].name, "");
  EXPECT_EQ(PackBalancing(b2), balanced);
}

// Values are stored from left to right as they are read, so a false result does not mean an
// untouched record: everything before the gap has already been replaced.
TEST(PackedOptions, AShortTextKeepsTheValuesFromItsFirstMissingNumber) {
  RunScriptRecord s;
  s.entries[3].passPath = 1;
  s.entries[3].params = "old";
  std::vector<std::string> trace;
  // Fifteen values: the sixteenth (a number) is missing.
  const std::string fifteen = "a |1 |b |0 |c |0 |d |0 |e |0 |f |0 |g |0 |h ";
  EXPECT_FALSE(ReadScripts(fifteen, s, [&](const std::string& line) { trace.push_back(line); }));
  // Twelve of the fifteen values fill entries 0 to 2. The last entry then gets "g", 0 and "h", and
  // its passPath, the sixteenth value, keeps the 1 set above.
  EXPECT_EQ(s.entries[3].file, "g");
  EXPECT_EQ(s.entries[3].params, "h");
  EXPECT_EQ(s.entries[3].passPath, 1);
  EXPECT_EQ(trace, std::vector<std::string>{"Catched ParseDosExeParameters error: '" + fifteen + "'\r\n"});
  // A missing text is empty; an empty text changes nothing.
  TriggerOptionsRecord t{0, "keep", 0, 0, "keep", 0, 0};
  EXPECT_TRUE(ReadTrigger("", t));
  EXPECT_EQ(t.sourceFile, "keep");
  // The lone "1" is the first value. The second is a missing text and becomes empty, the third is
  // a missing number and stops the reading, so destFile further on keeps its text.
  EXPECT_FALSE(ReadTrigger("1", t));
  EXPECT_EQ(t.sourceFile, "");
  EXPECT_EQ(t.destFile, "keep");
}

TEST(PackedOptions, ValuesTheTextsCannotKeepAreNamed) {
  EXPECT_EQ(PackedValueProblem("Parameters", "-a | -b"),
            "\"Parameters\" cannot hold \"|\": the option text uses it to separate its values.");
  EXPECT_NE(PackedValueProblem("Parameters", "a\nb").find("line break"), std::string::npos);
  // Profile values have a different separator from the packed texts: ";" is what they cannot hold.
  // An empty result means there is no problem, as for the quotes, "$(x)" and "-" in the next
  // check.
  EXPECT_NE(ProfileValueProblem("Directory", "a;b").find("\";\""), std::string::npos);
  EXPECT_EQ(ProfileValueProblem("Directory", "/srv/\"q\" $(x) -lead"), "");
}

TEST(DisableTimes, AreNormalisedAndAToTimeNeedsItsFromTime) {
  // Missing minutes and seconds become zero and single digits are padded; an empty hour counts as
  // 0, so ":30" is half past midnight.
  const std::pair<const char*, const char*> cases[] = {
      {"9", "09:00:00"}, {"10:5", "10:05:00"}, {":30", "00:30:00"}, {"7:3", "07:03:00"}, {"10:05:00", "10:05:00"}};
  for (const auto& [typed, stored] : cases) EXPECT_EQ(NormaliseDisableTime(typed), stored) << typed;
  DisableRecord r;
  r.from = {"7:3", "", ""};
  r.to = {"8", "9", ""};
  // Pair 0 is complete; pair 1 has a to time without a from time. The message counts from 1, so
  // index 1 is "start time 2". Pair 0 is already normalised in the record even though the times
  // are refused.
  EXPECT_EQ(AcceptDisableTimes(r), "Please enter a start time 2 e.g. 15:15:00");
  EXPECT_EQ(r.from[0], "07:03:00");
  EXPECT_EQ(r.to[0], "08:00:00");
  r.from[1] = "8:30";
  EXPECT_EQ(AcceptDisableTimes(r), "");
}

class ProFiles : public test::IsolatedTest {};

// The first twelve lines are numbers, the next three are texts and the sixteenth is a number
// again; each gets its own option letter, and lines after that are ignored.
TEST_F(ProFiles, AreReadLineByLine) {
  const std::string full = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\ns text\nP text\nT text\n16\nignored\n";
  const std::string expected = "-c1|-l2|-S3|-E4|-D5|-X6|-K7|-H8|-M9|-Z10|-I11|-C12|-ss text|-PP text|-TT text|-p16";
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    std::string options;
  };
  // Blank lines take no place in the count, and missing lines give 0 or an empty text while the
  // import still succeeds. The junk case passes a length of 7 because its zero byte would
  // otherwise end the string; its first line reads as 0. After the overlong line the "6" is not
  // read, so every later value is 0 or empty.
  const Case cases[] = {
      {"plain", full, true, expected},
      {"blank lines between", "\n1\r\n\n2\n3\n\n\n4\n5\n6\n7\n8\n9\n10\n11\n12\ns text\nP text\nT text\n16", true,
       expected},
      {"under sixteen lines", "1\n2\n", true, "-c1|-l2|-S0|-E0|-D0|-X0|-K0|-H0|-M0|-Z0|-I0|-C0|-s|-P|-T|-p0"},
      {"binary junk", std::string("\x01\xff\x00zz\n7\n", 7), true,
       "-c0|-l7|-S0|-E0|-D0|-X0|-K0|-H0|-M0|-Z0|-I0|-C0|-s|-P|-T|-p0"},
      {"a 5000-character line ends the reading", "5\n" + std::string(5000, '9') + "\n6\n", true,
       "-c5|-l0|-S0|-E0|-D0|-X0|-K0|-H0|-M0|-Z0|-I0|-C0|-s|-P|-T|-p0"},
  };
  for (const Case& c : cases) {
    const std::string path = env().Path(std::string(c.name) + ".pro");
    test::WriteFile(path, c.bytes);
    ProImport pro = ImportProcessingProfile(path);
    EXPECT_EQ(pro.ok, c.ok) << c.name;
    EXPECT_EQ(pro.options, c.options) << c.name;
  }
  // A folder with the right ending fails like a missing file, unlike a short or garbled file,
  // which still gives options.
  std::filesystem::create_directories(env().Path("folder.pro"));
  EXPECT_FALSE(ImportProcessingProfile(env().Path("folder.pro")).ok);
  EXPECT_FALSE(ImportProcessingProfile(env().Path("missing.pro")).ok);
}

class OptionDialogs : public test::IsolatedTest {
 protected:
  void SetUp() override {
    // The responder stands in for the user: it notes each message and answers Ok. It captures this
    // fixture, so TearDown has to remove it before the fixture is gone.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override { ui::SetResponder({}); }
  std::vector<std::string> messages;
};

TEST_F(OptionDialogs, RefuseWhatTheirTextsCannotKeepAndStoreNothing) {
  TriggerOptionsRecord t;
  TriggerOptionsDialog triggers(t);
  triggers.Show();
  triggers.sourceFile->setText("print|now");
  triggers.OnSave();
  EXPECT_EQ(t.sourceFile, "print");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("\"Source trigger file\""), std::string::npos);

  RunScriptRecord s;
  RunScriptDialog scripts(s);
  scripts.Show();
  // Replacing the chooser lets OnBrowse run without a file dialog. Entry 2 is checked as well, to
  // show that browsing for row 3 fills that row alone.
  scripts.chooseFile = [](const std::string&) { return std::optional<std::string>("/opt/last.sh"); };
  scripts.OnBrowse(3);
  scripts.OnSave();
  EXPECT_EQ(s.entries[3].file, "/opt/last.sh");
  EXPECT_EQ(s.entries[2].file, "");
}

TEST_F(OptionDialogs, DisableAndArchiveRules) {
  DisableRecord d;
  DisableProfileDialog disable(d);
  disable.Show();
  disable.to[1]->setText("9");
  disable.OnSave();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Please enter a start time 2 e.g. 15:15:00");
  EXPECT_EQ(d.to[1], "");
  // The boxes still hold the "9" from the refused save, so adding the start time is enough for the
  // second save to store both.
  disable.from[1]->setText("7:3");
  disable.OnSave();
  EXPECT_EQ(d.from[1], "07:03:00");
  EXPECT_EQ(d.to[1], "09:00:00");

  ArchiveRecord a{0, 1, "", 0, 1};
  ArchiveOptionsDialog archive(a);
  archive.Show();
  messages.clear();
  // Leaving out the temporary copy is off and not deleting is on here, and saving that pair brings
  // up the loop message. The text is matched with the program's own spelling.
  archive.OnSave();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("infinate loop"), std::string::npos);
  archive.OnCancel();
  EXPECT_EQ(archive.result(), 2);
  EXPECT_EQ(a.dontCreateTemp, 0);
  EXPECT_EQ(a.dontDelete, 1);
}

}  // namespace
}  // namespace tkr::monitor
