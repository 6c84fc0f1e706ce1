// quirebind_bench: merges the given PDF files into one file three ways and
// prints the times:
//   session  one merge session of vellumcore.so (what the print engine uses
//            for a run of rows: every file checked as it joins, one write)
//   exports  the Quirebind exports file by file (the first file copied, each
//            further one appended by getQuirebindToFile), with the time per
//            appended file at 100, 300 and 600 files and the result's size
//            against qpdf's
//   qpdf     one run of `qpdf --empty --pages FILE... -- OUT`
// and checks that each result has every page.
//
//   quirebind_bench OUTPUT_FOLDER FILE.pdf...
//   quirebind_bench --generate COUNT PAGES OUTPUT_FOLDER   (makes the files first)
#include "quirebind/quirebind.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It hands the qpdf child the same environment as
// this process.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a run can't distort the
// result.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Returns 1 so that main can report and leave in one statement; wrong usage returns 2 instead.
int Fail(const std::string& why) {
  std::fprintf(stderr, "quirebind_bench: %s\n", why.c_str());
  return 1;
}

// Makes a small file of US Letter pages that all share one font object. Each page's text names its
// file and page number, so a page can be traced to its source after merging.
void MakePdf(const std::string& path, int file, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font =
      pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  QPDFPageDocumentHelper doc(pdf);
  for (int i = 1; i <= pages; ++i) {
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
    // The handles refer to the page's own dictionaries, so this changes the page itself. The name
    // /F1 must match the one used in the content stream below.
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    std::string text = "BT /F1 24 Tf 72 700 Td (File " + std::to_string(file) + " page " + std::to_string(i) +
                       ") Tj ET\n";
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, text));
    // False adds the page after the existing ones, which keeps them in number order.
    doc.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter writer(pdf, path.c_str());
  writer.write();
}

// Counts through qpdf's page tree instead of asking the merge code, so the check does not depend
// on the calls being measured.
int PagesOf(const std::string& path) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processFile(path.c_str());
  return static_cast<int>(pdf.getAllPages().size());
}

// The process's CPU time: the part of an append's time that is this
// program's own work, not waiting for the disk.
double CpuSeconds() {
  timespec t {};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  // 2 s and 500000000 ns give 2.5.
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Gives the program's folder with its trailing slash, so a file name can be added directly:
// "/opt/bench/tool" gives "/opt/bench/". The path in argv[0] is used only if /proc/self/exe can't
// be resolved.
std::string Folder(const char* argv0) {
  std::string self = argv0;
  if (char* real = ::realpath("/proc/self/exe", nullptr)) {
    self = real;
    // With a null buffer realpath allocates the result by malloc, and the caller must free it.
    std::free(real);
  }
  auto slash = self.rfind('/');
  return slash == std::string::npos ? "./" : self.substr(0, slash + 1);
}

// The merge session, bound by name as the print engine binds it.
double RunSession(const std::string& library, const std::vector<std::string>& files, const std::string& out,
                  std::string& error) {
  // RTLD_NOW resolves the library's functions here, so a missing one shows up as a load error and
  // binding costs nothing inside the timed part.
  void* lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    error = std::string("can't load ") + library + ": " + ::dlerror();
    return -1;
  }
  // dlsym gives bare addresses, so the compiler can't check these signatures; they must be kept in
  // step with the library by hand.
  auto create = reinterpret_cast<int (*)()>(::dlsym(lib, "DPLCreateLibrary"));
  auto release = reinterpret_cast<int (*)(int)>(::dlsym(lib, "DPLReleaseLibrary"));
  auto begin = reinterpret_cast<int (*)(int)>(::dlsym(lib, "DPLMergeBegin"));
  auto add = reinterpret_cast<int (*)(int, int, const char*, const char*, int, int)>(::dlsym(lib, "DPLMergeAdd"));
  auto save = reinterpret_cast<int (*)(int, int, const char*)>(::dlsym(lib, "DPLMergeSave"));
  if (!create || !release || !begin || !add || !save) {
    error = "vellumcore.so lacks the merge calls";
    ::dlclose(lib);
    return -1;
  }
  // The time runs from create to release and leaves out loading and unloading the library.
  auto start = Clock::now();
  int in = create();
  int session = begin(in);
  // A refused file does not stop the loop; the last refusal is the one reported, and any refusal
  // prevents the save.
  for (const auto& f : files)
    if (add(in, session, f.c_str(), "", 1, INT_MAX) != 1) error = "the session refused " + f;
  if (error.empty() && save(in, session, out.c_str()) != 1) error = "the session could not write " + out;
  release(in);
  double took = Seconds(start);
  ::dlclose(lib);
  return took;
}

double RunQpdf(const std::vector<std::string>& files, const std::string& out, std::string& error) {
  std::vector<std::string> args{"qpdf", "--empty", "--pages"};
  args.insert(args.end(), files.begin(), files.end());
  args.push_back("--");
  args.push_back(out);
  std::vector<char*> argv;
  // These pointers lead into the strings of `args`, so that vector must be complete before this
  // loop and stay unchanged until the child is started.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid = 0;
  // Looks qpdf up in PATH and returns an error number directly, so anything but 0 means no child
  // to wait for.
  if (::posix_spawnp(&pid, "qpdf", nullptr, nullptr, argv.data(), environ) != 0) {
    error = "can't start qpdf";
    return -1;
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  // Includes starting the process, which weighs more when there are few small files.
  double took = Seconds(start);
  // qpdf exits with 3 when it wrote the output but had warnings, so that counts as success.
  if (!WIFEXITED(st) || (WEXITSTATUS(st) != 0 && WEXITSTATUS(st) != 3)) error = "qpdf failed";
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string folder;
  if (argc == 5 && std::string(argv[1]) == "--generate") {
    int count = std::atoi(argv[2]), pages = std::atoi(argv[3]);
    folder = argv[4];
    if (count < 1 || pages < 1) return Fail("COUNT and PAGES must be 1 or more");
    // File names are joined to the folder by plain concatenation, so the slash must be there.
    if (folder.back() != '/') folder += '/';
    ::mkdir(folder.c_str(), 0700);
    for (int i = 1; i <= count; ++i) {
      char name[64];
      // Padded to four digits, so names sort in page order: file 7 becomes in-0007.pdf.
      std::snprintf(name, sizeof name, "in-%04d.pdf", i);
      files.push_back(folder + name);
      MakePdf(files.back(), i, pages);
    }
  } else if (argc >= 3) {
    folder = argv[1];
    if (folder.back() != '/') folder += '/';
    files.assign(argv + 2, argv + argc);
  } else {
    std::fprintf(stderr,
                 "usage: quirebind_bench OUTPUT_FOLDER FILE.pdf...\n"
                 "       quirebind_bench --generate COUNT PAGES OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string viaSession = folder + "merged-session.pdf";
  std::string viaExports = folder + "merged-exports.pdf";
  const std::string viaQpdf = folder + "merged-qpdf.pdf";
  // Removes the result of an earlier run, so the page count checked later can't come from it.
  std::remove(viaExports.c_str());

  // Counted before any timing starts, so reading the inputs here is not charged to a method.
  int expected = 0;
  for (const auto& f : files) expected += PagesOf(f);

  std::string error;
  double session = RunSession(Folder(argv[0]) + "vellumcore.so", files, viaSession, error);
  if (!error.empty()) return Fail(error);

  // The exports are given writable char pointers, which is why this is an array and `viaExports`
  // is not const.
  char empty[] = "";
  auto start = Clock::now();
  int rc = getCreatePDFToFilePages(files[0].data(), viaExports.data(), empty, 1, 99999);
  if (rc != 1) return Fail("can't start the merged file from " + files[0] + " (" + std::to_string(rc) + ")");
  // Element 0 of `took` times the call that creates the file, while element 0 of `cpu` stays 0;
  // the averages below start at element 1 or later.
  std::vector<double> took(files.size(), 0.0), cpu(files.size(), 0.0);  // seconds for file i
  took[0] = Seconds(start);
  for (std::size_t i = 1; i < files.size(); ++i) {
    auto one = Clock::now();
    // Read inside the wall-clock interval and before the call, so the difference covers this
    // append alone.
    const double cpuBefore = CpuSeconds();
    rc = getQuirebindToFile(files[i].data(), viaExports.data(), empty);
    took[i] = Seconds(one);
    cpu[i] = CpuSeconds() - cpuBefore;
    if (rc != 1) return Fail("can't append " + files[i] + " (" + std::to_string(rc) + ")");
  }
  // Includes the first copy as well as all appends, to compare with the complete runs of the other
  // two.
  double exports = Seconds(start);

  double qpdf = RunQpdf(files, viaQpdf, error);
  if (!error.empty()) return Fail(error);

  // Checked before anything is printed, so no times appear for a result with missing or extra
  // pages.
  for (const auto& out : {viaSession, viaExports, viaQpdf}) {
    int pages = PagesOf(out);
    if (pages != expected)
      return Fail(out + " has " + std::to_string(pages) + " pages, expected " + std::to_string(expected));
  }
  std::printf("files: %zu, pages: %d\n", files.size(), expected);
  // A ratio above 1 means slower than qpdf: 1.5 s against 0.5 s prints 3.00.
  std::printf("session: %.3f s (%.2f x qpdf)\n", session, session / qpdf);
  std::printf("exports: %.3f s (%.2f x qpdf)\n", exports, exports / qpdf);
  std::printf("qpdf: %.3f s\n", qpdf);

  // What one more file costs as the merged file grows: the mean time of the
  // appends that brought it to 100, 300, ... files, and how that compares
  // with the first mark.
  const std::size_t window = std::max<std::size_t>(1, std::min<std::size_t>(50, files.size() / 4));
  double first = 0, firstCpu = 0;
  std::vector<std::size_t> marks;
  for (std::size_t mark : {std::size_t{100}, std::size_t{300}, std::size_t{600}})
    if (mark <= files.size()) marks.push_back(mark);
  // The full count gets a mark of its own unless it is one already: 350 files give 100, 300 and
  // 350, while 300 files give 100 and 300.
  if (marks.empty() || marks.back() != files.size()) marks.push_back(files.size());
  for (std::size_t mark : marks) {
    // Keeps the start index at 1 or more, so the creating call never enters an average. A single
    // file has a window of 1 and prints no append line.
    if (mark <= window) continue;
    double sum = 0, cpuSum = 0;
    // Averages the last `window` appends up to the mark. With 600 files the window is 50, so mark
    // 600 covers indexes 550 to 599; with 20 files it is 5.
    for (std::size_t i = mark - window; i < mark; ++i) {
      sum += took[i];
      cpuSum += cpu[i];
    }
    const double perFile = sum / static_cast<double>(window);
    const double cpuPerFile = cpuSum / static_cast<double>(window);
    // Zero means no baseline yet; the first mark printed becomes it and so shows a ratio of 1.00.
    if (first == 0) {
      first = perFile;
      firstCpu = cpuPerFile;
    }
    // 2 ms at the first mark and 6 ms here print 3.00 x. A ratio near 1 means an append costs
    // about the same however large the merged file has grown.
    std::printf("append at %zu files: %.2f ms per file (%.2f x the first mark), CPU %.2f ms (%.2f x)\n", mark,
                perFile * 1000, perFile / first, cpuPerFile * 1000, cpuPerFile / firstCpu);
  }
  const long long exportsBytes = FileSize(viaExports), qpdfBytes = FileSize(viaQpdf);
  std::printf("size: exports %lld bytes, session %lld bytes, qpdf %lld bytes (exports %.2f x qpdf)\n", exportsBytes,
              FileSize(viaSession), qpdfBytes, static_cast<double>(exportsBytes) / static_cast<double>(qpdfBytes));
  return 0;
}
