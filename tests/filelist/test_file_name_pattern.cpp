// The name patterns of the folder scans: braces, alternatives, exclusions,
// wildcards and date tokens, read with a fixed clock in a zone that has
// daylight-saving changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "filelist/file_name_pattern.h"

namespace tkr {
namespace {

class BerlinClock : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    oldTz_ = old ? old : "";
    hadTz_ = old != nullptr;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // A local Berlin wall-clock time.
  static std::time_t At(int y, int mo, int d, int h, int mi) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_isdst = -1;
    return std::mktime(&t);
  }
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(BerlinClock, PatternTable) {
  const std::time_t noon = At(2024, 6, 15, 12, 0);
  const PatternClock clock = [noon] { return noon; };
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      // braces: one match, case folded; several matches answer false
      {"invoice.pdf", "{^inv.*\\.pdf$}", true},
      {"INVOICE.PDF", "{^inv.*\\.pdf$}", true},
      {"banana", "{a}", false},
      {"report.pdf", "{(}", false},  // does not compile
      // alternatives
      {"x_abc.pdf", "abc|def", true},
      {"x_def.pdf", "abc|def", true},
      {"x_ghi.pdf", "abc|def", false},
      {"x_ghi.pdf", "abc||def", false},  // an empty alternative is skipped
      {"x_abc_tmp", "abc|!tmp", true},
      {"x_ghi.pdf", "abc|!tmp", true},
      {"x_tmp.pdf", "abc|!tmp", false},
      {"a.pdf", ".pdf|.ps", true},
      {"d.ps", ".pdf|.ps", true},
      {"e.txt", ".pdf|.ps", false},
      {"f.pdf.txt", ".pdf|.ps", false},
      {"invoice.ps.bat", ".pdf|.ps", false},
      {"x_def.pdf.txt", ".pdf|def", true},
      // whole-pattern exclusion: the rest, "|" included
      {"a.pdf", "!tmp", true},
      {"a_tmp.pdf", "!tmp", false},
      {"a_tmp.pdf", "!tmp|x", true},   // the name lacks "tmp|x" as a whole
      {"a_tmp|y.pdf", "!tmp|x", true},
      {"b_x.pdf", "!b|!x", false},  // the last alternative decides
      // never a name with the marker
      {"a-DNPOM-.pdf", "!tmp", false},
      {"invoice-DNPOM-.pdf", "{^inv}", false},
      // wildcards on the file's own name, case folded
      {"a.pdf", "*.pdf", true},
      {"B.PDF", "*.pdf", true},
      {"c $(x).pdf", "*.pdf", true},
      {"a.pdf.txt", "*.pdf", false},
      {"/in/x.pdf/e.txt", "*.pdf", false},
      {"inv1.ps", "inv?.ps", true},
      {"inv12.ps", "inv?.ps", false},
      {"a.ps", "*.pdf|*.ps", true},
      // plain patterns are the callers' own test
      {"a.pdf", ".pdf", false},
      {"a.pdf", "", false},
      // date tokens
      {"scan_20240615.pdf", "[YYYYMMDD]=0", true},
      {"scan_20240614.pdf", "[YYYYMMDD]=0", false},
      {"scan_20240614.pdf", "[YYYYMMDD]=1", true},
      {"scan_20240615.pdf", "[YYYYMMDD]<=1", true},
      {"scan_20240614.pdf", "[YYYYMMDD]<=1", false},
      {"scan_20240615.pdf", "[YYYYMMDD]<1", false},
      {"scan_20240614.pdf", "[YYYYMMDD]<3", true},
      {"scan_20240613.pdf", "[YYYYMMDD]<3", false},
      {"scan_20240613.pdf", "[YYYYMMDD]<=3", true},
      {"scan_20240615.pdf", "[YYYYMMDD]", false},  // no operator
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchFileNamePattern(c.name, c.pattern, clock), c.match) << c.name << " / " << c.pattern;
}

TEST_F(BerlinClock, DateTokensCountCalendarDaysOverDaylightSavingChanges) {
  // The night after the spring change: one day back is 31 March, not 30.
  const std::time_t spring = At(2024, 4, 1, 0, 30);
  EXPECT_TRUE(MatchFileNamePattern("s_20240331.pdf", "[YYYYMMDD]=1", [&] { return spring; }));
  EXPECT_FALSE(MatchFileNamePattern("s_20240330.pdf", "[YYYYMMDD]=1", [&] { return spring; }));
  // The evening of the autumn change: one day back is 26 October, not 27.
  const std::time_t autumn = At(2024, 10, 27, 23, 30);
  EXPECT_TRUE(MatchFileNamePattern("s_20241026.pdf", "[YYYYMMDD]=1", [&] { return autumn; }));
  EXPECT_FALSE(MatchFileNamePattern("s_20241027.pdf", "[YYYYMMDD]=1", [&] { return autumn; }));
  EXPECT_TRUE(MatchFileNamePattern("s_20241027.pdf", "[YYYYMMDD]=0", [&] { return autumn; }));
}

TEST(RegexPattern, RunawayExpressionAnswersFalseQuickly) {
  for (const std::string& name : {std::string(5000, 'a') + "!", std::string(5000, 'a') + "!.pdf"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(MatchFileNamePattern(name, "{(a+)+$}"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
  }
}

TEST(RegexPattern, SubjectIsTheLowerCasedBareName) {
  EXPECT_EQ(PatternSubject("/In/Box.PDF/Scan B.PDF"), "scan b.pdf");
  EXPECT_EQ(PatternSubject("C:\\In\\A.Pdf"), "a.pdf");
  EXPECT_EQ(PatternSubject("plain"), "plain");
}

}  // namespace
}  // namespace tkr
