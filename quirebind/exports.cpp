// The exports that read and write PDF files through vellumcore.so. Each one
// runs in the same frame: its own runner, its own library binding, its own
// copies of the texts, everything released before it returns.
#include "quirebind/quirebind.h"

#include "quirebind/pdf_runner.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

using tkr::quirebind::PdfLibraryBinding;
using tkr::quirebind::PdfRunner;

namespace {

// Something unexpected inside this library itself (out of memory).
constexpr int kUnexpected = -1;

PdfRunner g_sharedRunner;  // read only by GetStatus

template <class Fn>
int Operation(int whenMissing, int whenUnexpected, Fn&& fn) {
  try {
    PdfLibraryBinding lib;
    if (lib.missing) return whenMissing;
    return fn(lib);
  } catch (...) {
    return whenUnexpected;
  }
}

// Cuts the selected document down to first..last. Pages after the range go
// first, so that the first page still counts in the source's own numbering.
void TrimToRange(PdfLibraryBinding& lib, int first, int last) {
  if (last < 0) last += lib.DPLPageCount(lib.instance);
  if (last < lib.DPLPageCount(lib.instance))
    lib.DPLDeletePages(lib.instance, last + 1, lib.DPLPageCount(lib.instance));
  if (first > 1) lib.DPLDeletePages(lib.instance, 1, first - 1);
}

int LoadFailed(PdfLibraryBinding& lib) { return -300 - lib.LastError(); }
int SaveFailed(PdfLibraryBinding& lib) { return -400 - lib.LastError(); }

// The two-file append. Both sources are loaded and joined before the output
// is touched, so a missing or damaged second file leaves the old output as
// it was instead of a file holding only the first file's pages.
int QuirebindTwoFiles(const char* first, const char* second, const char* output, const char* password,
                      const char* title) {
  return Operation(-2, kUnexpected, [&](PdfLibraryBinding& lib) {
    PdfRunner runner(first, output, password, title);
    runner.secondFile = PdfRunner::Text(second);
    const int in = lib.instance;

    if (!lib.DPLLoadFromFile(in, runner.firstFile.c_str(), runner.password.c_str())) return LoadFailed(lib);
    int firstDoc = lib.DPLSelectedDocument(in);
    if (!lib.DPLLoadFromFile(in, runner.secondFile.c_str(), runner.password.c_str())) return LoadFailed(lib);
    int secondDoc = lib.DPLSelectedDocument(in);
    lib.DPLSelectDocument(in, firstDoc);
    lib.DPLMergeDocument(in, secondDoc);
    // An output that is not there counts as removed; a folder is never one.
    if (::unlink(runner.outputFile.c_str()) != 0 && errno != ENOENT) return -5;
    if (!lib.DPLAppendToFile(in, runner.outputFile.c_str())) return SaveFailed(lib);
    return 1;
  });
}

struct Range {
  bool used = false;
  int first = 0;
  int last = 0;
};

struct Outline {
  bool used = false;
  const char* title = nullptr;
  int parent = 0;
};

int QuirebindInto(const char* source, const char* destination, const char* password, Range range,
                  Outline outline) {
  return Operation(-2, kUnexpected, [&](PdfLibraryBinding& lib) {
    PdfRunner runner(source, destination, password, outline.used ? outline.title : nullptr);
    const int in = lib.instance;

    // Appending file by file costs only the new file: the update goes after
    // what is there. A file that cannot take one is rewritten whole below.
    if (!outline.used) {
      int rc = lib.DPLAppendIncremental(in, runner.outputFile.c_str(), runner.firstFile.c_str(),
                                        runner.password.c_str(), range.used ? range.first : 1,
                                        range.used ? range.last : INT_MAX);
      if (rc == 1) return 1;
      // A range that leaves no page goes the old way, which appends nothing.
      int e = rc == 0 ? lib.LastError() : 0;
      if (rc == 0 && e != 6) return e == 4 ? -400 - e : -300 - e;
    }

    if (!lib.DPLLoadFromFile(in, runner.outputFile.c_str(), runner.password.c_str())) return LoadFailed(lib);
    int dest = lib.DPLSelectedDocument(in);
    int pagesBefore = outline.used ? lib.DPLPageCount(in) : 0;
    if (!lib.DPLLoadFromFile(in, runner.firstFile.c_str(), runner.password.c_str())) return LoadFailed(lib);
    int src = lib.DPLSelectedDocument(in);
    if (range.used) TrimToRange(lib, range.first, range.last);
    lib.DPLSelectDocument(in, dest);
    lib.DPLMergeDocument(in, src);
    if (outline.used) {
      double top = lib.DPLPageHeight(in);
      lib.DPLNewOutline(in, outline.parent, runner.outlineTitle.c_str(), pagesBefore + 1, top);
    }
    if (!lib.DPLSaveToFile(in, runner.outputFile.c_str())) return SaveFailed(lib);
    return 1;
  });
}

int CreateFromRange(const char* source, const char* destination, const char* password, Range range,
                    Outline outline) {
  return Operation(-2, kUnexpected, [&](PdfLibraryBinding& lib) {
    PdfRunner runner(source, destination, password, outline.used ? outline.title : nullptr);
    const int in = lib.instance;

    if (!lib.DPLLoadFromFile(in, runner.firstFile.c_str(), runner.password.c_str())) return LoadFailed(lib);
    int doc = lib.DPLSelectedDocument(in);
    TrimToRange(lib, range.first, range.last);
    if (outline.used) {
      double top = lib.DPLPageHeight(in);
      lib.DPLNewOutline(in, outline.parent, runner.outlineTitle.c_str(), 1, top);
    }
    if (!lib.DPLSaveToFile(in, runner.outputFile.c_str())) return SaveFailed(lib);
    lib.DPLRemoveDocument(in, doc);
    return 1;
  });
}

}  // namespace

extern "C" {

int getQuirebindFile(char* firstFile, char* secondFile, char* outputFile, char* password) {
  return QuirebindTwoFiles(firstFile, secondFile, outputFile, password, nullptr);
}

int getQuirebindFileWithBookmark(char* firstFile, char* secondFile, char* outputFile, char* password,
                                 char* outlineTitle, int, int) {
  // The same two-file append: the title is taken, but no outline entry is
  // made (the page-range forms are the ones that make entries).
  return QuirebindTwoFiles(firstFile, secondFile, outputFile, password, outlineTitle);
}

int getQuirebindToFile(char* sourceFile, char* destinationFile, char* password) {
  return QuirebindInto(sourceFile, destinationFile, password, Range{}, Outline{});
}

int getQuirebindToFilePages(char* sourceFile, char* destinationFile, char* password, int firstPage,
                            int lastPage) {
  return QuirebindInto(sourceFile, destinationFile, password, Range{true, firstPage, lastPage}, Outline{});
}

int getQuirebindToFilePagesWithBookmark(char* sourceFile, char* destinationFile, char* password, int firstPage,
                                        int lastPage, char* outlineTitle, int outlineParent, int) {
  return QuirebindInto(sourceFile, destinationFile, password, Range{true, firstPage, lastPage},
                       Outline{true, outlineTitle, outlineParent});
}

int getCreatePDFToFilePages(char* sourceFile, char* destinationFile, char* password, int firstPage,
                            int lastPage) {
  return CreateFromRange(sourceFile, destinationFile, password, Range{true, firstPage, lastPage}, Outline{});
}

int getCreatePDFToFilePagesWithBookmark(char* sourceFile, char* destinationFile, char* password, int firstPage,
                                        int lastPage, char* outlineTitle, int outlineParent, int) {
  return CreateFromRange(sourceFile, destinationFile, password, Range{true, firstPage, lastPage},
                         Outline{true, outlineTitle, outlineParent});
}

int getPageCount(char* file, char* password) {
  return Operation(0, 0, [&](PdfLibraryBinding& lib) {
    PdfRunner runner(file, nullptr, password);
    if (!lib.DPLLoadFromFile(lib.instance, runner.firstFile.c_str(), runner.password.c_str())) {
      (void)lib.LastError();
      return 0;
    }
    lib.DPLSelectedDocument(lib.instance);
    return lib.DPLPageCount(lib.instance);
  });
}

int changeBackground(char* inputFile, char* outputFile, char* password, int transparency, double red,
                     double green, double blue, int mode) {
  return Operation(0, 0, [&](PdfLibraryBinding& lib) {
    PdfRunner runner(inputFile, outputFile, password);
    const int in = lib.instance;
    if (!lib.DPLLoadFromFile(in, runner.firstFile.c_str(), runner.password.c_str())) return 0;
    // Only the first page gets the background.
    int lastPage = lib.DPLPageCount(in) < 1 ? lib.DPLPageCount(in) : 1;
    for (int page = 1; page <= lastPage; ++page) {
      // A page whose content cannot be captured is left alone: drawing the
      // box over it would hide what it shows.
      int capture = lib.DPLCapturePage(in, page);
      if (capture <= 0) return 0;
      lib.DPLSelectPage(in, page);
      lib.DPLSetFillColor(in, red, green, blue);
      lib.DPLSetTransparency(in, transparency);
      lib.DPLSetOrigin(in, 1);
      double w = lib.DPLPageWidth(in);
      double h = lib.DPLPageHeight(in);
      if (mode == 1)
        lib.DPLDrawBox(in, w - 100, 0, w - 100, h, 1);
      else
        lib.DPLDrawBox(in, 0, 0, w, h, 1);
      if (!lib.DPLDrawCapturedPage(in, capture, 0, 0, lib.DPLPageWidth(in), lib.DPLPageHeight(in))) return 0;
    }
    if (!lib.DPLSaveToFile(in, runner.outputFile.c_str())) return 0;
    return 1;
  });
}

// Kept for callers bound to it: it resizes nothing and always answers 0.
int ResizePages(char*, char*, char*) { return 0; }

int GetStatus(void) { return g_sharedRunner.status; }

}  // extern "C"
