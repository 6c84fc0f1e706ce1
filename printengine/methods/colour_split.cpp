/*
 * Splits one PDF into a black-and-white and a colour file and prints them on their own printers.
 * ColourSplitFiles first reserves three temporary files; Run has the host fill two of them, checks
 * the page counts, saves the current printer settings to the third and sends the parts through
 * PrintPart, black-and-white first. Afterwards the printer is set back, and the saved settings are
 * reloaded if a part had loaded its own.
 */
#include "printengine/methods/colour_split.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/utf8_text.h"

namespace tkr {

namespace {

// The helper libraries take paths of at most 255 bytes.
constexpr std::size_t kMaxPath = 255;

// The document's file name, cut (at a character boundary) to `room` bytes.
std::string NamePart(const std::string& document, std::size_t room) {
  // Both separators count, so "C:\a\b.pdf" gives "b.pdf" as well.
  std::size_t cut = document.find_last_of("/\\");
  std::string name = cut == std::string::npos ? document : document.substr(cut + 1);
  return std::string(Utf8Prefix(name, room));
}

bool MakeUnique(std::string& path, int suffixLength, std::string& problem) {
  // The six X's are replaced inside path itself, so suffixLength must match the text after them
  // exactly: 7 for "_BW.pdf", 10 for "_COLOR.pdf".
  int fd = ::mkostemps(path.data(), suffixLength, O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot make a temporary file in " + path.substr(0, path.find_last_of('/')) + ": " +
              std::strerror(errno);
    // Cleared after the message has used it; an empty path tells the destructor that there is
    // nothing to remove.
    path.clear();
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

ColourSplitFiles::ColourSplitFiles(const std::string& folder, const std::string& document, long long splitTime) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  const std::string stamp = "_" + std::to_string(splitTime) + "_XXXXXX";
  const std::string longest = "_COLOR.pdf";
  const std::size_t fixed = base.size() + stamp.size() + longest.size();
  if (fixed + 1 > kMaxPath - 4) {  // room for one name byte and the ".prs"
    problem_ = "the temporary folder's path is too long: " + folder;
    return;
  }
  // For "/tmp/" (5 bytes), a ten-digit time (stamp of 18) and the longest ending (10), fixed is 33
  // and the name may take 218 bytes. The colour path then has at most 251 bytes and the ".prs"
  // path 252.
  const std::string name = NamePart(document, kMaxPath - 4 - fixed);
  bw_ = base + name + stamp + "_BW.pdf";
  color_ = base + name + stamp + longest;
  if (!MakeUnique(bw_, 7, problem_) || !MakeUnique(color_, 10, problem_)) return;
  prs_ = bw_ + ".prs";
  // This name is derived, not picked by mkostemps, so O_EXCL makes the open fail if something,
  // even a link, already has it.
  int fd = ::open(prs_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    problem_ = "cannot make " + prs_ + ": " + std::strerror(errno);
    // Forgotten here so that the destructor does not delete a file this object did not make.
    prs_.clear();
    return;
  }
  ::close(fd);
}

// The constructor reports failure through problem_ and does not throw, so this also runs after a
// partial set-up and removes what was made.
ColourSplitFiles::~ColourSplitFiles() {
  for (const std::string* path : {&bw_, &color_, &prs_})
    if (!path->empty()) ::unlink(path->c_str());
}

bool ColourSplit::PrintPart(const std::string& file, const std::string& printer, const std::string& prs,
                            const char* what, bool& prsLoaded, std::string& error) {
  // A part without a printer is left out on purpose.
  if (printer.empty()) return true;
  // Asked before each part with a printer, so a stop requested during the first part keeps the
  // second from printing.
  if (host_.StopRequested()) {
    error = std::string("PDF colour split - stopped before the ") + (what[0] == 'B' ? "black-and-white" : "colour") +
            " pages were printed";
    return false;
  }
  if (printer != host_.PrinterName()) {
    host_.SetStatusText(std::string("Setting Default ") + what + " Printer: " + printer);
    host_.SetDefaultPrinter(printer);
  }
  if (!prs.empty()) {
    // Set before the load, whose result is not looked at, so Run puts the saved settings back
    // after any attempt.
    prsLoaded = true;
    host_.SetStatusText("Loading PRS File: " + prs);
    host_.LoadPrinterSettings(prs);
  }
  return host_.PrintPart(file, printer, error);
}

ColourSplitOutcome ColourSplit::Run(const std::string& file, const std::string& folder, long long splitTime) {
  ColourSplitOutcome outcome;
  ColourSplitFiles files(folder, file, splitTime);
  if (!files.Made()) {
    outcome.error = "PDF colour split - " + files.Problem();
    return outcome;
  }
  const ColourSplitCounts counts = host_.Split(file, files.Bw(), files.Color());
  // Calls EndSplit on every return below, also when the library did not load. Being declared after
  // files, it is destroyed first, so EndSplit runs while the part files still exist.
  struct End {
    ColourSplitHost& host;
    ~End() { host.EndSplit(); }
  } end{host_};
  if (!counts.libraryLoaded) {
    outcome.error = "PDF colour split - the colour split library is not available" +
                    (counts.libraryProblem.empty() ? std::string() : " (" + counts.libraryProblem + ")");
    return outcome;
  }
  // Tested ahead of the general case: -3 is below 0 too and would get the less exact message.
  if (counts.result == kGreyListUnreadable) {
    outcome.error = "PDF colour split - the grey list PDFPageColorGray.csv cannot be read";
    return outcome;
  }
  if (counts.result < 0) {
    outcome.error = "PDF colour split - the document could not be read for the split (" +
                    std::to_string(counts.result) + ")";
    return outcome;
  }
  if (counts.bw + counts.color == 0) {
    outcome.error = "PDF colour split - the document has no pages";
    return outcome;
  }
  int bw = counts.bw;
  const int colour = counts.color;
  // With 5 black-and-white and 2 colour pages the whole document goes to the colour printer, so
  // printing the first part too would give those 5 pages twice.
  if (printers_.colorPrintAll && colour > 0) bw = 0;
  // A part without a printer is left out on purpose, but a document none of
  // whose pages has a printer would be reported printed with nothing sent.
  if (!(bw > 0 && !printers_.printerBw.empty()) && !(colour > 0 && !printers_.printerColor.empty())) {
    outcome.error = "PDF colour split - no printer is set for the " +
                    std::string(bw > 0 && colour > 0 ? "black-and-white or the colour"
                                : bw > 0             ? "black-and-white"
                                                     : "colour") +
                    " pages of the document";
    return outcome;
  }

  // The printer name and its settings must be taken before the first PrintPart, which may change
  // both.
  const std::string remembered = host_.PrinterName();
  bool bwLoaded = false, colourLoaded = false;
  host_.SavePrinterSettings(files.Prs());

  bool printed = true;
  if (bw > 0) printed = PrintPart(files.Bw(), printers_.printerBw, printers_.prsBw, "BW", bwLoaded, outcome.error);
  if (colour > 0) {
    // The colour part is tried even after the black-and-white part failed; its own error text
    // keeps the first reason from being overwritten.
    std::string error;
    const std::string& part = printers_.colorPrintAll ? file : files.Color();
    if (!PrintPart(part, printers_.printerColor, printers_.prsColor, "Color", colourLoaded, error)) {
      if (printed) outcome.error = error;
      printed = false;
    }
  }

  // The printer and its settings as they were, however the parts went.
  if (host_.PrinterName() != remembered) {
    host_.Trace("set default back for other types of docs to printer: " + remembered + "\r\n");
    host_.SetStatusText("Setting Default Printer: " + remembered);
    host_.SetDefaultPrinter(remembered);
  }
  // Loaded after the printer is back, and skipped when neither part loaded a settings file.
  if (bwLoaded || colourLoaded) host_.LoadPrinterSettings(files.Prs());
  outcome.printed = printed;
  return outcome;
}

}  // namespace tkr
