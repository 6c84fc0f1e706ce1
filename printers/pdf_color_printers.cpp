/*
 * Turns a colour printers record into "KEY;value" lines and back. Loading begins with a reset, so
 * a key the file lacks ends at its default and not at the old value. Saving and
 * PdfColorPrintersText share one writer, which keeps the bytes they give for a record the same.
 */
#include "printers/pdf_color_printers.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "settings/settings_file.h"

namespace tkr {

int ResetPdfColorPrinters(PdfColorPrinterSetup& setup) {
  setup = PdfColorPrinterSetup{};
  return 0;
}

// On -2 the setup has already been reset, so a caller that needs the old values must keep a copy.
int LoadPdfColorPrinters(PdfColorPrinterSetup& setup, const std::string& path) {
  ResetPdfColorPrinters(setup);
  const settings::SettingsText text = settings::ReadSettingsFile(path, settings::kLineLimitLarge + 1);
  if (!text.Read()) return -2;
  for (const std::string& line : text.lines) {
    // "KEY;" alone: nothing to take.
    if (!line.empty() && line.back() == ';') continue;
    // Only the first two pieces count: "PDC_PRSBW;a;b" gives the value "a". The pieces are views
    // into the line, and the value is copied because atoi needs a terminated string.
    const std::vector<std::string_view> tokens = DelimitedPieces(line, ";\n");
    if (tokens.empty()) continue;
    const std::string_view key = tokens[0];
    const bool has = tokens.size() > 1;
    const std::string value = has ? std::string(tokens[1]) : std::string();
    // The two numbers change only when a value is present, and atoi turns text that is no number
    // into 0. Unknown keys are passed over.
    if (key == "PDC_ACTIVATE") {
      if (has) setup.activate = std::atoi(value.c_str());
    } else if (key == "PDC_COLORPRINTALL") {
      if (has) setup.colorPrintAll = std::atoi(value.c_str());
    } else if (key == "PDC_PRINTERBW") {
      setup.printerBw = value;
    } else if (key == "PDC_PRINTERCOLOR") {
      setup.printerColor = value;
    } else if (key == "PDC_PRSBW") {
      setup.prsBw = value;
    } else if (key == "PDC_PRSCOLOR") {
      setup.prsColor = value;
    }
  }
  return 0;
}

namespace {

settings::SettingsWriter Writer(const PdfColorPrinterSetup& s) {
  settings::SettingsWriter writer;
  writer.Int("PDC_ACTIVATE", s.activate);
  writer.Value("PDC_PRINTERBW", s.printerBw);
  writer.Value("PDC_PRINTERCOLOR", s.printerColor);
  writer.Value("PDC_PRSBW", s.prsBw);
  writer.Value("PDC_PRSCOLOR", s.prsColor);
  writer.Int("PDC_COLORPRINTALL", s.colorPrintAll);
  return writer;
}

}  // namespace

std::string PdfColorPrintersText(const PdfColorPrinterSetup& setup) { return Writer(setup).Bytes(); }

int SavePdfColorPrinters(const PdfColorPrinterSetup& setup, const std::string& path) {
  return settings::SaveSettingsFile(path, Writer(setup), "Can't open pdfcolorprinters.ini file.").Ok() ? 0 : -2;
}

}  // namespace tkr
