/*
 * Drives a PDF library, loaded at run time, to append files to one document and write it out. The
 * first Add loads the library and opens a merge session, later ones reuse both, and Save writes
 * the session and closes it. The library instance outlives the session, so the next Add only
 * begins a new one.
 */
#include "printengine/merge/pdf_merge.h"

#include "platform/core/helper_module.h"

#include <type_traits>

namespace tkr {

struct PdfMerge::Library {
  CheckedLibrary module;
  int instance = 0;
  int (*create)() = nullptr;
  int (*release)(int) = nullptr;
  int (*lastError)(int) = nullptr;
  int (*begin)(int) = nullptr;
  int (*add)(int, int, const char*, const char*, int, int) = nullptr;
  int (*save)(int, int, const char*) = nullptr;
  int (*end)(int, int) = nullptr;

  // The destructor body runs before the module member is destroyed, so release is still callable
  // here.
  ~Library() {
    if (instance > 0 && release) release(instance);
  }
};

PdfMerge::PdfMerge(std::string library) : path_(std::move(library)) {}

// The session must end while lib_ still holds its instance.
PdfMerge::~PdfMerge() { Discard(); }

std::string PdfMerge::Open() {
  if (lib_) return {};
  // Kept local until the calls are bound and the instance has started. A failure leaves lib_ null,
  // and the next Add tries again.
  auto lib = std::make_unique<Library>();
  std::string problem;
  if (!lib->module.Load(path_, problem)) return "The PDF library " + path_ + " could not be loaded: " + problem;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib->module.Entry(name));
    return fn != nullptr;
  };
  if (!bind(lib->create, "DPLCreateLibrary") || !bind(lib->release, "DPLReleaseLibrary") ||
      !bind(lib->lastError, "DPLLastErrorCode") || !bind(lib->begin, "DPLMergeBegin") ||
      !bind(lib->add, "DPLMergeAdd") || !bind(lib->save, "DPLMergeSave") || !bind(lib->end, "DPLMergeEnd"))
    return "The PDF library " + path_ + " lacks the merge calls.";
  lib->instance = lib->create();
  if (lib->instance <= 0) return "The PDF library " + path_ + " could not be started.";
  lib_ = std::move(lib);
  return {};
}

// Reads the instance's last error, so it must follow the failed call directly. Save therefore
// calls it before Discard.
std::string PdfMerge::Reason(const std::string& file) {
  switch (lib_->lastError(lib_->instance)) {
    case 1: return file + " is missing or cannot be read.";
    case 2: return file + " is not a PDF file or is damaged.";
    case 3: return "The PDF open password does not open " + file + ".";
    case 4: return "The merged file " + file + " could not be written.";
    case 6: return "The page range leaves no page of " + file + ".";
    case 8: return "Not enough memory for " + file + ".";
    default: return "The PDF library failed on " + file + ".";
  }
}

std::string PdfMerge::Add(const std::string& file, const std::string& password, int firstPage, int lastPage) {
  if (std::string problem = Open(); !problem.empty()) return problem;
  if (session_ <= 0) {
    files_ = 0;
    session_ = lib_->begin(lib_->instance);
    if (session_ <= 0) return "The PDF library could not start a merged file.";
  }
  // A refused file is not counted, but the session stays open with the files that joined earlier.
  if (lib_->add(lib_->instance, session_, file.c_str(), password.c_str(), firstPage, lastPage) != 1)
    return Reason(file);
  ++files_;
  return {};
}

std::string PdfMerge::Save(const std::string& path) {
  if (!lib_ || session_ <= 0 || files_ == 0) return "There is nothing to write into " + path + ".";
  std::string problem;
  if (lib_->save(lib_->instance, session_, path.c_str()) != 1) problem = Reason(path);
  // The session ends after a failed save too, so another try has to add the files again.
  Discard();
  return problem;
}

void PdfMerge::Discard() {
  if (lib_ && session_ > 0) lib_->end(lib_->instance, session_);
  session_ = 0;
  files_ = 0;
}

}  // namespace tkr
