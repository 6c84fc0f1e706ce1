/*
 * Turns one list row into the argument vector of a print worker, and carries the identity of a
 * scanned file from parent to worker through the environment. WorkerRowFromList reads the cells,
 * the caller fills in the file and add-on kind, and BuildWorkerCommand lays the values out as
 * tokens. ScannedFileEntry writes the text that AdoptScannedFileEntry parses in the worker, so a
 * change of format must be made in both.
 */
#include "printengine/workers/worker_command_line.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>

#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The worker reads a token that begins with "-" as an option: a relative
// name that begins so is named through its folder, which is the same file.
std::string FileArgument(const std::string& file) { return file.rfind('-', 0) == 0 ? "./" + file : file; }

}  // namespace

std::string DoubleToSingleQuotes(std::string text) {
  std::replace(text.begin(), text.end(), '"', '\'');
  return text;
}

std::string SingleToDoubleQuotes(std::string text) {
  std::replace(text.begin(), text.end(), '\'', '"');
  return text;
}

WorkerRowValues WorkerRowFromList(ColorListCtrl& list, int row) {
  auto cell = [&](int column) { return list.GetItemText(row, column); };
  WorkerRowValues v;
  v.printerUsed = cell(col::kPrinterUsed);
  v.moveTo = cell(col::kMoveTo);
  v.addonParameters = cell(col::kAddonParameters);
  v.processingParameters = cell(col::kProcessingParameters);
  v.balancedPrinters = cell(col::kBalancedPrinters);
  // atoi gives 0 for an empty or non-numeric cell, so a blank priority travels as "-$0".
  v.priority = std::atoi(cell(col::kPriority).c_str());
  v.printDirect = std::atoi(cell(col::kPrintDirect).c_str());
  v.moveToOnError = cell(col::kMoveToOnError);
  v.extraOptions = cell(col::kExtraOptions);
  v.profiling = cell(col::kProfiling);
  v.zipOptions = cell(col::kZipOptions);
  v.colorOptions = cell(col::kColorOptions);
  v.pdfPrintOptions = cell(col::kPdfPrintOptions);
  return v;
}

WorkerCommand BuildWorkerCommand(WorkerCommandKind kind, const WorkerProcessValues& process,
                                 const WorkerRowValues& row) {
  std::vector<std::string> a;
  a.push_back(process.serviceMode ? "-THREADS" : "-THREAD");
  if (process.debugTrace) a.push_back("-D");
  for (const char* fixed : {"-s", "-S", "-W2"}) a.push_back(fixed);
  a.push_back("-u" + std::to_string(process.profile));
  // A folder that is set but empty still sends a bare "-V"; only an absent one leaves the token
  // out.
  if (process.settingsFolder) a.push_back("-V" + *process.settingsFolder);
  a.push_back("-P" + row.printerUsed);
  a.push_back("-M" + row.moveTo);
  std::string addon = row.addonParameters;
  if (kind == WorkerCommandKind::DirectPrint && addon.empty()) addon = "none";
  // The add-on and processing values keep their quoted forms: the worker
  // reads a kind word and a separator ahead of them.
  a.push_back("-A" + (kind == WorkerCommandKind::AddonRow ? row.addonKind : std::string()) + Quoted(addon));
  // Parameters that start with "-h" are marked as forms, others, empty ones included, as pdf.
  // Inner double quotes are swapped so that the outer pair stays the only one: -h "a" becomes
  // -Rforms"-h 'a'".
  const bool forms = row.processingParameters.rfind("-h", 0) == 0;
  a.push_back(std::string("-R") + (forms ? "forms" : "pdf") + Quoted(DoubleToSingleQuotes(row.processingParameters)));
  a.push_back("-b" + row.balancedPrinters);
  a.push_back("-$" + std::to_string(row.priority));
  a.push_back("-J" + std::to_string(row.printDirect));
  a.push_back("-0" + row.moveToOnError);
  a.push_back("-k" + row.extraOptions);
  a.push_back("-y" + row.profiling);
  a.push_back("-z" + row.zipOptions);
  a.push_back("-@" + row.colorOptions);
  // Left out when empty, whereas the options above go as a bare letter.
  if (!row.pdfPrintOptions.empty()) a.push_back("-*" + row.pdfPrintOptions);
  a.push_back(FileArgument(row.file));
  a.push_back("-p");
  a.push_back("-q");
  WorkerCommand command;
  command.arguments = std::move(a);
  return command;
}

std::string ScannedFileEntry(const std::string& path) {
  dev_t dev = 0;
  ino_t ino = 0;
  if (!ScannedIdentity(path, &dev, &ino)) return {};
  // The path comes last because it may itself contain colons.
  return std::string(kScannedFileVariable) + "=" + std::to_string(static_cast<unsigned long long>(dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(ino)) + ":" + path;
}

void AdoptScannedFileEntry() {
  const char* raw = std::getenv(kScannedFileVariable);
  if (!raw) return;
  // Copied before unsetenv, which may invalidate the pointer getenv returned.
  const std::string value = raw;
  ::unsetenv(kScannedFileVariable);
  // Only the first two colons separate fields: "2049:77:/a:b" has them at 4 and 7, leaving "/a:b"
  // as the path. A missing colon or an empty path drops the entry.
  const std::size_t first = value.find(':');
  const std::size_t second = first == std::string::npos ? first : value.find(':', first + 1);
  if (second == std::string::npos || second + 1 >= value.size()) return;
  char* end = nullptr;
  const unsigned long long dev = std::strtoull(value.c_str(), &end, 10);
  // Parsing must stop exactly at the colon, so "20x:77:/a" is dropped without recording anything.
  if (end != value.c_str() + first) return;
  const unsigned long long ino = std::strtoull(value.c_str() + first + 1, &end, 10);
  if (end != value.c_str() + second) return;
  RememberScannedIdentity(value.substr(second + 1), static_cast<dev_t>(dev), static_cast<ino_t>(ino));
}

}  // namespace tkr
