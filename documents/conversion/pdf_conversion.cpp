/*
 * Decides whether the document of a list row needs converting, runs the converter as a child
 * process and judges what it produced. ConvertItemToPdf walks the step table and gives the first
 * step that is switched on and accepted to Run, whose result is final whether it succeeded or
 * failed. Run makes a new folder under the work folder for each conversion and deletes it on
 * failure; after a success the folder stays, because the returned PDF lies in it.
 * RemoveConvertedPdf later deletes that folder, and RemoveStaleConversionFolders clears those
 * whose process has ended. Row status, trace and messages go through host_.
 */
#include "documents/conversion/pdf_conversion.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include <poppler/cpp/poppler-document.h>

#include "filelist/filelist_services.h"
#include "platform/core/ascii_case.h"
#include "platform/core/atomic_file.h"
#include "platform/core/paths.h"
#include "platform/core/utf8_text.h"
#include "platform/process/process.h"
#include "platform/secrets/secrets.h"
#include "printers/conversion/conversion_decision.h"

namespace fs = std::filesystem;

namespace tkr::conversion {

namespace {

// Run names its folders with this prefix, and both clean-up paths recognise them by it.
constexpr const char* kFolderPrefix = "conv-";
// The usual limit for one file name on Linux, counted in bytes, not characters.
constexpr std::size_t kMaxFileName = 255;

// The option is a pointer to member, so the loop can read each step's own switch from whatever
// options it is given.
struct Step {
  Conversion conversion;
  int kind;
  int ConversionOptions::*option;
  const char* traceLine;
};

// The conversions in the order they are tried.
constexpr Step kSteps[] = {
    {Conversion::Web, kConvertWeb, &ConversionOptions::HTM, "Converting to PDF: "},
    {Conversion::Image, kConvertImage, &ConversionOptions::JPEG, "Converting to PDF: "},
    {Conversion::Tiff, kConvertTiff, &ConversionOptions::TIFF, "Converting tiff to PDF: "},
    {Conversion::Text, kConvertText, &ConversionOptions::TXT, "Converting to PDF: "},
    {Conversion::Word, kConvertWord, &ConversionOptions::WORD, "Converting to PDF: "},
    {Conversion::Excel, kConvertExcel, &ConversionOptions::EXCEL, "Converting to PDF: "},
    {Conversion::Mht, kConvertMht, &ConversionOptions::MHT, "Converting to PDF: "},
    {Conversion::Drawing, kConvertDrawing, &ConversionOptions::ConvertDwg, "Converting to PDF: "},
};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The extension as the print engine takes it: lower case, without the dot,
// empty when the name has no dot or its last dot is its first character.
std::string Extension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return Lower(name.substr(dot + 1));
}

// A file that cannot be loaded and one locked by a password both count as 0 pages, which Run
// treats as a failure. The loaded document belongs to the caller, hence the unique_ptr.
int PdfPages(const std::string& file) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(file));
  if (!doc || doc->is_locked()) return 0;
  return doc->pages();
}

// Gives -1 for a missing file and for anything but a regular file, links included. An empty file
// gives 0, so one test for <= 0 covers all of these.
long long FileSize(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

// Copies `from` over `to` by atomic replace: the old copy stays whole until
// the new one is complete.
WriteResult CopyReplacing(const std::string& from, const std::string& to) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a link, and O_CLOEXEC keeps
  // the descriptor out of programs started meanwhile.
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return {false, "cannot read " + from + ": " + std::strerror(errno)};
  // The callback returns an empty text once the source is read to its end, and otherwise the
  // reason it stopped.
  WriteResult r = ReplaceFileAtomic(to, [&](int out) -> std::string {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(in, buf, sizeof buf);
      // A read interrupted by a signal has moved no data and is simply repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return "cannot read " + from + ": " + std::strerror(errno);
      if (n == 0) return {};
      if (!WriteAll(out, std::string_view(buf, static_cast<std::size_t>(n))))
        return "cannot write " + to + ": " + std::strerror(errno);
    }
  });
  ::close(in);
  return r;
}

// Signal 0 sends nothing and only tests that the process exists; EPERM means it exists but belongs
// to another user. Zero and negative numbers would address process groups, so they are ruled out
// first.
bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

std::string FailureText(Conversion conversion) {
  switch (conversion) {
    case Conversion::Web: return "Problem with conversion: html to pdf";
    case Conversion::Image: return "Problem with conversion: image to pdf";
    case Conversion::Tiff: return "Problem with conversion: tiff to pdf";
    case Conversion::Text:
    case Conversion::Word:
      return "Problem with conversion: word to pdf, check word 2007 or greater is installed and the MS PDF Addon "
             "pack for office 2007";
    case Conversion::Excel:
      return "Problem with conversion: excel to pdf, check excel 2007 or greater is installed and the MS PDF Addon "
             "pack for office 2007";
    case Conversion::Mht: return "Problem with conversion: mht to pdf, check .NET 2.0 or greater is installed.";
    case Conversion::Drawing:
      return "Problem with conversion: dwg to pdf, check source dwg file. note: only DWG 2004, 2005, 2010 & 2013, "
             "DXF 2010 versions supported.";
  }
  return {};
}

// Only the ending counts, in either case: "Cover.HTML" gives Web, "cover.rtf" gives Word, and
// other pages give no conversion.
std::optional<Conversion> SeparatorPageConversion(const std::string& page) {
  const std::string lower = AsciiLower(page);
  if (lower.ends_with(".htm") || lower.ends_with(".html")) return Conversion::Web;
  if (lower.ends_with(".rtf")) return Conversion::Word;
  return std::nullopt;
}

// Keeps the document's own extension: "/in/Report.docx" gives "Report.docx.pdf". The name is cut
// to 251 bytes so that it fits the limit with ".pdf" added. A document ending in a slash gives
// just ".pdf".
std::string OutputName(const std::string& document) {
  std::size_t cut = document.find_last_of("/\\");
  std::string part = cut == std::string::npos ? document : document.substr(cut + 1);
  const std::size_t room = kMaxFileName - 4;
  return std::string(Utf8Prefix(part, room)) + ".pdf";
}

// Each return before a conversion has run hands back the document itself as the file. A row is
// skipped unless its selected cell starts with "Y", and also when the document starts with "DL;".
ConversionResult PdfConversion::ConvertItemToPdf(const std::string& document, int row,
                                                 const ConversionOptions& options) {
  ConversionResult result;
  result.file = document;
  if (host_.WqxLoaded()) host_.SetLastTypeConverted("");
  if (host_.Cell(row, col::kSelected).rfind("Y", 0) != 0) return result;
  if (document.rfind("DL;", 0) == 0) return result;
  const std::string fileType = ConversionFileType(document);
  const std::function<void(const std::string&)> trace = [this](const std::string& line) {
    if (host_.TraceOn()) host_.Trace(line);
  };
  // A web address has to pass a general check before the single steps are tried.
  if (IsWebAddress(document) && !CheckToConvert(options, fileType, document, kConvertAny, trace)) return result;
  const std::string addon = host_.Cell(row, col::kAddonParameters);
  // Add-on parameters keep the row from being converted unless they start with "INT".
  if (!addon.empty() && addon.rfind("INT", 0) != 0) return result;
  for (const Step& step : kSteps) {
    if (options.*step.option == 0) continue;
    const std::string extension = Extension(document);
    // Set before the check, so the extension is recorded even when this step and those after it
    // decline the document.
    if (host_.WqxLoaded()) host_.SetLastTypeConverted(extension);
    if (!CheckToConvert(options, fileType, document, step.kind, trace)) continue;
    // The document can be a web address with a password or key in it, so it is masked before it is
    // traced or shown.
    if (host_.TraceOn()) host_.Trace(secrets::MaskSecrets(step.traceLine + document + "\r\n"));
    host_.SetStatusText(secrets::MaskSecrets("Converting to PDF: " + document));
    // A row marked "Done Append" keeps that status while its document is converted.
    if (host_.Cell(row, col::kStatus) != "Done Append") host_.SetCell(row, col::kStatus, "Converting");
    result = Run(step.conversion, document, row, options);
    if (step.conversion == Conversion::Excel && host_.WqxLoaded()) host_.SetLastExcelExitCode(result.exitCode);
    if (result.failed) {
      host_.SetCell(row, col::kStatus, "Error - " + result.errorText);
      host_.StopOnErrorCheck(row);
    } else if (!options.PDFDIR.empty()) {
      // The copy is an extra: when it fails, the problem is logged, but the conversion still
      // counts and the result still names the PDF in the work folder.
      const std::string copy = paths::Join(paths::ToSlashes(options.PDFDIR), OutputName(document));
      WriteResult copied = CopyReplacing(result.file, copy);
      if (!copied)
        host_.LogProblem(secrets::MaskSecrets("The converted PDF of " + document + " was not copied to " + copy + ": " +
                                              copied.error));
    }
    return result;
  }
  return result;
}

ConversionResult PdfConversion::Run(Conversion conversion, const std::string& document, int row,
                                    const ConversionOptions& options) {
  ConversionResult result;
  result.file = document;
  // Changes the shared result and returns a copy of it. The reason goes to the trace only, while
  // the user gets the fixed text. It overwrites errorText, so details for the user must be
  // appended after the call. An empty folder argument means there is nothing to delete.
  auto fail = [&](const std::string& reason, const std::string& folder) {
    result.failed = true;
    result.converted = false;
    result.errorText = FailureText(conversion);
    if (!reason.empty()) {
      if (host_.TraceOn()) host_.Trace(secrets::MaskSecrets("ConvertItemToPdf: " + reason + "\r\n"));
    }
    if (!folder.empty()) {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
    return result;
  };

  // The process number goes into the name, as in "conv-4711-aB3xYz", so that a later clean-up can
  // tell whether the owner still runs. mkdtemp replaces the X's in place and creates the folder
  // for this user alone.
  std::string made = paths::WithTrailingSeparator(setup_.workFolder) + kFolderPrefix +
                     std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(made.data())) return fail("cannot make a conversion folder: " + std::string(std::strerror(errno)), "");
  const std::string folder = made;
  const std::string output = folder + "/" + OutputName(document);
  result.file = output;

  ConverterCommand command = BuildConverterCommand(conversion, options, document, output, setup_.installFolder,
                                                   [this](const std::string& line) {
                                                     if (host_.TraceOn()) host_.Trace(secrets::MaskSecrets(line));
                                                   });
  // Happens when the web script exists but may not run; the command then carries the reason.
  if (command.executable.empty()) return fail(command.problem, folder);
  process::Child child;
  process::SpawnRequest request;
  request.executable = command.executable;
  request.argv = command.argv;
  // Puts the converter in a process group apart from this program's own.
  request.ownProcessGroup = true;
  std::string why;
  if (!child.Start(request, &why)) {
    result.errorText = FailureText(conversion);
    fail(why, folder);
    // A converter that is not there is named: the text alone would send the
    // user looking for the wrong program.
    result.errorText += " (" + command.executable + " cannot be run)";
    return result;
  }
  // The steady clock is not moved by changes to the system time, so the limit holds.
  const auto deadline = std::chrono::steady_clock::now() + setup_.limit;
  process::Status status;
  for (;;) {
    // Polled before the deadline is tested, so a converter that finished during the last pause
    // still counts as finished. Between polls the host handles its messages, so waiting does not
    // block it.
    status = child.Poll();
    if (status.state != process::State::Running) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      // The converter is ended before fail deletes the folder it writes to.
      child.End(1);
      fail(command.program + " did not finish in time", folder);
      result.errorText += " (" + command.program + " did not finish within " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(setup_.limit).count()) +
                          " seconds)";
      return result;
    }
    host_.PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (status.state != process::State::Exited) return fail(command.program + " " + status.detail, folder);
  result.exitCode = status.exitCode;
  // wkhtmltopdf can end with 1 after a page loaded with errors and still have written a PDF, so
  // that code is let through and the checks of the file decide. The script gets no such allowance.
  const bool webTool = conversion == Conversion::Web && command.program == "wkhtmltopdf";
  if (status.exitCode != 0 && !(webTool && status.exitCode == 1))
    return fail(command.program + " ended with exit code " + std::to_string(status.exitCode), folder);
  // The size test comes first, so Poppler is not asked to load a missing or empty file.
  if (FileSize(output) <= 0) return fail(command.program + " made no PDF", folder);
  if (PdfPages(output) < 1) return fail(command.program + " made a PDF without pages", folder);
  result.converted = true;
  return result;
}

// Decides what may be deleted, and returns an empty text for whatever is not a conversion folder.
// With the work folder "/tmp/work", "/tmp/work/conv-12-abcdef/a.pdf" gives
// "/tmp/work/conv-12-abcdef", while "/tmp/work/a.pdf" gives nothing.
std::string ConversionFolderOf(const std::string& pdf, const std::string& workFolder) {
  if (workFolder.empty()) return {};
  const std::string folder = paths::FolderPart(pdf);
  const std::string base = paths::WithTrailingSeparator(workFolder);
  if (folder.size() <= base.size() || folder.compare(0, base.size(), base) != 0) return {};
  std::string leaf = folder.substr(base.size());
  if (!leaf.empty() && leaf.back() == '/') leaf.pop_back();
  // A slash left in the rest means a deeper folder; only direct children of the work folder
  // qualify.
  if (leaf.rfind(kFolderPrefix, 0) != 0 || leaf.find('/') != std::string::npos) return {};
  struct stat st {};
  // lstat looks at the entry itself, so a link with a fitting name is turned down.
  if (::lstat((base + leaf).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return base + leaf;
}

// Does nothing for a file outside the conversion folders, such as a document that needed no
// conversion.
void RemoveConvertedPdf(const std::string& pdf, const std::string& workFolder) {
  std::string folder = ConversionFolderOf(pdf, workFolder);
  if (folder.empty()) return;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

int RemoveStaleConversionFolders(const std::string& workFolder) {
  int removed = 0;
  std::error_code ec;
  // With the error code given, a missing or unreadable work folder yields an empty loop and a
  // count of 0.
  for (const fs::directory_entry& entry : fs::directory_iterator(workFolder, ec)) {
    const std::string name = entry.path().filename().string();
    // is_directory follows links, so links to folders have to be excluded separately.
    if (name.rfind(kFolderPrefix, 0) != 0 || !entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    // "conv-<pid>-XXXXXX": the folder of a process that still runs stays.
    char* end = nullptr;
    // "conv-4711-aB3xYz" gives 4711 and stops at the "-". A name without digits there stops at
    // another character and is skipped.
    long pid = std::strtol(name.c_str() + std::strlen(kFolderPrefix), &end, 10);
    if (!end || *end != '-' || ProcessRuns(static_cast<pid_t>(pid))) continue;
    std::error_code removeError;
    fs::remove_all(entry.path(), removeError);
    // Only folders removed without an error are counted; one that fails does not stop the rest.
    if (!removeError) ++removed;
  }
  return removed;
}

}  // namespace tkr::conversion
