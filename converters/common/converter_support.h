#pragma once
// What the converter programs share: running an outside tool with a time
// limit, a scratch folder of their own beside the output, handing LibreOffice
// a document, checking and placing the PDF they made.
//
// Every converter writes its PDF under a temporary name and renames it onto
// the output name only when it has at least one page, so that the caller
// never finds a half-written or empty file under the name it asked for.
#include <chrono>
#include <string>
#include <vector>

namespace tkr::converters {

// The time an outside tool gets before it is ended (its whole process group
// when the converter leads one).
inline constexpr std::chrono::minutes kToolLimit{10};

struct ToolResult {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;  // the tool's exit status when it ended by itself
  std::string error;  // why it did not start, or how it ended
};

// Runs `argv` (argv[0] an absolute path) and waits for it, at most `limit`.
ToolResult RunTool(const std::vector<std::string>& argv, std::chrono::seconds limit,
                   const std::vector<std::string>& environment = {});

// A folder made with mkdtemp beside `besideFile` (in the same folder), removed
// with everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& besideFile);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }  // no trailing "/"
  const std::string& Error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

// The path made absolute, so that a name beginning with "-" never reads as a
// tool's option.
std::string AbsolutePath(const std::string& path);

// The lower-case extension of a file name without its dot ("" when none).
std::string LowerExtension(const std::string& path);

// Copies `source` into `folder` as "input.<ext>": the tools then see a plain
// name whatever bytes the document's own name holds, and two conversions of
// documents with the same name never meet. "" with the reason on failure.
std::string StageInput(const std::string& source, const std::string& folder, const std::string& ext,
                       std::string& why);

// Pages of a PDF file; 0 when it cannot be read.
int PdfPageCount(const std::string& file);

// Scales every page of `file` into a page of width x height points, keeping
// its proportions and centring it. False with the reason on failure.
bool FitPagesInto(const std::string& file, int width, int height, std::string& why);

// Checks that `produced` is a PDF of at least one page and renames it onto
// `output` (replacing a file of that name). False with the reason otherwise;
// `produced` is then removed.
bool PlaceOutput(const std::string& produced, const std::string& output, std::string& why);

// Converts `input` with LibreOffice headless into a PDF in `scratch`, with a
// profile of its own in `scratch`. `importFilter` names the import filter
// ("" lets LibreOffice choose); `exportFilter` the PDF export filter. Returns
// the PDF made, or "" with the reason.
std::string OfficeToPdf(const std::string& input, const std::string& scratch, const std::string& importFilter,
                        const std::string& exportFilter, std::string& why);

// Writes "<program>: <text>" to standard error and returns the failure code 1.
int Fail(const char* program, const std::string& text);

// Makes the converter the leader of its process group when it is not one
// already, so that at its own time limit it can end the tools it started
// (and their children) without touching the caller's processes.
void PrepareToolGroup();

}  // namespace tkr::converters
