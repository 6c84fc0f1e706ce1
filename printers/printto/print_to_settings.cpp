/*
 * Holds the settings of three kinds of print-to driver, with one traits row per kind supplying the
 * defaults, the save error text and whether a source path is kept. Loading fills the record with
 * defaults first and then lets each known key in the file replace its part. Saving turns the
 * record into text, splits that text back into lines and hands them to a writer. The window that
 * answers the driver gets a smaller copy of the record.
 */
#include "printers/printto/print_to_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

constexpr PrintToTraits kFileTraits = {"printfile.ini", ".ps", "Print to File", false,
                                       "Can't open printfile.ini file."};
constexpr PrintToTraits kPdfTraits = {"printpdf.ini", ".pdf", "Save PDF File As", true,
                                      "Can't open printpdf.ini file."};
constexpr PrintToTraits kXpsTraits = {"printxps.ini", ".xps", "Save the file as", true,
                                      "Can't open printxps.ini file."};

// The line's tokens as strtok with ";" and line feed finds them.
std::vector<std::string_view> Tokens(std::string_view line) { return DelimitedPieces(line, ";\n"); }

}  // namespace

const PrintToTraits& TraitsOf(PrintToKind kind) {
  switch (kind) {
    case PrintToKind::File: return kFileTraits;
    case PrintToKind::Pdf: return kPdfTraits;
    case PrintToKind::Xps: return kXpsTraits;
  }
  return kFileTraits;
}

std::string DefaultPrintToFolder() {
  // An empty HOME counts as unset, so the account's own folder is tried next and "/" comes last.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

int SetPrintToDefaults(PrintToOutputOptions& o, PrintToKind kind) {
  const PrintToTraits& traits = TraitsOf(kind);
  o.EXTENSION = traits.defaultExtension;
  o.PATH = DefaultPrintToFolder();
  o.WINDOWNAME = traits.defaultWindowName;
  o.OVERWRITE = 1;
  o.VERSIONFILE = 0;
  o.USESOURCEPATH = 0;
  return 0;
}

int LoadPrintToSettings(PrintToOutputOptions& o, PrintToKind kind, const std::string& path) {
  // Keys the file leaves out, and a file that cannot be read, keep these values.
  SetPrintToDefaults(o, kind);
  const settings::SettingsText text = settings::ReadSettingsFile(path, settings::kLineLimitSmall);
  if (!text.Read()) return -2;
  for (const std::string& line : text.lines) {
    const std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty()) continue;
    const std::string_view key = tokens[0];
    // The value ends at the next ";": "PATH;/tmp/a;b" gives "/tmp/a". A key with nothing after it
    // gives an empty value, which replaces the default.
    const std::string value = tokens.size() > 1 ? std::string(tokens[1]) : std::string();
    if (key == "EXTENSION") {
      o.EXTENSION = value;
    } else if (key == "PATH") {
      o.PATH = value;
    } else if (key == "WINDOWNAME") {
      o.WINDOWNAME = value;
    } else if (key == "OVERWRITE") {
      // The key alone decides here, its value is not read. This and VERSIONFILE switch each other
      // off, so the later line in the file wins.
      o.OVERWRITE = 1;
      o.VERSIONFILE = 0;
    } else if (key == "VERSIONFILE") {
      o.OVERWRITE = 0;
      o.VERSIONFILE = 1;
    } else if (key == "USESOURCEPATH" && TraitsOf(kind).hasSourcePath) {
      o.USESOURCEPATH = 1;
    }
  }
  return 0;
}

std::string PrintToSettingsText(const PrintToOutputOptions& o, PrintToKind kind) {
  settings::SettingsWriter writer;
  writer.Value("EXTENSION", o.EXTENSION);
  writer.Value("PATH", o.PATH);
  writer.Value("WINDOWNAME", o.WINDOWNAME);
  if (o.OVERWRITE == 1) writer.Line("OVERWRITE;1");
  if (o.VERSIONFILE == 1) writer.Line("VERSIONFILE;1");
  if (TraitsOf(kind).hasSourcePath && o.USESOURCEPATH != 0) writer.Line("USESOURCEPATH");
  return writer.Bytes();
}

PrintToSetup AnswerSetupOf(const PrintToOutputOptions& o) {
  PrintToSetup setup;
  setup.extension = o.EXTENSION;
  setup.path = o.PATH;
  setup.windowName = o.WINDOWNAME;
  setup.overwrite = o.OVERWRITE;
  setup.useSourcePath = o.USESOURCEPATH;
  return setup;
}

int SavePrintToSettings(const PrintToOutputOptions& o, PrintToKind kind, const std::string& path) {
  settings::SettingsWriter writer;
  const std::string text = PrintToSettingsText(o, kind);
  std::size_t at = 0;
  // Each turn takes one line without its "\r\n" and steps 2 characters past it. The loop relies on
  // the text ending every line that way.
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    writer.Line(std::string_view(text).substr(at, end - at));
    at = end + 2;
  }
  return settings::SaveSettingsFile(path, writer, TraitsOf(kind).cantOpenMessage).Ok() ? 0 : -2;
}

}  // namespace tkr
