// Satchelry.so: takes the embedded files out of PDF portfolios and the files
// attached to PDF pages (on qpdf).
//
// A portfolio is a document whose catalog has a /Collection; its items are
// the files of the EmbeddedFiles name tree, in the tree's order. Attachments
// are the files of the pages' FileAttachment annotations, page by page.
//
// The names stored in a PDF are outside input: only their last component is
// used, with control characters, separators and a leading "." replaced; a
// taken name gets a number ("a-1.pdf"); nothing is written through a link and
// a file appears under its name only once it is complete.
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rar/confined_output.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint64_t kMaxFileBytes = 4ull << 30;

int g_renameMode = 0;
int g_renameCounter = 0;
int g_status = 0;
std::string g_lastFile;                 // what GetFilenames returns
std::vector<std::string> g_extracted;   // what ExtractPortfolio(Annot) wrote, for GetFilenameNo

class ConfinedSink final : public Pipeline {
 public:
  explicit ConfinedSink(tkr::archive::ConfinedFile& file) : Pipeline("satchelry", nullptr), file_(file) {}
  void write(unsigned char const* data, size_t len) override {
    written_ += len;
    if (written_ > kMaxFileBytes) throw std::runtime_error("embedded file too large");
    if (len && !file_.Write(data, len)) throw std::runtime_error("cannot write");
  }
  void finish() override {}

 private:
  tkr::archive::ConfinedFile& file_;
  uint64_t written_ = 0;
};

// The last component of a stored name, made safe for a file name.
std::string SafeBaseName(const std::string& stored) {
  std::string name = stored;
  size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  for (char& c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '_';
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty() || name == "." || name == "..") name = "attachment";
  if (name.front() == '.') name.front() = '_';
  if (name.size() > 200) name.erase(0, name.size() - 200);
  return name;
}

std::vector<QPDFFileSpecObjectHelper> PortfolioItems(QPDF& pdf) {
  std::vector<QPDFFileSpecObjectHelper> items;
  if (!pdf.getRoot().getKey("/Collection").isDictionary()) return items;
  QPDFEmbeddedFileDocumentHelper files(pdf);
  for (auto& [key, attachment] : files.getEmbeddedFiles()) items.push_back(*attachment);
  return items;
}

std::vector<QPDFFileSpecObjectHelper> Attachments(QPDF& pdf) {
  std::vector<QPDFFileSpecObjectHelper> items;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
    for (auto& annot : page.getAnnotations("/FileAttachment")) {
      QPDFObjectHandle fs = annot.getObjectHandle().getKey("/FS");
      if (fs.isDictionary()) items.emplace_back(fs);
    }
  return items;
}

bool Open(QPDF& pdf, const char* path, const char* password) {
  if (!path || !*path) return false;
  try {
    pdf.setSuppressWarnings(true);
    pdf.processFile(path, password && *password ? password : nullptr);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// "folder" may end in a name prefix after its last "/" ("…/title-").
std::string WriteItem(QPDFFileSpecObjectHelper& attachment, const std::string& folder) {
  using namespace tkr::archive;
  size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string dir = folder.substr(0, slash == 0 ? 1 : slash);
  const std::string prefix = folder.substr(slash + 1);
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return {};
  std::string name = prefix + SafeBaseName(attachment.getFilename());
  if (g_renameMode != 0) name = std::to_string(g_renameCounter) + "_" + name;
  const ConfinedName confined = ConfineEntryName(SafeBaseName(name));
  if (!confined.ok()) return {};
  QPDFObjectHandle stream = attachment.getEmbeddedFileStream();
  if (!stream.isStream()) return {};
  ConfinedFile file;
  if (file.Open(dir, confined, ExistingFile::kUnique) != OutputProblem::kNone) return {};
  ConfinedSink sink(file);
  if (!stream.pipeStreamData(&sink, 0, qpdf_dl_all)) return {};
  if (file.Commit() != OutputProblem::kNone) return {};
  return file.FinalPath();
}

int CountOf(const char* path, const char* password, bool annotations) {
  QPDF pdf;
  if (!Open(pdf, path, password)) return 0;
  try {
    return static_cast<int>((annotations ? Attachments(pdf) : PortfolioItems(pdf)).size());
  } catch (const std::exception&) {
    return 0;
  }
}

void ExtractOne(const char* path, const char* folder, const char* password, int item, bool annotations) {
  g_lastFile.clear();
  QPDF pdf;
  if (!folder || !Open(pdf, path, password)) return;
  try {
    auto items = annotations ? Attachments(pdf) : PortfolioItems(pdf);
    if (item < 1 || item > static_cast<int>(items.size())) return;
    g_lastFile = WriteItem(items[item - 1], folder);
    g_status = item;
  } catch (const std::exception&) {
    g_lastFile.clear();
  }
}

int ExtractAll(const char* path, const char* folder, const char* password, bool annotations) {
  g_extracted.clear();
  QPDF pdf;
  if (!folder || !Open(pdf, path, password)) return 0;
  try {
    auto items = annotations ? Attachments(pdf) : PortfolioItems(pdf);
    for (auto& attachment : items) {
      std::string written = WriteItem(attachment, folder);
      if (!written.empty()) g_extracted.push_back(written);
    }
  } catch (const std::exception&) {
  }
  return static_cast<int>(g_extracted.size());
}

}  // namespace

EXPORT int GetFileCount(const char* pdf, const char* password) { return CountOf(pdf, password, false); }
EXPORT int GetFileCountAnnot(const char* pdf, const char* password) { return CountOf(pdf, password, true); }
EXPORT void ExtractPortfolioItem(const char* pdf, char* folder, const char* password, int item) {
  ExtractOne(pdf, folder, password, item, false);
}
EXPORT void ExtractPortfolioAnnotItem(const char* pdf, char* folder, const char* password, int item) {
  ExtractOne(pdf, folder, password, item, true);
}
EXPORT int ExtractPortfolio(const char* pdf, char* folder, const char* password) {
  return ExtractAll(pdf, folder, password, false);
}
EXPORT int ExtractPortfolioAnnot(const char* pdf, char* folder, const char* password) {
  return ExtractAll(pdf, folder, password, true);
}
EXPORT const char* GetFilenames() { return g_lastFile.c_str(); }
EXPORT const char* GetFilenameNo(int n) {
  static const std::string empty;
  return n >= 1 && n <= static_cast<int>(g_extracted.size()) ? g_extracted[n - 1].c_str() : empty.c_str();
}
EXPORT int GetProcessingStatus() { return g_status; }
EXPORT void Rename(int mode, int counter) {
  g_renameMode = mode;
  g_renameCounter = counter;
}
