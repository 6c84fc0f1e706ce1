#pragma once
// What a document's own name and its command file say about its printing:
// "[TKRCOPIES" and a number sets its copies, "[TKRCOPIESR" and a number
// prints its row that many times, and "<document>.tkr" holds command-line
// options for that document alone.
#include <string>
#include <string_view>
#include <vector>

namespace tkr {

class ColorListCtrl;

// The number of a marker in `name` (the six characters after it, leading
// digits only); 0 when the marker is not there or has no number above 0.
int CopiesMarkerNumber(std::string_view name, std::string_view marker);

// Every occurrence of the copies option of `params` ("-c" up to the next "|"
// or the end, as first found) replaced by "-c" and `copies`; `params`
// unchanged when it holds no "-c".
std::string ReplaceCopiesOption(const std::string& params, int copies);

// The tokens of a command file's text: at most its first 4095 bytes, split
// as the program's command line is (quotes stay and keep blanks inside a
// token, a blank ends a token and stays as its last character, the text after
// the last blank is a token too). Tokens are kept whole, whatever their
// length; at most 254 are taken, `dropped` counts the rest.
std::vector<std::string> CommandFileTokens(std::string_view text, int* dropped = nullptr);

// The options a command file may give: those that concern the document
// (its printer, copies, orientation, duplex, paper, tray, folders and
// per-file values). Every other option is left out.
bool IsDocumentOption(std::string_view token);

// What the markers and command files need of the rest of the program.
class DocumentMarkerHost {
 public:
  virtual ~DocumentMarkerHost() = default;
  virtual int SetCopies(int copies) = 0;
  virtual void Trace(const std::string& line) = 0;
  // Runs the command-line interpreter over the tokens (only document
  // options); afterwards the "-A" and "-R" values it holds.
  virtual void RunDocumentOptions(const std::vector<std::string>& tokens) = 0;
  virtual std::string CommandLineAddonParams() = 0;
  virtual std::string CommandLineProcessingParams() = 0;
};

class DocumentMarkers {
 public:
  DocumentMarkers(ColorListCtrl& list, DocumentMarkerHost& host) : list_(list), host_(host) {}

  // 1 with `count` set when the name holds the repeat marker; else 0 and 1.
  int ParseRepeatCopiesMarker(const std::string& name, int& count);
  // 1 when a copies marker was found and used.
  int ApplyCopiesMarker(const std::string& name, int row);
  // 1 when "<name>.tkr" was found and run; `row` may be -1.
  int ApplyDocumentCommandFile(const std::string& name, int row);

  bool copiesMarkerApplied = false;

 private:
  ColorListCtrl& list_;
  DocumentMarkerHost& host_;
};

}  // namespace tkr
