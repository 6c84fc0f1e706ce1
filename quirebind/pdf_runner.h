#pragma once
// The frame every export shares: a PdfRunner per call holding its own copies
// of the text arguments, and a PdfLibraryBinding per PDF operation that loads
// vellumcore.so from this library's own folder, binds its calls by name and
// releases everything again on every path.
#include <string>
#include <vector>

namespace tkr::quirebind {

// The folder this library was loaded from, with a trailing "/".
std::string OwnFolder();

// One line on standard error: the library shows no message boxes.
void Log(const std::string& text);

class PdfRunner {
 public:
  PdfRunner() = default;
  // Own copies of a call's text arguments (a null pointer is empty text).
  PdfRunner(const char* first, const char* output, const char* pass, const char* title = nullptr)
      : firstFile(Text(first)), outputFile(Text(output)), password(Text(pass)), outlineTitle(Text(title)) {}

  std::string firstFile;
  std::string secondFile;
  std::string outputFile;
  std::string password;
  std::string outlineTitle;
  int status = 0;

  static std::string Text(const char* arg) { return arg ? std::string(arg) : std::string(); }

  // Starts `program` with `args` (argv[0] is the program's file name), hands
  // `secret` to it on standard input and waits for its end, at most
  // `limitSeconds`; at the limit it is ended. Returns the export's result.
  int runHelperAndWait(const std::string& program, const std::vector<std::string>& args,
                       const std::string& secret, int limitSeconds);
};

#define TKR_DPL_CALLS(X)                                                       \
  X(DPLCreateLibrary, int, (void))                                             \
  X(DPLReleaseLibrary, int, (int))                                             \
  X(DPLLoadFromFile, int, (int, const char*, const char*))                     \
  X(DPLSelectedDocument, int, (int))                                           \
  X(DPLSelectDocument, int, (int, int))                                        \
  X(DPLMergeDocument, int, (int, int))                                         \
  X(DPLAppendToFile, int, (int, const char*))                                  \
  X(DPLSaveToFile, int, (int, const char*))                                    \
  X(DPLRemoveDocument, int, (int, int))                                        \
  X(DPLPageCount, int, (int))                                                  \
  X(DPLDeletePages, int, (int, int, int))                                      \
  X(DPLNewOutline, int, (int, int, const char*, int, double))                  \
  X(DPLPageHeight, double, (int))                                              \
  X(DPLPageWidth, double, (int))                                               \
  X(DPLSelectPage, int, (int, int))                                            \
  X(DPLCapturePage, int, (int, int))                                           \
  X(DPLDrawCapturedPage, int, (int, int, double, double, double, double))      \
  X(DPLDrawBox, int, (int, double, double, double, double, int))               \
  X(DPLSetFillColor, int, (int, double, double, double))                       \
  X(DPLSetTransparency, int, (int, int))                                       \
  X(DPLSetOrigin, int, (int, int))                                             \
  X(DPLLastErrorCode, int, (int))                                              \
  X(DPLAppendIncremental, int, (int, const char*, const char*, const char*, int, int))

class PdfLibraryBinding {
 public:
  PdfLibraryBinding();
  ~PdfLibraryBinding();
  PdfLibraryBinding(const PdfLibraryBinding&) = delete;
  PdfLibraryBinding& operator=(const PdfLibraryBinding&) = delete;

  bool missing = false;
  int instance = 0;

#define TKR_DPL_MEMBER(name, ret, args) ret(*name) args = nullptr;
  TKR_DPL_CALLS(TKR_DPL_MEMBER)
#undef TKR_DPL_MEMBER

  // The library's error code for the call that just failed.
  int LastError() { return DPLLastErrorCode ? DPLLastErrorCode(instance) : 0; }

 private:
  void* module_ = nullptr;
};

}  // namespace tkr::quirebind
