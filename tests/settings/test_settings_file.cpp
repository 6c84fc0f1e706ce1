// The shared settings text reader and writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/mode_flags.h"
#include "platform/secrets/secrets.h"
#include "settings/settings_file.h"
#include "tests/support/isolated_env.h"

namespace tkr::settings {
namespace {

using test::IsolatedTest;
using test::ReadFile;
using test::WriteFile;

// Every CR just before an LF belongs to the line end, and the limit counts only the text of a
// line: 300 characters at limit 254 give pieces of 254 and 46. A text of exactly the limit is cut
// before its line end is taken, so at limit 5 "yyyyy", CR LF, "Z" yields an extra empty line, but
// none when the input stops there.
TEST(SettingsLines, LineEndsAndLongLinesAreTakenAsTheReaderWould) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t limit;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF", "A\nB;1\n", 254, {"A", "B;1"}},
      {"CR LF", "A\r\nB;1\r\n", 254, {"A", "B;1"}},
      {"CR CR LF", "A\r\r\nB;1\r\r\n", 254, {"A", "B;1"}},
      {"no final line end", "A\r\nB", 254, {"A", "B"}},
      {"empty lines kept", "\r\n\r\nA\r\n", 254, {"", "", "A"}},
      {"300 characters", std::string(300, 'x') + "\r\n", 254, {std::string(254, 'x'), std::string(46, 'x')}},
      {"exactly the limit", std::string(5, 'y') + "\r\nZ\r\n", 5, {"yyyyy", "", "Z"}},
      {"exactly the limit at the end", std::string(5, 'y'), 5, {"yyyyy"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.bytes, c.limit), c.lines) << c.what;
}

// A trailing semicolon with nothing behind it counts as no value, just like a bare key. Values are
// counted from zero after the key, so index 2 of STARTUPRECT;10;20;-30;40 is -30.
TEST(SettingsLines, KeysValuesAndNumbers) {
  auto bare = ParseLine("NOXPPHOTO");
  EXPECT_EQ(bare.key, "NOXPPHOTO");
  EXPECT_FALSE(bare.HasValue());
  auto empty = ParseLine("PAUSE1AFTER;");
  EXPECT_EQ(empty.key, "PAUSE1AFTER");
  EXPECT_FALSE(empty.HasValue());
  auto rect = ParseLine("STARTUPRECT;10;20;-30;40");
  ASSERT_EQ(rect.values.size(), 4u);
  EXPECT_EQ(rect.IntValue(2), -30);
  auto row = ParseLine("PFS_PRINTER;7;Office Laser");
  EXPECT_EQ(row.IntValue(0), 7);
  EXPECT_EQ(row.Value(1), "Office Laser");
  EXPECT_EQ(ParseLine(";x").key, "");

  // Leading blanks are skipped, reading stops at the first character that is no digit, text
  // without digits gives 0, and numbers too large for an int stop at its ends.
  struct {
    const char* text;
    int value;
  } numbers[] = {{"12", 12}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0},
                 {"99999999999999999999", 2147483647}, {"-99999999999999999999", -2147483647 - 1}};
  for (const auto& n : numbers) EXPECT_EQ(ToInt(n.text), n.value) << n.text;
}

// The literals are split because a hex escape takes in every hex digit after it: unsplit, the
// letter b would become part of the escape.
TEST(SettingsLines, ListSeparatorOldAndNew) {
  EXPECT_EQ(AcceptLoneListSeparators("a\xA6" "b\xA6"), "a\xC2\xA6" "b\xC2\xA6");
  EXPECT_EQ(AcceptLoneListSeparators("a\xC2\xA6" "b"), "a\xC2\xA6" "b");
  EXPECT_EQ(AcceptLoneListSeparators("\xC3\xA6\xE2\x80\xA6"), "\xC3\xA6\xE2\x80\xA6");  // other letters ending in A6
  // The separator after the last element adds no empty element, and the | inside the first one
  // does not split it.
  EXPECT_EQ(SplitListElements(AcceptLoneListSeparators("*.pdf|!x*\xA6" "*.doc\xA6")),
            (std::vector<std::string>{"*.pdf|!x*", "*.doc"}));
  EXPECT_TRUE(SplitListElements("").empty());
}

TEST(SettingsWriterText, LinesEndInCrLfAndValuesCannotStartLines) {
  SettingsWriter w;
  w.Flag("ON", true);
  w.Flag("OFF", false);
  // CR and LF each become a blank, so the text after them stays part of this value.
  w.Value("TEXT", "a\r\nUSEOPENPASSWORD;x");
  w.Int("N", -5);
  w.RowValue("QJS_JOBTITLE", 3, "Daily");
  EXPECT_EQ(w.Bytes(), "ON\r\nTEXT;a  USEOPENPASSWORD;x\r\nN;-5\r\nQJS_JOBTITLE;3;Daily\r\n");
}

class SettingsSave : public IsolatedTest {
 protected:
  // The flag is global to the process; left set, it would stop the saves of later tests.
  void TearDown() override { g_NoConfigs = 0; }
};

TEST_F(SettingsSave, SecretsAreStoredProtectedAndReadBack) {
  SettingsWriter w;
  w.Secret("USEOPENPASSWORD", "s3cret|other");
  ASSERT_FALSE(w.Failed()) << w.Error();
  std::string path = env().Settings() + "x.ini";
  ASSERT_TRUE(SaveSettingsFile(path, w, "Can't save").Ok());
  std::string bytes = ReadFile(path);
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
  // Only the first line is parsed, so the protected text must fit within kLineLimitSmall to be
  // read back whole.
  auto line = ParseLine(SplitLines(bytes, kLineLimitSmall).at(0));
  EXPECT_TRUE(secrets::IsProtected(line.Value()));
  EXPECT_EQ(secrets::UnprotectSecret(line.Value()).value, "s3cret|other");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsSave, WritesOffKeepsEveryFileAsItWas) {
  std::string path = env().Settings() + "general_setup.ini";
  // The old content would show a file emptied before the check for writes being off.
  WriteFile(path, "OLD\r\n");
  g_NoConfigs = 1;  // what the process entry sets for a "noconfigs" file
  EXPECT_TRUE(SettingsWritesOff());
  SettingsWriter w;
  w.Flag("NEW", true);
  EXPECT_EQ(SaveSettingsFile(path, w, "Can't save").outcome, SaveResult::WritesOff);
  EXPECT_EQ(ReadFile(path), "OLD\r\n");
}

}  // namespace
}  // namespace tkr::settings
