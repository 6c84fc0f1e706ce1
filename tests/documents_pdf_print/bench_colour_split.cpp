// bench_colour_split: splits one PDF of mixed grey and colour pages by colour
// with the real colour split library and, side by side, does the same work
// with the command-line tools (pdftoppm renders every page at the library's
// resolution, two qpdf runs write the two page sets), then prints the times
// and their ratio. Both results are checked: the library must find exactly
// the colour pages the generator drew.
//
//   bench_colour_split [PAGES] [FOLDER]   (200 pages, a fresh folder in $TMPDIR)
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int Fail(const std::string& why) {
  std::fprintf(stderr, "bench_colour_split: %s\n", why.c_str());
  return 1;
}

bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int st = 0;
  if (::waitpid(pid, &st, 0) != pid) return false;
  // qpdf exits 3 for warnings only.
  return WIFEXITED(st) && (WEXITSTATUS(st) == 0 || (args[0] == "qpdf" && WEXITSTATUS(st) == 3));
}

// Every third page carries a red box; the others black text, grey boxes and
// a grey line, so the grey pages are not blank ones that render trivially.
bool IsColourPage(int page) { return page % 3 == 0; }

bool MakeDocument(const std::string& path, int pages) {
  const std::string program =
      "/Helvetica findfont 14 scalefont setfont "
      "1 1 " + std::to_string(pages) + " { /i exch def "
      "0 setgray 72 720 moveto (Page ) show i 4 string cvs show "
      "0 1 30 { /l exch def 72 690 l 18 mul sub moveto (Grey text that fills a line of the page.) show } for "
      "0.6 setgray 72 80 200 120 rectfill 0.3 setgray 320 80 200 120 rectfill "
      "0.1 setgray 2 setlinewidth 72 60 moveto 540 60 lineto stroke "
      "i 3 mod 0 eq { 1 0 0 setrgbcolor 400 600 120 80 rectfill } if "
      "showpage } for";
  return Run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", path, "-c", program});
}

int PagesOf(const std::string& path) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processFile(path.c_str());
  return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

std::string Folder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("./") : self.parent_path().string() + "/";
}

std::string PageList(const std::vector<int>& pages) {
  std::string list;
  for (int p : pages) list += (list.empty() ? "" : ",") + std::to_string(p);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 200;
  if (pages < 1) return Fail("PAGES must be 1 or more");
  std::string folder;
  if (argc > 2) {
    folder = argv[2];
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/colour-split-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return Fail("can't make a work folder");
    folder = pattern;
  }
  if (folder.back() != '/') folder += '/';
  fs::create_directories(folder + "ppm");

  const std::string source = folder + "mixed.pdf";
  if (!MakeDocument(source, pages)) return Fail("ghostscript could not make the document");
  std::vector<int> bwPages, colourPages;
  for (int p = 1; p <= pages; ++p) (IsColourPage(p) ? colourPages : bwPages).push_back(p);

  // The library, bound by name as the program binds it.
  const std::string library = Folder() + "Ochrevane.so";
  void* lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return Fail("can't load " + library + ": " + ::dlerror());
  auto setGrayList = reinterpret_cast<void (*)(const char*)>(::dlsym(lib, "SetGrayListFile"));
  auto split = reinterpret_cast<int (*)(const char*, char*, char*)>(::dlsym(lib, "SplitOnColor"));
  auto bwCount = reinterpret_cast<int (*)()>(::dlsym(lib, "GetBWCount"));
  auto colourCount = reinterpret_cast<int (*)()>(::dlsym(lib, "GetColorCount"));
  if (!setGrayList || !split || !bwCount || !colourCount) return Fail(library + " lacks the split entries");
  const std::string greyList = folder + "PDFPageColorGray.csv";  // none: nothing trained
  setGrayList(greyList.c_str());
  std::string bwPath = folder + "split_BW.pdf", colourPath = folder + "split_COLOR.pdf";

  auto start = Clock::now();
  const int looked = split(source.c_str(), bwPath.data(), colourPath.data());
  const double library_s = Seconds(start);
  if (looked != pages) return Fail("the split looked at " + std::to_string(looked) + " pages");
  if (bwCount() != static_cast<int>(bwPages.size()) || colourCount() != static_cast<int>(colourPages.size()))
    return Fail("the split found " + std::to_string(bwCount()) + " grey and " + std::to_string(colourCount()) +
                " colour pages, drawn were " + std::to_string(bwPages.size()) + " and " +
                std::to_string(colourPages.size()));
  if ((!bwPages.empty() && PagesOf(bwPath) != bwCount()) ||
      (!colourPages.empty() && PagesOf(colourPath) != colourCount()))
    return Fail("a part does not hold its pages");
  ::dlclose(lib);

  // The same work with the tools: every page rendered, the two sets written.
  start = Clock::now();
  if (!Run({"pdftoppm", "-r", "72", "-aa", "no", "-aaVector", "no", source, folder + "ppm/page"}))
    return Fail("pdftoppm failed");
  const double render_s = Seconds(start);
  start = Clock::now();
  if (!bwPages.empty() &&
      !Run({"qpdf", "--empty", "--pages", source, PageList(bwPages), "--", folder + "tools_BW.pdf"}))
    return Fail("qpdf failed on the grey pages");
  if (!colourPages.empty() &&
      !Run({"qpdf", "--empty", "--pages", source, PageList(colourPages), "--", folder + "tools_COLOR.pdf"}))
    return Fail("qpdf failed on the colour pages");
  const double write_s = Seconds(start);

  const double tools_s = render_s + write_s;
  std::printf("pages: %d (%zu grey, %zu colour)\n", pages, bwPages.size(), colourPages.size());
  std::printf("library: %.3f s\n", library_s);
  std::printf("pdftoppm: %.3f s\n", render_s);
  std::printf("qpdf: %.3f s\n", write_s);
  std::printf("ratio: %.2f (library / (pdftoppm + qpdf), goal at most 1.5)\n", library_s / tools_s);
  if (argc <= 2) fs::remove_all(folder);
  return 0;
}
