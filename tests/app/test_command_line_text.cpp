// The command line's texts read apart from the window: "-A" and "-R" values
// and the option text a hand-over carries.
#include <gtest/gtest.h>

#include "app/commandline/command_line_text.h"

using namespace tkr::cmdline;

TEST(CommandLineText, AddonOptionSetsTheDefaultsItNamesAndTheColumnOnlyWithInt) {
  struct Case {
    std::string value;
    bool worker;
    std::vector<std::pair<std::string, std::string>> defaults;
    std::string column, parameters;
  };
  const std::vector<Case> cases = {
      {"pdf:INT fit ", false, {{"PDF", "INT fit "}}, "pdf:INT fit", "INT fit "},
      {"pdf:\"fit\" ", false, {{"PDF", "fit "}}, "", "fit "},
      {"excel;INT ", false, {{"EXCEL", "INT "}}, "excel;INT", "INT "},
      {"exce", false, {{"EXCEL", ""}}, "", ""},                        // four letters are compared
      {"tiff:\"a b\"", true, {{"TIFF", "\"a b\""}}, "", "\"a b\""},   // a worker keeps the quotes
      {"tiff:\"a b\"", false, {{"TIFF", "a b"}}, "", "a b"},
      {"sedINT", false, {{"SOLIDEDGE", "NT"}}, "sedINT", "NT"},       // the character after the word is dropped
      {"none ", true, {}, "", ""},
      {"INTonly", false, {}, "INTonly", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    AddonOption a = ParseAddonOption(c.value, c.worker);
    EXPECT_EQ(a.defaults, c.defaults);
    EXPECT_EQ(a.column, c.column);
    EXPECT_EQ(a.commandLineParameters, c.parameters);
  }
}

TEST(CommandLineText, ProcessingOptionNamesFormsOrPdf) {
  // The parameters begin right after the kind's word, its separator included.
  EXPECT_EQ(ParseProcessingOption("-Rforms:\"a b\" ", false).parameters, ":a b");
  EXPECT_EQ(ParseProcessingOption("-Rforms:x", false).kind, "FORMS");
  EXPECT_EQ(ParseProcessingOption("-Rpdf:'x' ", true).parameters, ":\"x\"");
  EXPECT_EQ(ParseProcessingOption("-Rpdf:'x' ", false).parameters, ":'x'");
  EXPECT_EQ(ParseProcessingOption("-Rother ", false).kind, "");
}

TEST(CommandLineText, HandoverOptionTextIsTheLastOptionFromTheFourthTokenOn) {
  EXPECT_EQ(HandoverOptionText({"p ", "-o1 ", "-f ", "a.pdf ", "-o3 ", "-fq ", "b.pdf "}), "-o3 ");
  EXPECT_EQ(HandoverOptionText({"p ", "-f ", "-o3 "}), "");
  EXPECT_EQ(HandoverOptionText({"p ", "-f ", "a.pdf "}), "");
}
