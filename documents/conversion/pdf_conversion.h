#pragma once
// Turning one row of the list into a PDF that prints in its place.
//
// Each conversion writes into a folder of its own, made with mkdtemp in the
// private work folder ("conv-<pid>-XXXXXX"): no row, worker or instance shares
// an output, and no file left by an earlier run can pass for a new one. A
// conversion counts only when the converter ended within the time limit with
// exit code 0 (wkhtmltopdf also 1: a part of the page could not be loaded)
// and left a PDF of one page or more. The folder goes with its PDF; folders
// of processes that ended without cleaning up are removed at the next start.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "documents/conversion/converter_commands.h"
#include "printers/printer_services.h"

namespace tkr::conversion {

// What the conversion reads and writes of the window and the list.
class ConversionHost {
 public:
  virtual ~ConversionHost() = default;
  virtual std::string Cell(int row, int column) = 0;
  virtual void SetCell(int row, int column, const std::string& text) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual bool TraceOn() = 0;
  virtual void Trace(const std::string& line) = 0;
  // Colours the failed row and applies the stop-on-error rule.
  virtual void StopOnErrorCheck(int row) = 0;
  // The WQX add-on module's entries, called only while it is loaded.
  virtual bool WqxLoaded() = 0;
  virtual void SetLastTypeConverted(const std::string& extension) = 0;
  virtual void SetLastExcelExitCode(int code) = 0;
  // Keeps the window alive while a converter runs.
  virtual void PumpMessages() = 0;
  // A line for the application log (a copy into the PDF folder that failed).
  virtual void LogProblem(const std::string& text) = 0;
};

struct ConversionSetup {
  std::string installFolder;  // where the converter programs are (trailing "/")
  std::string workFolder;     // the private work folder
  std::chrono::milliseconds limit{std::chrono::minutes(5)};
};

struct ConversionResult {
  std::string file;        // the PDF when a converter ran, else the document name
  bool converted = false;  // the PDF was made
  bool failed = false;     // a converter ran (or should have) and made no PDF
  std::string errorText;   // the row's error text (after "Error - ") when failed
  int exitCode = 0;        // the converter's exit code (0 when it did not start)
};

// The failure text of each conversion.
std::string FailureText(Conversion conversion);

// The output file name of a document: the part after its last "/" or "\",
// cut to fit a file name of 255 bytes with ".pdf" (never inside a UTF-8
// character), then ".pdf".
std::string OutputName(const std::string& document);

class PdfConversion {
 public:
  PdfConversion(ConversionHost& host, ConversionSetup setup) : host_(host), setup_(std::move(setup)) {}

  ConversionResult ConvertItemToPdf(const std::string& document, int row, const ConversionOptions& options);
  // A page that is no row's (a separator page) made into a PDF by the given
  // conversion, whatever the conversion switches of rows say: it cannot be
  // printed as it is.
  ConversionResult ConvertPage(Conversion conversion, const std::string& document, const ConversionOptions& options) {
    return Run(conversion, document, -1, options);
  }

 private:
  ConversionResult Run(Conversion conversion, const std::string& document, int row, const ConversionOptions& options);

  ConversionHost& host_;
  ConversionSetup setup_;
};

// The conversion a separator page needs before it can print: web pages
// (".htm", ".html") have no program that prints them, and the office
// program's own printing sends word-processor pages (".rtf") past the print
// server's queues; none for a page that prints as it is.
std::optional<Conversion> SeparatorPageConversion(const std::string& page);

// The folder a converted PDF lies in, when it is one of ours; "" otherwise.
std::string ConversionFolderOf(const std::string& pdf, const std::string& workFolder);

// Deletes a converted PDF and its folder (what a converter may have left in
// it too); links are never followed. Nothing happens to any other file.
void RemoveConvertedPdf(const std::string& pdf, const std::string& workFolder);

// Removes the conversion folders of processes that no longer run. Returns
// how many were removed.
int RemoveStaleConversionFolders(const std::string& workFolder);

}  // namespace tkr::conversion
