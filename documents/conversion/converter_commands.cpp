/*
 * Turns a conversion and its options into a command, in two forms built side by side: a quoted
 * text for display and a vector of bare arguments for starting the program. BuildConverterCommand
 * makes the text first, then branches: web pages go to the script in the install folder or else to
 * wkhtmltopdf, the rest to a converter in the install folder. Both forms read the same option
 * values but are written out separately, so a changed option has to be changed in both. Nothing is
 * started here.
 */
#include "documents/conversion/converter_commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "platform/core/paths.h"
#include "platform/process/command_line.h"

namespace tkr::conversion {

namespace {

// Gives six decimals, so 1.5 becomes "1.500000". The decimal sign follows the C locale in force.
std::string Float(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", value);
  return buf;
}

// Quotes inside the name are left as they are, so this form suits the text only; the argument
// vectors take names bare.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string TwoNames(const std::string& source, const std::string& output) {
  return Quoted(source) + "  " + Quoted(output);
}

// Eight characters are enough to hold the longer prefix, "https:". Letter case is ignored, and a
// rfind from position 0 tests the start of the text only.
bool IsWeb(const std::string& source) {
  std::string lower;
  for (char c : source.substr(0, 8)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0;
}

// The fit suffix of the image and TIFF lines, joined to the rotate number.
std::string FitSuffix(int fit, int stretch) { return fit == 1 ? "-f1" : stretch == 1 ? "-f0" : ""; }

// Filled by position in ImageSettings, so the order of the fields must match both of its return
// lines.
struct ImageValues {
  int width, height, rotate, fit, stretch;
};

ImageValues ImageSettings(Conversion conversion, const ConversionOptions& o) {
  if (conversion == Conversion::Tiff)
    return {o.TIFFWIDTH, o.TIFFHEIGHT, o.TIFFAUTOROTATE, o.TIFFFITTOPAGE, o.TIFFSTRETCHTOPAGE};
  return {o.IMAGEWIDTH, o.IMAGEHEIGHT, o.IMAGEAUTOROTATE, o.IMAGEFITTOPAGE, o.IMAGESTRETCHTOPAGE};
}

// The web options as argument text and as tokens, zoom, margins, page size.
void WebOptions(const ConversionOptions& o, std::string& text, std::vector<std::string>& tokens) {
  // Each text part starts with its own blank, so parts join without separators and a missing one
  // leaves no gap.
  std::string page, margins, zoom;
  std::vector<std::string> pageTokens, marginTokens, zoomTokens;
  // The page size needs both measures; with only one of them set, neither is passed.
  if (o.HTMLWIDTH > 0 && o.HTMLHEIGHT > 0) {
    page = " --page-width " + Float(o.HTMLWIDTH) + " --page-height " + Float(o.HTMLHEIGHT);
    pageTokens = {"--page-width", Float(o.HTMLWIDTH), "--page-height", Float(o.HTMLHEIGHT)};
  }
  if (o.HTMLMARGINS > 0) {
    // One setting serves all four sides.
    const std::string m = Float(o.HTMLMARGINS);
    margins = " --margin-bottom " + m + " --margin-top " + m + " --margin-left " + m + " --margin-right " + m;
    marginTokens = {"--margin-bottom", m, "--margin-top", m, "--margin-left", m, "--margin-right", m};
  }
  // The setting is a percentage and the option a factor: 200 becomes "2.000000". Both 100 and 0
  // leave the option out.
  if (o.HTMLZOOM != 100 && o.HTMLZOOM != 0) {
    zoom = " --zoom " + Float(o.HTMLZOOM / 100);
    zoomTokens = {"--zoom", Float(o.HTMLZOOM / 100)};
  }
  text = zoom + margins + page;
  tokens = zoomTokens;
  tokens.insert(tokens.end(), marginTokens.begin(), marginTokens.end());
  tokens.insert(tokens.end(), pageTokens.begin(), pageTokens.end());
}

// lstat does not follow links, so a symbolic link does not count as a regular file.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A local page named with a leading "-" would read as an option.
std::string SafeLocalName(const std::string& source) {
  if (source.empty() || source.front() != '-') return source;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(source, ec);
  // "-a.html" becomes an absolute path that starts with "/", or "./-a.html" when the current
  // folder cannot be found out.
  return ec ? "./" + source : p.string();
}

}  // namespace

std::string ConverterProgram(Conversion conversion) {
  switch (conversion) {
    case Conversion::Web: return "";
    case Conversion::Image: return "Pellucine";
    case Conversion::Tiff: return "Fennick";
    case Conversion::Text:
    case Conversion::Word: return "Brindlecast";
    case Conversion::Excel: return "Tallowmere";
    case Conversion::Mht: return "Marlstave";
    case Conversion::Drawing: return "Cobbleward";
  }
  return "";
}

std::string ConverterArguments(Conversion conversion, const ConversionOptions& o, const std::string& source,
                               const std::string& output) {
  switch (conversion) {
    case Conversion::Web: {
      std::string options;
      std::vector<std::string> unused;
      WebOptions(o, options, unused);
      // The option text begins with a blank, so a web line with options does too, while one
      // without starts directly with the quoted source.
      return options.empty() ? TwoNames(source, output) : options + " " + TwoNames(source, output);
    }
    case Conversion::Image:
    case Conversion::Tiff: {
      // The fit suffix joins the rotate number: rotate 1 with fit 1 gives "-a1-f1", with only
      // stretch 1 "-a1-f0", with neither "-a1". Fit wins when both are set.
      ImageValues v = ImageSettings(conversion, o);
      return "-i" + Quoted(source) + "  -o" + Quoted(output) + " -w" + std::to_string(v.width) + " -h" +
             std::to_string(v.height) + " -a" + std::to_string(v.rotate) + FitSuffix(v.fit, v.stretch);
    }
    case Conversion::Text:
    case Conversion::Word: {
      const bool text = conversion == Conversion::Text;
      return "-i" + Quoted(source) + "  -o" + Quoted(output) + " -w" + std::to_string(text ? o.TXTWIDTH : o.DOCWIDTH) +
             " -h" + std::to_string(text ? o.TXTHEIGHT : o.DOCHEIGHT);
    }
    case Conversion::Excel:
    case Conversion::Mht: return TwoNames(source, output);
    case Conversion::Drawing:
      return TwoNames(source, output) + " " + std::to_string(o.DWGWIDTH) + " " + std::to_string(o.DWGHEIGHT);
  }
  return "";
}

ConverterCommand BuildConverterCommand(Conversion conversion, const ConversionOptions& o, const std::string& source,
                                       const std::string& output, const std::string& installFolder,
                                       const std::function<void(const std::string&)>& trace) {
  ConverterCommand c;
  // Made before the web branch because the trace line shows it, even when the script then replaces
  // it with the two names alone.
  c.arguments = ConverterArguments(conversion, o, source, output);
  if (conversion == Conversion::Web) {
    if (trace) trace("htmltopdf params: " + c.arguments + "\r\n");
    const std::string script = paths::WithTrailingSeparator(installFolder) + kWebScript;
    if (IsRegularFile(script)) {
      // The script gets the two names alone, and runs only when it may.
      c.program = kWebScript;
      c.arguments = TwoNames(source, output);
      // An empty result leaves executable and argv empty and the reason in problem. The command is
      // returned even so: a script that may not run does not lead back to wkhtmltopdf.
      std::vector<std::string> run = process::ScriptArgv(script, &c.problem);
      if (!run.empty()) {
        c.executable = run.front();
        c.argv = run;
        c.argv.push_back(SafeLocalName(source));
        c.argv.push_back(output);
      }
      return c;
    }
    c.program = "wkhtmltopdf";
    c.executable = kWkhtmltopdf;
    // The text form is already in c.arguments, so only the tokens are used from this call.
    std::string unused;
    std::vector<std::string> options;
    WebOptions(o, unused, options);
    // The options --quiet, --disable-local-file-access and --allow appear in the vector only, not
    // in the argument text.
    c.argv = {c.program, "--quiet"};
    c.argv.insert(c.argv.end(), options.begin(), options.end());
    c.argv.push_back("--disable-local-file-access");
    if (!IsWeb(source)) {
      // A local page may read the files of its own folder, nothing else.
      std::string folder = paths::FolderPart(paths::ToSlashes(SafeLocalName(source)));
      // A bare name such as "page.html" has no folder part, and --allow needs a value after it.
      if (folder.empty()) folder = "./";
      c.argv.insert(c.argv.end(), {"--allow", folder});
    }
    c.argv.push_back(IsWeb(source) ? source : SafeLocalName(source));
    c.argv.push_back(output);
    return c;
  }

  c.program = ConverterProgram(conversion);
  c.executable = paths::WithTrailingSeparator(installFolder) + c.program;
  c.argv = {c.program};
  switch (conversion) {
    case Conversion::Image:
    case Conversion::Tiff: {
      ImageValues v = ImageSettings(conversion, o);
      // Each element is one argument, so quotes would become part of the name. Joined to "-i", a
      // source that starts with "-" cannot be taken for an option of its own.
      c.argv.insert(c.argv.end(), {"-i" + source, "-o" + output, "-w" + std::to_string(v.width),
                                   "-h" + std::to_string(v.height),
                                   "-a" + std::to_string(v.rotate) + FitSuffix(v.fit, v.stretch)});
      break;
    }
    case Conversion::Text:
    case Conversion::Word: {
      const bool text = conversion == Conversion::Text;
      c.argv.insert(c.argv.end(), {"-i" + source, "-o" + output, "-w" + std::to_string(text ? o.TXTWIDTH : o.DOCWIDTH),
                                   "-h" + std::to_string(text ? o.TXTHEIGHT : o.DOCHEIGHT)});
      break;
    }
    case Conversion::Excel:
    case Conversion::Mht: c.argv.insert(c.argv.end(), {source, output}); break;
    case Conversion::Drawing:
      c.argv.insert(c.argv.end(), {source, output, std::to_string(o.DWGWIDTH), std::to_string(o.DWGHEIGHT)});
      break;
    // Web has returned above; the case only keeps the switch complete.
    case Conversion::Web: break;
  }
  return c;
}

}  // namespace tkr::conversion
