/*
 * Sends one PDF to a CUPS destination and reports the outcome as a result code. The file is opened
 * with qpdf, and if pages must be dropped or turned, or the file is encrypted, a changed copy is
 * written to a private file. That copy, or the untouched source, may then pass through the
 * alternate renderer before it is submitted. The private files live until the submission has
 * returned and are removed on every way out.
 */
#include "helpers/glimmerjet/pdf_job.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/paths.h"
#include "platform/process/process.h"
#include "quirebind/pdfcore/pdf_files.h"

namespace tkr::glimmerjet {
namespace {

constexpr const char* kRenderer = "/usr/bin/pdftocairo";
constexpr auto kRenderLimit = std::chrono::minutes(10);

// A file of the private work folder that is removed with this object.
class PrivateFile {
 public:
  PrivateFile() = default;
  // A copy would hold the same path, and the first of the two to go would remove the file under
  // the other.
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  ~PrivateFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // Creates an empty file under a name no other process can take; returns
  // its descriptor, or -1.
  int Create() {
    std::string folder;
    try {
      folder = paths::PrivateWorkFolder();
    } catch (const std::exception&) {
      return -1;
    }
    std::string pattern = folder + "/glimmerjet-XXXXXX.pdf";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 4 is the length of ".pdf", which follows the six characters mkostemps replaces. The path
    // is stored only on success, so the destructor never unlinks a name that was not created.
    int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd >= 0) path_ = name.data();
    return fd;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

int NormalisedAngle(int degrees) {
  // The remainder of a negative number is negative in C++, so 360 is added before the second one:
  // -90 gives 270, 450 gives 90. An angle such as 45 counts as no turn.
  int a = ((degrees % 360) + 360) % 360;
  return a % 90 == 0 ? a : 0;  // the spooler can only turn pages by quarters
}

int PageRotation(QPDFPageObjectHelper& page) {
  // getAttribute also finds a /Rotate inherited from the page tree; false leaves a shared value
  // uncopied, as it is only read here.
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  if (!rotate.isInteger()) return 0;
  return NormalisedAngle(static_cast<int>(rotate.getIntValue()));
}

bool Landscape(QPDFPageObjectHelper& page) {
  pdf::Box box = pdf::MediaBox(page.getObjectHandle());
  bool wide = box.Width() > box.Height();
  // A quarter turn swaps the sides: a box 612 wide and 792 high with /Rotate 90 is shown as
  // landscape.
  return PageRotation(page) % 180 == 0 ? wide : box.Height() > box.Width();
}

bool Square(QPDFPageObjectHelper& page) {
  pdf::Box box = pdf::MediaBox(page.getObjectHandle());
  return box.Width() == box.Height();
}

// Stays unknown when the spooler gives no usable size, and then no page is turned to fit the
// paper.
struct Paper {
  bool known = false;
  bool landscape = false;
};

// The destination's default paper, where the spooler can tell it.
Paper DefaultPaper(cups_dest_t* dest) {
  Paper paper;
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (!info) return paper;
  cups_size_t size{};
  if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0 && size.length > 0) {
    paper.known = true;
    paper.landscape = size.width > size.length;
  }
  cupsFreeDestInfo(info);
  return paper;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A job title the spooler accepts: control characters become blanks.
std::string JobTitle(const std::string& path) {
  std::string title = BaseName(path);
  // The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative and being
  // blanked.
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return title;
}

int OpenError(const pdf::Result& result) {
  switch (result.code) {
    case pdf::kPassword: return kBadPassword;
    case pdf::kCannotOpen: return kCannotOpen;
    default: return kDamaged;
  }
}

// Runs the alternate renderer from `source` into a new private file.
int Render(const std::string& source, PrivateFile& out) {
  // Creating the file first reserves its name; the descriptor is then closed because the renderer
  // opens the file by path.
  int fd = out.Create();
  if (fd < 0) return kCannotWrite;
  ::close(fd);
  process::Child child;
  process::SpawnRequest request;
  request.executable = kRenderer;
  request.argv = {"pdftocairo", "-pdf", source, out.Path()};
  if (!child.Start(request)) return kDamaged;
  auto deadline = std::chrono::steady_clock::now() + kRenderLimit;
  for (;;) {
    process::Status status = child.Poll();
    if (status.state == process::State::Exited) return status.exitCode == 0 ? kPrinted : kDamaged;
    if (status.state != process::State::Running) return kDamaged;
    if (std::chrono::steady_clock::now() >= deadline) {
      // Wait collects the ended child, so it does not stay behind as a zombie.
      child.End(1);
      child.Wait();
      return kDamaged;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

const char* ScalingOption(int scaleMode) {
  switch (scaleMode) {
    case 0: return "none";
    case 2: return "auto-fit";
    default: return "fit";
  }
}

int PrintPdfJob(const PdfJob& job) {
  struct stat st {};
  if (::stat(job.file.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? kNotFound : kCannotOpen;
  if (!S_ISREG(st.st_mode) || ::access(job.file.c_str(), R_OK) != 0) return kCannotOpen;

  // An empty printer name asks for the default destination. The deleter frees the destination on
  // each of the returns below.
  std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, job.printer.empty() ? nullptr : job.printer.c_str(), nullptr),
      [](cups_dest_t* d) { cupsFreeDests(1, d); });
  if (!dest) return kNoPrinter;

  std::shared_ptr<QPDF> pdf;
  pdf::Result opened = pdf::Load(job.file, job.password, pdf);
  if (!opened) return OpenError(opened);

  bool changed = false;
  // Declared outside the try block, so both files are still there while the spooler reads them,
  // and go when the function returns.
  PrivateFile copy;
  PrivateFile rendered;
  try {
    if (pdf->isEncrypted()) changed = true;  // the spooler's filter may not open it
    QPDFPageDocumentHelper doc(*pdf);
    std::vector<QPDFPageObjectHelper> pages = doc.getAllPages();
    const int count = static_cast<int>(pages.size());
    if (count == 0) return kDamaged;

    int first = 1;
    int last = count;
    // Two zeros mean the whole document. With 10 pages, a request for 3 to 99 becomes 3 to 10,
    // while a first page of 0 or 11 is refused.
    if (job.firstPage != 0 || job.lastPage != 0) {
      first = job.firstPage;
      last = job.lastPage == kToLastPage || job.lastPage > count ? count : job.lastPage;
      if (first < 1 || first > count || last < first) return kBadRange;
    }
    if (first != 1 || last != count) changed = true;

    const int odd = NormalisedAngle(job.oddAngle);
    const int even = NormalisedAngle(job.evenAngle);
    const int all = NormalisedAngle(job.allAngle);
    // Without autoRotate the paper stays unknown, which switches off the orientation test in the
    // loop.
    Paper paper = job.autoRotate ? DefaultPaper(dest.get()) : Paper{};
    for (int i = first; i <= last; ++i) {
      QPDFPageObjectHelper& page = pages[i - 1];
      // Page 3 with an odd angle of 90 and an angle of 180 for all gets 270; 270 and 180 make 450,
      // reduced to 90. Parity follows the page's number in the source, not its place in the range.
      int added = (i % 2 == 1 ? odd : even) + all;
      added %= 360;
      // A page the user turned keeps the user's turn; the others are turned
      // to the paper's orientation.
      if (added == 0 && paper.known && !Square(page) && Landscape(page) != paper.landscape)
        added = job.anticlockwise ? 270 : 90;
      if (added != 0) {
        // The turn is relative: it adds to the page's own /Rotate, which Landscape has already
        // taken into account.
        page.rotatePage(added, true);
        changed = true;
      }
    }
    if (changed) {
      // Pages go only after the turning. The vector keeps its own handles, so removing a page does
      // not shift the indexes of the others.
      for (int i = 1; i <= count; ++i)
        if (i < first || i > last) doc.removePage(pages[i - 1]);
    }

    std::string toPrint = job.file;
    if (changed) {
      int fd = copy.Create();
      if (fd < 0) return kCannotWrite;
      // From here the stream owns the descriptor, and the true given to setOutputFile below makes
      // the writer close the stream.
      FILE* out = ::fdopen(fd, "wb");
      if (!out) {
        ::close(fd);
        return kCannotWrite;
      }
      QPDFWriter writer(*pdf);
      writer.setOutputFile(copy.Path().c_str(), out, true);
      writer.setPreserveEncryption(false);
      writer.write();
      toPrint = copy.Path();
    }
    pdf.reset();
    // The renderer gets no password and needs none: an encrypted source has already been replaced
    // by a decrypted copy. It also sees the chosen pages as turned.
    if (job.alternateRenderer) {
      int r = Render(toPrint, rendered);
      if (r != kPrinted) return r;
      toPrint = rendered.Path();
    }

    cups_option_t* options = nullptr;
    int n = 0;
    // Options set here come first, and the destination's defaults are added only for names not yet
    // present, so they cannot override these.
    n = cupsAddOption("print-scaling", ScalingOption(job.scaleMode), n, &options);
    // Pages were turned here as asked; the filter must not turn them again.
    n = cupsAddOption("nopdfAutoRotate", "true", n, &options);
    // The destination's defaults (the user's options for it among them), as
    // lp sends them: a printer's orientation or copies set for the run reach
    // the PDF's job too.
    for (int i = 0; i < dest->num_options; ++i)
      if (!cupsGetOption(dest->options[i].name, n, options))
        n = cupsAddOption(dest->options[i].name, dest->options[i].value, n, &options);
    // The title comes from the source's name, not from the private copy's. An id of 0 means that
    // no job was made.
    int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, toPrint.c_str(), JobTitle(job.file).c_str(), n, options);
    cupsFreeOptions(n, options);
    if (id == 0) return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? kNoPrinter : kSpoolerRefused;
    return kPrinted;
  } catch (QPDFExc& e) {
    // QPDFExc derives from std::exception, so it has to be caught before the general handler, or a
    // wrong password would be reported as damage.
    return e.getErrorCode() == qpdf_e_password ? kBadPassword : kDamaged;
  } catch (std::bad_alloc&) {
    return kCannotOpen;
  } catch (std::exception&) {
    return kDamaged;
  }
}

}  // namespace tkr::glimmerjet
