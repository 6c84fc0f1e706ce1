// The two exports that hand their work to the bookmark program Tessarine.
// The command line keeps its eight tokens, but the password token is always
// empty: the password itself travels on Tessarine's standard input, where no
// other user can read it from the process table.
#include "quirebind/quirebind.h"

#include "quirebind/pdf_runner.h"

#include <cstdlib>
#include <string>
#include <vector>

using tkr::quirebind::Log;
using tkr::quirebind::OwnFolder;
using tkr::quirebind::PdfRunner;

namespace {

constexpr int kDefaultLimitSeconds = 300;

int LimitSeconds() {
  if (const char* text = std::getenv("TKR_TESSARINE_TIMEOUT")) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && v > 0 && v <= 86400) return static_cast<int>(v);
  }
  return kDefaultLimitSeconds;
}

std::vector<std::string> Tokens(const PdfRunner& r, const std::string& destination, char mode, bool hasParent) {
  return {r.firstFile, destination, std::string(), r.outlineTitle, std::string(1, mode), r.outputFile,
          std::string(), hasParent ? "1" : "0"};
}

// The command line as it would read on one line, for the log.
std::string CommandLine(const std::vector<std::string>& tokens) {
  std::string line;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i) line += ' ';
    bool quoted = i != 4 && i != 7;
    line += quoted ? "\"" + tokens[i] + "\"" : tokens[i];
  }
  return line;
}

int RunTessarine(PdfRunner& runner, const std::vector<std::string>& tokens) {
  std::vector<std::string> args{"Tessarine"};
  args.insert(args.end(), tokens.begin(), tokens.end());
  return runner.runHelperAndWait(OwnFolder() + "Tessarine", args, runner.password, LimitSeconds());
}

}  // namespace

extern "C" {

int getQuirebindToFileWithBookmark(char* sourceFile, char* destinationFile, char* password, char* outlineTitle,
                                   int outlineParent, int type) {
  try {
    PdfRunner runner(sourceFile, destinationFile, password, outlineTitle);
    std::vector<std::string> tokens;
    if (outlineParent != 0) {
      tokens = Tokens(runner, runner.outputFile, '1', true);
    } else {
      tokens = Tokens(runner, runner.outputFile, '1', false);
      if (type == 1) {
        Log("type==1, New1 " + runner.outlineTitle + "\r\n" + CommandLine(tokens));
        tokens = Tokens(runner, runner.outputFile + "_ban1.pdf", '9', false);
        Log("corrected, type==1, New1 " + runner.outlineTitle + "\r\n" + CommandLine(tokens));
      }
    }
    return RunTessarine(runner, tokens);
  } catch (...) {
    return -1;
  }
}

int getCreatePDFToFileWithBookmark(char* sourceFile, char* destinationFile, char* password, char* outlineTitle,
                                   int outlineParent, int) {
  try {
    PdfRunner runner(sourceFile, destinationFile, password, outlineTitle);
    return RunTessarine(runner, Tokens(runner, runner.outputFile, '0', outlineParent != 0));
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
