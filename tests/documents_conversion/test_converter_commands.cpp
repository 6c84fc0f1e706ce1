// The converter command lines: the argument text of each conversion exactly,
// and the argument vector, which holds the same tokens built one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/conversion/converter_commands.h"
#include "platform/process/command_line.h"
#include "tests/support/isolated_env.h"

namespace tkr::conversion {
namespace {

using Tokens = std::vector<std::string>;

// One expected conversion. The setup function fills a default ConversionOptions, and the two
// results are written out by hand, so neither is computed from the other.
struct Golden {
  const char* name;
  Conversion conversion;
  // A plain function pointer, so the lambdas in the table can't capture; each row works only on
  // the options it is handed.
  void (*setup)(ConversionOptions&);
  std::string arguments;
  // The program name comes first here but is absent from the arguments text. The test also derives
  // the expected executable path from this first token.
  Tokens argv;
};

// The space in the file name matters: the text form needs quotes to keep it in one piece, while
// the vector form carries the same name without quotes.
const std::string kSrc = "/docs/My Report.docx";
const std::string kOut = "/run/w/conv-1-a/My Report.docx.pdf";

TEST(ConverterCommands, GoldenTable) {
  const Golden table[] = {
      {"image, all 0", Conversion::Image, [](ConversionOptions&) {},
       "-i\"" + kSrc + "\"  -o\"" + kOut + "\" -w0 -h0 -a0",
       {"Pellucine", "-i" + kSrc, "-o" + kOut, "-w0", "-h0", "-a0"}},
      {"image, fit and stretch", Conversion::Image,
       [](ConversionOptions& o) {
         // With both flags set, the -f part is joined to the -a part without a space, so "-a1-f1"
         // is a single token. The row above sets neither and ends at "-a0".
         o.IMAGEWIDTH = 595, o.IMAGEHEIGHT = 842, o.IMAGEAUTOROTATE = 1, o.IMAGEFITTOPAGE = 1,
         o.IMAGESTRETCHTOPAGE = 1;
       },
       "-i\"" + kSrc + "\"  -o\"" + kOut + "\" -w595 -h842 -a1-f1",
       {"Pellucine", "-i" + kSrc, "-o" + kOut, "-w595", "-h842", "-a1-f1"}},
      {"tiff, stretch", Conversion::Tiff,
       [](ConversionOptions& o) { o.TIFFWIDTH = 612, o.TIFFHEIGHT = 792, o.TIFFSTRETCHTOPAGE = 1, o.IMAGEFITTOPAGE = 1; },
       "-i\"" + kSrc + "\"  -o\"" + kOut + "\" -w612 -h792 -a0-f0",
       {"Fennick", "-i" + kSrc, "-o" + kOut, "-w612", "-h792", "-a0-f0"}},
      {"text", Conversion::Text, [](ConversionOptions& o) { o.TXTWIDTH = 100, o.DOCWIDTH = 7; },
       "-i\"" + kSrc + "\"  -o\"" + kOut + "\" -w100 -h0",
       {"Brindlecast", "-i" + kSrc, "-o" + kOut, "-w100", "-h0"}},
      {"word", Conversion::Word, [](ConversionOptions& o) { o.DOCWIDTH = 595, o.DOCHEIGHT = 842; },
       "-i\"" + kSrc + "\"  -o\"" + kOut + "\" -w595 -h842",
       {"Brindlecast", "-i" + kSrc, "-o" + kOut, "-w595", "-h842"}},
      {"excel", Conversion::Excel, [](ConversionOptions&) {}, "\"" + kSrc + "\"  \"" + kOut + "\"",
       {"Tallowmere", kSrc, kOut}},
      {"mht", Conversion::Mht, [](ConversionOptions&) {}, "\"" + kSrc + "\"  \"" + kOut + "\"",
       {"Marlstave", kSrc, kOut}},
      {"drawing", Conversion::Drawing, [](ConversionOptions& o) { o.DWGWIDTH = 842, o.DWGHEIGHT = 595; },
       "\"" + kSrc + "\"  \"" + kOut + "\" 842 595", {"Cobbleward", kSrc, kOut, "842", "595"}},
  };
  for (const Golden& g : table) {
    SCOPED_TRACE(g.name);
    // Fresh options for each row, so no setting carries over from the row before.
    ConversionOptions o;
    g.setup(o);
    ConverterCommand c = BuildConverterCommand(g.conversion, o, kSrc, kOut, "/opt/tkr/");
    EXPECT_EQ(c.arguments, g.arguments);
    EXPECT_EQ(c.argv, g.argv);
    // The install folder is joined by plain concatenation, so it has to end in a slash:
    // "/opt/tkr/" and "Tallowmere" give "/opt/tkr/Tallowmere".
    EXPECT_EQ(c.executable, "/opt/tkr/" + g.argv.front());
    // The vector is what the text gives when split as Windows splits it.
    Tokens split = process::SplitCommandLine(c.arguments);
    // The text starts after the program name, so the name is put back before comparing. The excel
    // text splits into two names, with nothing for the double space between them, and becomes
    // three tokens.
    split.insert(split.begin(), g.argv.front());
    EXPECT_EQ(split, g.argv);
  }
}

// Zoom is given in percent and written as a factor, so 50 becomes 0.500000, while 0 and 100 add no
// option. One margin value fills all four sides, and a width without a height is dropped.
TEST(ConverterCommands, WebOptionsTable) {
  const std::string page = "/site/a b/index.html";
  const std::string out = "/w/index.html.pdf";
  const std::string names = "\"" + page + "\"  \"" + out + "\"";
  struct Case {
    const char* name;
    void (*setup)(ConversionOptions&);
    std::string arguments;
    // Only the tokens that vary by row; the loop adds the fixed ones around them.
    Tokens options;
  } table[] = {
      {"nothing set", [](ConversionOptions& o) { o.HTMLZOOM = 100; }, names, {}},
      {"zoom 0 is no zoom", [](ConversionOptions& o) { o.HTMLZOOM = 0; }, names, {}},
      {"A4", [](ConversionOptions& o) { o.HTMLWIDTH = 210, o.HTMLHEIGHT = 297; },
       " --page-width 210.000000 --page-height 297.000000 " + names,
       {"--page-width", "210.000000", "--page-height", "297.000000"}},
      {"margins", [](ConversionOptions& o) { o.HTMLMARGINS = 10; },
       " --margin-bottom 10.000000 --margin-top 10.000000 --margin-left 10.000000 --margin-right 10.000000 " + names,
       {"--margin-bottom", "10.000000", "--margin-top", "10.000000", "--margin-left", "10.000000", "--margin-right",
        "10.000000"}},
      {"zoom", [](ConversionOptions& o) { o.HTMLZOOM = 50; }, " --zoom 0.500000 " + names, {"--zoom", "0.500000"}},
      {"width without height", [](ConversionOptions& o) { o.HTMLWIDTH = 210; }, names, {}},
      {"all, zoom first and page last",
       [](ConversionOptions& o) { o.HTMLZOOM = 150, o.HTMLMARGINS = 5, o.HTMLWIDTH = 100, o.HTMLHEIGHT = 50; },
       " --zoom 1.500000 --margin-bottom 5.000000 --margin-top 5.000000 --margin-left 5.000000 --margin-right "
       "5.000000 --page-width 100.000000 --page-height 50.000000 " + names,
       {"--zoom", "1.500000", "--margin-bottom", "5.000000", "--margin-top", "5.000000", "--margin-left", "5.000000",
        "--margin-right", "5.000000", "--page-width", "100.000000", "--page-height", "50.000000"}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    ConversionOptions o;
    c.setup(o);
    std::vector<std::string> traced;
    // The install folder does not exist, so no wkhtmltopdf.sh can take the place of the real
    // program.
    ConverterCommand cmd = BuildConverterCommand(Conversion::Web, o, page, out, "/nonexistent-install/",
                                                 [&](const std::string& line) { traced.push_back(line); });
    EXPECT_EQ(cmd.arguments, c.arguments);
    // Fatal on failure, because the next line reads the first element.
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0], "htmltopdf params: " + c.arguments + "\r\n");
    EXPECT_EQ(cmd.executable, kWkhtmltopdf);
    // A local page may read its own folder and nothing else.
    Tokens want{"wkhtmltopdf", "--quiet"};
    // Unlike the other converters, the vector holds more than the text: --quiet and the file
    // access switches are in argv alone, which is why the text is not split and compared here. The
    // allowed folder is the page's path up to its last slash.
    want.insert(want.end(), c.options.begin(), c.options.end());
    want.insert(want.end(), {"--disable-local-file-access", "--allow", "/site/a b/", page, out});
    EXPECT_EQ(cmd.argv, want);
  }
}

// A page from the web has no local folder to open up, so --allow is missing while local access
// stays disabled. Default options add no tokens.
TEST(ConverterCommands, WebAddressGetsNoFileAccess) {
  ConversionOptions o;
  ConverterCommand c = BuildConverterCommand(Conversion::Web, o, "https://example.invalid/a.php?x=1", "/w/a.pdf", "/x/");
  EXPECT_EQ(c.argv, (Tokens{"wkhtmltopdf", "--quiet", "--disable-local-file-access",
                            "https://example.invalid/a.php?x=1", "/w/a.pdf"}));
}

class WebScript : public test::IsolatedTest {};

// The install folder's script replaces wkhtmltopdf and gets the two names
// alone; the trace still shows the options. It runs only with its execute bit.
TEST_F(WebScript, TakesThePlaceOfWkhtmltopdf) {
  const std::string folder = env().Path("install/");
  // Written without the execute bit, which the first half of the test depends on.
  test::WriteFile(folder + "wkhtmltopdf.sh", "#!/bin/sh\nexit 0\n");
  ConversionOptions o;
  o.HTMLZOOM = 50;
  std::vector<std::string> traced;
  ConverterCommand c = BuildConverterCommand(Conversion::Web, o, "/p/a.htm", "/w/a.htm.pdf", folder,
                                             [&](const std::string& line) { traced.push_back(line); });
  // The trace is sent even though this command can't be run. The text begins with a space when
  // there are options, hence two spaces after the colon.
  EXPECT_EQ(traced.at(0), "htmltopdf params:  --zoom 0.500000 \"/p/a.htm\"  \"/w/a.htm.pdf\"\r\n");
  EXPECT_EQ(c.arguments, "\"/p/a.htm\"  \"/w/a.htm.pdf\"");
  // A script that can't be run leaves the executable empty and gives a reason; there is no fall
  // back to wkhtmltopdf.
  EXPECT_TRUE(c.executable.empty());
  EXPECT_NE(c.problem.find("execute bit"), std::string::npos) << c.problem;

  ASSERT_EQ(::chmod((folder + "wkhtmltopdf.sh").c_str(), 0700), 0);
  // The zoom is still set in these options, yet no zoom token reaches the script. The trace
  // callback may be left out.
  c = BuildConverterCommand(Conversion::Web, o, "/p/a.htm", "/w/a.htm.pdf", folder);
  EXPECT_EQ(c.executable, folder + "wkhtmltopdf.sh");
  // The first token is the script's full path, not a bare program name as with the other
  // converters.
  EXPECT_EQ(c.argv, (Tokens{folder + "wkhtmltopdf.sh", "/p/a.htm", "/w/a.htm.pdf"}));
}

// Names that a shell or a splitter would take apart stay one token each.
TEST(ConverterCommands, HostileSourcesStayOneToken) {
  // In turn: a double quote, a shell substitution, a leading dash, a line break and a very long
  // name.
  const std::string sources[] = {"/d/a\"b.jpg", "/d/$(touch x).jpg", "-leading.jpg", "/d/line\nbreak.jpg",
                                 "/d/" + std::string(5000, 'n') + ".jpg"};
  for (const std::string& s : sources) {
    ConversionOptions o;
    ConverterCommand image = BuildConverterCommand(Conversion::Image, o, s, "/w/o.pdf", "/i/");
    EXPECT_EQ(image.argv.at(1), "-i" + s);
    // Program, source, output, width, height and rotation. A source that was split would raise the
    // count.
    EXPECT_EQ(image.argv.size(), 6u);
    ConverterCommand excel = BuildConverterCommand(Conversion::Excel, o, s, "/w/o.pdf", "/i/");
    EXPECT_EQ(excel.argv, (Tokens{"Tallowmere", s, "/w/o.pdf"}));
  }
  // wkhtmltopdf would read a leading "-" as an option: the page goes by its full path.
  ConverterCommand web = BuildConverterCommand(Conversion::Web, ConversionOptions{}, "-x.html", "/w/o.pdf", "/i/");
  // The page is the token before the output. Only its first character is checked, as the full path
  // of a relative name depends on the working folder.
  EXPECT_EQ(web.argv.at(web.argv.size() - 2).front(), '/');
}

}  // namespace
}  // namespace tkr::conversion
