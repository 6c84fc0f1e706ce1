#include "printengine/methods/raw_print.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/paths.h"
#include "printengine/methods/job_priority.h"
#include "platform/core/regular_file.h"
#include "platform/spooler/spooler.h"

namespace tkr {

RawPrinter::RawPrinter(spooler::Spooler& spooler, TraceFn trace) : spooler_(spooler), trace_(std::move(trace)) {}

std::string RawPrinter::RawDocumentName(const std::string& path, const RawPrintInputs& inputs) {
  if (!inputs.useRawFileTitle) return path;
  if (inputs.wqxAddonLoaded) return paths::FileNamePart(inputs.rowFilename);
  return paths::FileNamePart(path);
}

int RawPrinter::PrintExtPS(std::string& printerName, const std::string& path, const RawPrintInputs& inputs,
                           std::string* error) {
  auto trace = [&](const std::string& line) {
    if (trace_) trace_(line);
  };
  auto fail = [&](int result, const std::string& text) {
    trace("PrintExtPS: " + path + ", Done: " + std::to_string(result) + " (" + text + ")");
    if (error) *error = text;
    return result;
  };
  trace("PrintExtPS: " + path);
  if (!inputs.commandLinePrinter.empty()) printerName = inputs.commandLinePrinter;

  if (printerName.empty() || !spooler_.PrinterExists(printerName))
    return fail(kRawNoPrinter, "Can't open printer \"" + printerName + "\": no such printer");

  // The print server reads the file by its path; make sure it is a regular
  // file this process can read, so a FIFO or device cannot stall the send
  // and a missing file is not sent as an empty job that counts as printed.
  // It is also still the file that was found: not a link another user put in
  // its place, not another file where a scan saw this one.
  struct stat st{};
  std::string why;
  int fd = OpenDocumentFile(path, &st, &why);
  if (fd < 0) return fail(kRawFileUnreadable, why);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // The print server takes no empty document; say so in our own words.
  if (st.st_size == 0)
    return fail(kRawNotStarted, "The file \"" + path + "\" is empty: nothing was sent to the printer.");

  // Where another user may swap the folder's entries, the server reads the
  // file opened here, never the path again.
  const std::string source = FolderOthersMayWrite(path) ? "/proc/self/fd/" + std::to_string(fd) : path;
  // "raw": the server passes the bytes to the printer without its filters.
  spooler::Options options{{"raw", "true"}};
  AddJobPriority(options, inputs.priority);
  int job = spooler_.SubmitFile(printerName, source, RawDocumentName(path, inputs), options, why);
  if (job <= 0) return fail(kRawNotStarted, "Can't send to printer \"" + printerName + "\": " + why);
  trace("PrintExtPS: " + path + ", Done: 0");
  return kRawSent;
}

}  // namespace tkr
