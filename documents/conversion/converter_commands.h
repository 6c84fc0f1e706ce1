#pragma once
// The command line of each conversion: the program, the argument text as the
// conversion options make it, and the argument vector the program is started
// with. The vector holds the same tokens as the text split at its blanks, but
// it is built token by token, so that a source name stays one argument
// whatever it holds (quotes, blanks, line breaks, a leading "-").
#include <functional>
#include <string>
#include <vector>

#include "printers/printer_services.h"

namespace tkr::conversion {

// The conversions in the order they are tried.
enum class Conversion { Web, Image, Tiff, Text, Word, Excel, Mht, Drawing };

// The system's wkhtmltopdf, used for web pages.
inline constexpr const char* kWkhtmltopdf = "/usr/bin/wkhtmltopdf";
// A script of this name in the install folder takes the place of wkhtmltopdf
// and gets the two names alone.
inline constexpr const char* kWebScript = "wkhtmltopdf.sh";

struct ConverterCommand {
  std::string program;            // the program's name: "Pellucine", "wkhtmltopdf", "wkhtmltopdf.sh"
  std::string executable;         // its absolute path ("" when it may not run)
  std::string arguments;          // the argument text
  std::vector<std::string> argv;  // argv[0] is the program's name
  std::string problem;            // why the program may not run, or ""
};

// The name of the converter program of a conversion ("Pellucine" ...; "" for
// the web conversion, which uses wkhtmltopdf).
std::string ConverterProgram(Conversion conversion);

// The argument text of a conversion, exactly as the converter's line has it.
std::string ConverterArguments(Conversion conversion, const ConversionOptions& options, const std::string& source,
                               const std::string& output);

// The whole command. Converters are taken from `installFolder` (with a
// trailing "/"); a web page is read with file access limited to its own
// folder, a web address with none. `trace`, when set, receives the web
// conversion's "htmltopdf params" line.
ConverterCommand BuildConverterCommand(Conversion conversion, const ConversionOptions& options,
                                       const std::string& source, const std::string& output,
                                       const std::string& installFolder,
                                       const std::function<void(const std::string&)>& trace = {});

}  // namespace tkr::conversion
