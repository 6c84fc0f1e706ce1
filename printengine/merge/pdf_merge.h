#pragma once
// One merged PDF document built from many files through vellumcore.so: each
// file is checked and appended as it comes, and the document is written once,
// atomically, at the end, so that a group of n files costs one pass over
// them instead of n rewrites of a growing file.
#include <memory>
#include <string>

namespace tkr {

class PdfMerge {
 public:
  // `library`: the path of vellumcore.so (normally beside the program).
  explicit PdfMerge(std::string library);
  ~PdfMerge();
  PdfMerge(const PdfMerge&) = delete;
  PdfMerge& operator=(const PdfMerge&) = delete;

  // Appends the pages first..last of the file (a last page past the end means
  // to the end). Empty when the file joined, else why it did not; a file that
  // did not join leaves nothing of itself in the document.
  std::string Add(const std::string& file, const std::string& password, int firstPage, int lastPage);
  // Writes the document over `path` atomically and starts a new, empty one.
  // Empty when written, else why not (the file is then left as it was).
  std::string Save(const std::string& path);
  // Forgets the document without writing it.
  void Discard();
  // Files in the document so far.
  int Files() const { return files_; }

 private:
  struct Library;
  std::string Open();
  std::string Reason(const std::string& file);

  std::string path_;
  std::unique_ptr<Library> lib_;
  int session_ = 0;
  int files_ = 0;
};

}  // namespace tkr
