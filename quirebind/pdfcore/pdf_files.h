#pragma once
// The qpdf work shared by vellumcore.so and Tessarine: opening a PDF file with
// a clear reason when it cannot be opened, writing one without ever leaving a
// half-written file, and outline entries (qpdf reads outlines but cannot make
// them, so they are built here by hand).
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tkr::pdf {

// Error codes, shared with the DPL calls of vellumcore.so (see vellumcore.h).
enum Error : int {
  kOk = 0,
  kCannotOpen = 1,     // missing or unreadable file
  kDamaged = 2,        // not a PDF, or damaged beyond repair
  kPassword = 3,       // encrypted, and the password does not open it
  kCannotWrite = 4,    // the result could not be written
  kBadArgument = 5,    // unknown instance, document or capture
  kNoPages = 6,        // a document without pages is never written
  kPageRange = 7,      // page number outside the document
  kInternal = 8,       // out of memory or another unexpected failure
};

struct Result {
  int code = kOk;
  std::string text;  // the reason, in the program's own words
  explicit operator bool() const { return code == kOk; }
};

// Opens `path` with `password`. Recoverable damage is repaired silently, as
// PDF readers do; a file whose page tree cannot be read, or leads back into
// itself, is refused. A page tree nested more than a few dozen levels deep is
// flattened as it is loaded, so that no depth needs a deep stack.
Result Load(const std::string& path, const std::string& password, std::shared_ptr<QPDF>& out);
// The same without reading the page tree first (for a file that only gets
// pages added at its root).
Result LoadLazily(const std::string& path, const std::string& password, std::shared_ptr<QPDF>& out);

// Writes `pdf` to `path` through a temporary file in the same folder that is
// synced and renamed over `path`: on failure `path` is left as it was and no
// temporary file stays behind. A document without pages is refused.
Result WriteAtomic(QPDF& pdf, const std::string& path);

int PageCount(QPDF& pdf);

// The lower-left and upper-right corners of the page's MediaBox (inherited
// boxes included), normalised so that x0 <= x1 and y0 <= y1.
struct Box {
  double x0 = 0, y0 = 0, x1 = 612, y1 = 792;
  double Width() const { return x1 - x0; }
  double Height() const { return y1 - y0; }
};
Box MediaBox(QPDFObjectHandle page);

// The outline items of the document in depth-first order; item ids count from
// 1 in that order. Cycles and absurd depths in a damaged outline are cut off.
std::vector<QPDFObjectHandle> OutlineItems(QPDF& pdf);

// Adds an outline entry with `title` (UTF-8) as the last child of the item
// with id `parentId` (0, or an id that does not exist: the top level). It
// leads to page `pageIndex` (from 0) at the vertical position `top` in the
// page's user space. Returns the new item's id, or 0 when the page does not
// exist.
int AddOutline(QPDF& pdf, int parentId, const std::string& title, int pageIndex, double top);

// Appends every page of `from` to `to` (`from` must stay alive until `to` is
// written: qpdf copies stream data lazily). The pages keep their form fields
// and links, and the outline of `from` follows the outline of `to`.
void AppendPages(QPDF& to, QPDF& from);

// Appends the pages firstPage..lastPage of `source` (see PageSpan) to the PDF
// file `path` as an incremental update written after its last byte: the
// copied objects, a page tree node of their own, new versions of the few
// small page tree nodes above it (and of the outline and form objects that
// change), and a cross-reference stream chained to the old section by /Prev.
// Objects other than streams go into one compressed object stream. Of the
// merged file only the last cross-reference section is read, and what it
// lists: its trailer, catalog, the right edge of its page tree and the
// outline's root and last entry; the whole file is read only on its first
// such update, or when the source brings form fields or named destinations.
// So the cost and the bytes of an append follow the source, not the merged
// file.
// The file is valid at every moment: the update ends in a startxref that
// leads to the old section until the rest is on disk, and only then to its
// own. A kill or a crash can leave a finished or an unfinished update; every
// reader reads the last finished one, and the next append cuts the
// unfinished one off. A failure leaves the old file as it was. Updates of
// one file wait for one another.
// `unsuitable` is set, with nothing done, when the file cannot take such an
// update (encrypted, its last cross-reference section not found, repaired
// on loading, not writable in place, reached through a link or known by
// other names, an outline or form field not stored as an object of its
// own); the caller then rewrites it whole.
Result AppendIncremental(const std::string& path, const std::string& source, const std::string& password,
                         int firstPage, int lastPage, bool& unsuitable);

// Which pages of a document a page range selects: a first page of 1 or less
// means from the start; a negative last page counts back from the end; a last
// page at or beyond the page count means to the end. Indexes from 0.
std::pair<int, int> PageSpan(int pageCount, int firstPage, int lastPage);

// The named destinations of a document being built up from sources: those
// named by a name object (the catalog's /Dests dictionary) and those named by
// a string (the /Dests name tree). A source's destinations come along with
// its pages; a name the document already uses is given a new one, and the
// outline entries and links that came with the source are changed to match.
class NamedDests {
 public:
  // Takes the destinations `pdf` has (a damaged name tree gives what can be
  // read of it).
  void Read(QPDF& pdf);
  // Copies the destinations of `from` into `to`, after its pages
  // (`newPages`, the copies in `to`) and its outline entries (`outlineTop`,
  // the copied top-level items) were. A destination whose page was not
  // copied is left out. Returns false when `from` has none.
  bool Carry(QPDF& to, QPDF& from, const std::vector<QPDFObjectHandle>& newPages,
             const std::vector<QPDFObjectHandle>& outlineTop);
  // Makes them the destinations of `pdf`, as new objects; the catalog is
  // changed, no object that was there before is.
  void Store(QPDF& pdf) const;
  bool Empty() const { return names_.empty() && strings_.empty(); }
  // Each destination: those named by a name object, then those named by a
  // string, each in byte order of its name.
  void Each(const std::function<void(bool byName, const std::string& key, QPDFObjectHandle value)>& visit) const;

 private:
  bool Taken(const std::string& key) const { return names_.count(key) || strings_.count(key); }
  std::map<std::string, QPDFObjectHandle> names_;    // without the leading slash
  std::map<std::string, QPDFObjectHandle> strings_;  // the string's bytes
};

// One merged document built from many sources in a single pass: each source
// is loaded, checked and appended as it comes, so that its caller learns at
// once whether that source joined; the result is written once, at the end.
// A source that fails leaves nothing of itself in the merged document.
class MergeSession {
 public:
  MergeSession();
  ~MergeSession();
  MergeSession(const MergeSession&) = delete;
  MergeSession& operator=(const MergeSession&) = delete;

  // Appends the pages firstPage..lastPage of the source (see PageSpan). A
  // range that leaves no page fails the source with kNoPages.
  Result Add(const std::string& path, const std::string& password, int firstPage = 1, int lastPage = INT_MAX);
  // Writes the merged document atomically (see WriteAtomic).
  Result Write(const std::string& path);
  int Pages() const { return pages_; }
  int Sources() const { return static_cast<int>(sources_.size()); }

 private:
  std::unique_ptr<QPDF> out_;
  std::unique_ptr<QPDFAcroFormDocumentHelper> forms_;
  std::vector<std::shared_ptr<QPDF>> sources_;  // their streams are read when the result is written
  NamedDests dests_;
  int pages_ = 0;
};

}  // namespace tkr::pdf
