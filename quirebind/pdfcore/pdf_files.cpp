#include "quirebind/pdfcore/pdf_files.h"

#include "platform/core/atomic_file.h"

#include <qpdf/InputSource.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

namespace tkr::pdf {

namespace {

// A damaged outline can loop or nest without end; real ones stay far below.
constexpr int kMaxOutlineDepth = 64;
constexpr std::size_t kMaxOutlineItems = 100000;

Result Fail(int code, std::string text) { return {code, std::move(text)}; }

// qpdf's own file source seeks the stdio stream before nearly every read,
// which costs a system call each time; merging a batch re-reads the growing
// merged file once per appended file. This source reads with pread through a
// block cache instead. The descriptor stays open as long as the document, so
// a file replaced by rename meanwhile is still read whole.
class PreadInputSource : public InputSource {
 public:
  PreadInputSource(int fd, std::string name) : fd_(fd), name_(std::move(name)) { last_offset = 0; }
  ~PreadInputSource() override { ::close(fd_); }
  PreadInputSource(const PreadInputSource&) = delete;
  PreadInputSource& operator=(const PreadInputSource&) = delete;

  qpdf_offset_t findAndSkipNextEOL() override {
    char buf[4096];
    for (;;) {
      qpdf_offset_t at = pos_;
      std::size_t len = read(buf, sizeof buf);
      if (len == 0) return tell();
      const char* p1 = static_cast<const char*>(std::memchr(buf, '\r', len));
      const char* p2 = static_cast<const char*>(std::memchr(buf, '\n', len));
      const char* p = (p1 && p2) ? std::min(p1, p2) : (p1 ? p1 : p2);
      if (!p) continue;
      qpdf_offset_t result = at + (p - buf);
      seek(result + 1, SEEK_SET);
      char ch;
      while (read(&ch, 1) == 1) {
        if (ch != '\r' && ch != '\n') {
          unreadCh(ch);
          break;
        }
      }
      return result;
    }
  }
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return pos_; }
  void seek(qpdf_offset_t offset, int whence) override {
    qpdf_offset_t base = 0;
    if (whence == SEEK_CUR) {
      base = pos_;
    } else if (whence == SEEK_END) {
      struct stat st {};
      if (::fstat(fd_, &st) != 0) throw QPDFSystemError(name_ + ": seek", errno);
      base = st.st_size;
    }
    if (base + offset < 0) throw std::runtime_error(name_ + ": seek before the beginning of the file");
    pos_ = base + offset;
  }
  void rewind() override { pos_ = 0; }
  std::size_t read(char* buffer, std::size_t length) override {
    last_offset = pos_;
    std::size_t done = 0;
    while (done < length) {
      if (pos_ >= cacheStart_ && pos_ < cacheStart_ + cacheLen_) {
        std::size_t n = std::min<std::size_t>(length - done, cacheStart_ + cacheLen_ - pos_);
        std::memcpy(buffer + done, cache_ + (pos_ - cacheStart_), n);
        done += n;
        pos_ += n;
        continue;
      }
      if (length - done >= kBlock) {
        ssize_t n = Pread(buffer + done, length - done, pos_);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
        pos_ += n;
        continue;
      }
      ssize_t n = Pread(cache_, kBlock, pos_);
      cacheStart_ = pos_;
      cacheLen_ = n > 0 ? n : 0;
      if (n <= 0) break;
    }
    return done;
  }
  void unreadCh(char) override {
    if (pos_ > 0) --pos_;
  }

 private:
  static constexpr std::size_t kBlock = 65536;

  ssize_t Pread(char* into, std::size_t length, qpdf_offset_t at) {
    for (;;) {
      ssize_t n = ::pread(fd_, into, length, at);
      if (n >= 0) return n;
      if (errno != EINTR) throw QPDFSystemError(name_ + ": read", errno);
    }
  }

  int fd_;
  std::string name_;
  qpdf_offset_t pos_ = 0;
  qpdf_offset_t cacheStart_ = 0;
  qpdf_offset_t cacheLen_ = 0;
  char cache_[kBlock];
};

void CollectOutline(QPDFObjectHandle node, int depth, std::set<QPDFObjGen>& seen,
                    std::vector<QPDFObjectHandle>& out) {
  if (depth > kMaxOutlineDepth) return;
  for (QPDFObjectHandle kid = node.getKey("/First"); kid.isDictionary(); kid = kid.getKey("/Next")) {
    if (out.size() >= kMaxOutlineItems) return;
    if (kid.isIndirect() && !seen.insert(kid.getObjGen()).second) return;
    out.push_back(kid);
    CollectOutline(kid, depth + 1, seen, out);
  }
}

// qpdf walks the page tree recursively, one set of stack frames per level,
// both when it lists the pages and when it copies a page into another
// document; a tree some thousands of levels deep exhausts a worker thread's
// stack. A tree deeper than this is flattened here first, without recursion,
// the way qpdf itself flattens a tree before it adds or removes a page.
constexpr std::size_t kMaxNestedPageTree = 32;

// The page attributes a page takes from the nearest node above it that has
// them.
constexpr std::array<const char*, 4> kInheritedKeys = {"/MediaBox", "/CropBox", "/Resources", "/Rotate"};
using InheritedFrom = std::array<QPDFObjectHandle, kInheritedKeys.size()>;  // the node each comes from

struct PageTree {
  QPDFObjectHandle root;
  std::vector<std::pair<QPDFObjectHandle, InheritedFrom>> pages;  // in document order
  std::size_t depth = 0;
};

bool IsPageTreeNode(QPDFObjectHandle object) { return object.isDictionary() && object.hasKey("/Kids"); }

// Lists the pages without recursion. A node reached a second time, below
// itself or from another branch, is a loop; qpdf refuses both.
PageTree ReadPageTree(QPDF& pdf) {
  PageTree tree;
  // A catalog that points below the top of the tree is followed up to it, as
  // qpdf does.
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  std::set<QPDFObjGen> above;
  while (root.isDictionary() && root.hasKey("/Parent") && above.insert(root.getObjGen()).second)
    root = root.getKey("/Parent");
  if (!IsPageTreeNode(root)) return tree;
  tree.root = root;

  struct Level {
    QPDFObjectHandle kids;
    int next = 0;
    InheritedFrom from;
  };
  std::vector<Level> path;
  std::set<QPDFObjGen> visited;
  auto enter = [&](QPDFObjectHandle node, const InheritedFrom& from) {
    if (node.isIndirect() && !visited.insert(node.getObjGen()).second)
      throw std::runtime_error("its page tree leads back into itself");
    Level level{node.getKey("/Kids"), 0, from};
    for (std::size_t k = 0; k < kInheritedKeys.size(); ++k)
      if (!node.getKey(kInheritedKeys[k]).isNull()) level.from[k] = node;
    path.push_back(std::move(level));
    tree.depth = std::max(tree.depth, path.size());
  };
  enter(root, InheritedFrom{});
  while (!path.empty()) {
    Level& level = path.back();
    if (!level.kids.isArray() || level.next >= level.kids.getArrayNItems()) {
      path.pop_back();
      continue;
    }
    int at = level.next++;
    QPDFObjectHandle kid = level.kids.getArrayItem(at);
    InheritedFrom from = level.from;
    if (IsPageTreeNode(kid)) {
      // A node written in place, inside a /Kids array that may itself be
      // reached again, gets a number of its own, as qpdf gives it: a loop
      // through it is then seen like any other.
      if (!kid.isIndirect()) {
        kid = pdf.makeIndirectObject(kid);
        level.kids.setArrayItem(at, kid);
      }
      enter(kid, from);
    } else {
      tree.pages.emplace_back(kid, from);
    }
  }
  return tree;
}

// Makes every page a kid of the root, carrying what it inherited along.
// Repairs of the pages themselves (direct or repeated page objects) are left
// to qpdf, which makes them when it lists the now flat tree.
void FlattenPageTree(QPDF& pdf, PageTree& tree) {
  std::vector<QPDFObjectHandle> kids;
  kids.reserve(tree.pages.size());
  for (auto& [page, from] : tree.pages) {
    if (page.isDictionary()) {
      for (std::size_t k = 0; k < kInheritedKeys.size(); ++k) {
        const char* key = kInheritedKeys[k];
        if (!from[k].isInitialized() || !page.getKey(key).isNull()) continue;
        QPDFObjectHandle value = from[k].getKey(key);
        // Pages share what they inherit: a direct dictionary or array
        // becomes one object of its own, as qpdf makes it.
        if (!value.isIndirect() && !value.isScalar()) {
          value = pdf.makeIndirectObject(value);
          from[k].replaceKey(key, value);
        }
        page.replaceKey(key, value);
      }
      page.replaceKey("/Parent", tree.root);
    }
    kids.push_back(page);
  }
  for (const char* key : kInheritedKeys) tree.root.removeKey(key);
  tree.root.removeKey("/Parent");
  tree.root.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
  tree.root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(kids.size())));
  pdf.getRoot().replaceKey("/Pages", tree.root);
}

// The mode a plain open(O_CREAT, 0666) would give: the process's umask is
// read without changing it, which other threads could otherwise observe.
mode_t NewFileMode() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value) & 0777;
        break;
      }
    }
    std::fclose(f);
  }
  return 0666 & ~mask;
}

bool IsOpen(QPDFObjectHandle item) {
  QPDFObjectHandle count = item.getKey("/Count");
  return count.isInteger() && count.getIntValue() > 0;
}

// Sets /Count on the node and its descendants from the items really there,
// keeping each item's open or closed state. Returns the number of descendants
// that show when the node is open.
long long Recount(QPDFObjectHandle node, bool isRoot, int depth, std::set<QPDFObjGen>& seen) {
  if (depth > kMaxOutlineDepth) return 0;
  long long visible = 0;
  bool hasKids = false;
  for (QPDFObjectHandle kid = node.getKey("/First"); kid.isDictionary(); kid = kid.getKey("/Next")) {
    if (kid.isIndirect() && !seen.insert(kid.getObjGen()).second) break;
    hasKids = true;
    bool open = IsOpen(kid);
    long long below = Recount(kid, false, depth + 1, seen);
    visible += 1 + (open ? below : 0);
  }
  if (isRoot) {
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(visible));
  } else if (hasKids) {
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(IsOpen(node) ? visible : -visible));
  }
  return visible;
}

}  // namespace

Result Load(const std::string& path, const std::string& password, std::shared_ptr<QPDF>& out) {
  out.reset();
  if (path.empty()) return Fail(kCannotOpen, "No PDF file name was given.");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(kCannotOpen, "Can't open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(kCannotOpen, "Can't open " + path + ": not a regular file");
  }
  try {
    std::shared_ptr<InputSource> input;
    try {
      input = std::make_shared<PreadInputSource>(fd, path);
    } catch (...) {
      ::close(fd);
      throw;
    }
    auto pdf = std::make_shared<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processInputSource(input, password.c_str());
    // Reading the page tree here makes a file whose pages cannot be found
    // fail now, not half way through a merge.
    PageTree tree = ReadPageTree(*pdf);
    if (tree.depth > kMaxNestedPageTree) FlattenPageTree(*pdf, tree);
    (void)pdf->getAllPages();
    out = std::move(pdf);
    return {};
  } catch (QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password)
      return Fail(kPassword, "The password does not open " + path + ".");
    return Fail(kDamaged, path + " is not a PDF file or is damaged: " + e.getMessageDetail());
  } catch (QPDFSystemError& e) {
    return Fail(kCannotOpen, "Can't read " + path + ": " + std::strerror(e.getErrno()));
  } catch (std::bad_alloc&) {
    return Fail(kInternal, "Not enough memory to open " + path + ".");
  } catch (std::exception& e) {
    return Fail(kDamaged, path + " is not a PDF file or is damaged: " + e.what());
  }
}

Result WriteAtomic(QPDF& pdf, const std::string& path) {
  if (path.empty()) return Fail(kCannotWrite, "No output file name was given.");
  try {
    if (PageCount(pdf) == 0) return Fail(kNoPages, "A PDF file without pages is not written: " + path);
  } catch (std::exception& e) {
    return Fail(kDamaged, "The pages of the document cannot be read: " + std::string(e.what()));
  }
  // A destination reached through a symbolic link is replaced where the
  // link leads; the link itself stays.
  std::string target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  // A replaced file keeps its permissions; a new one gets the usual ones.
  WriteResult written = ReplaceFileAtomic(
      target,
      [&](int fd) -> std::string {
        // QPDFWriter wants a stream; give it its own descriptor so that the
        // replacement still syncs and closes the file it made.
        int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
        if (!file) {
          if (own >= 0) ::close(own);
          return std::strerror(errno);
        }
        std::string why;
        try {
          QPDFWriter writer(pdf, target.c_str(), file, false);
          writer.write();
        } catch (std::bad_alloc&) {
          why = "not enough memory";
        } catch (std::exception& e) {
          why = e.what();
        }
        if (why.empty() && (std::fflush(file) != 0 || std::ferror(file))) why = std::strerror(errno);
        if (std::fclose(file) != 0 && why.empty()) why = std::strerror(errno);
        return why;
      },
      NewFileMode());
  if (!written) return Fail(kCannotWrite, written.error);
  return {};
}

int PageCount(QPDF& pdf) { return static_cast<int>(pdf.getAllPages().size()); }

Box MediaBox(QPDFObjectHandle page) {
  Box box;
  QPDFObjectHandle mb = QPDFPageObjectHelper(page).getMediaBox();
  if (mb.isArray() && mb.getArrayNItems() == 4) {
    double v[4];
    for (int i = 0; i < 4; ++i) {
      QPDFObjectHandle n = mb.getArrayItem(i);
      if (!n.isNumber()) return box;
      v[i] = n.getNumericValue();
    }
    box.x0 = std::min(v[0], v[2]);
    box.x1 = std::max(v[0], v[2]);
    box.y0 = std::min(v[1], v[3]);
    box.y1 = std::max(v[1], v[3]);
  }
  return box;
}

std::vector<QPDFObjectHandle> OutlineItems(QPDF& pdf) {
  std::vector<QPDFObjectHandle> out;
  QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
  if (!outlines.isDictionary()) return out;
  std::set<QPDFObjGen> seen;
  CollectOutline(outlines, 0, seen, out);
  return out;
}

int AddOutline(QPDF& pdf, int parentId, const std::string& title, int pageIndex, double top) {
  const auto& pages = pdf.getAllPages();
  if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= pages.size()) return 0;
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle outlines = root.getKey("/Outlines");
  if (!outlines.isDictionary()) {
    outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    root.replaceKey("/Outlines", outlines);
  }
  std::vector<QPDFObjectHandle> items = OutlineItems(pdf);
  QPDFObjectHandle parent = outlines;
  if (parentId >= 1 && static_cast<std::size_t>(parentId) <= items.size()) parent = items[parentId - 1];
  bool parentWasLeaf = !parent.getKey("/First").isDictionary();

  QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
  item.replaceKey("/Parent", parent);
  item.replaceKey("/Dest", QPDFObjectHandle::newArray({pages[pageIndex], QPDFObjectHandle::newName("/XYZ"),
                                                      QPDFObjectHandle::newNull(),
                                                      QPDFObjectHandle::newReal(top, 2),
                                                      QPDFObjectHandle::newNull()}));
  QPDFObjectHandle last = parent.getKey("/Last");
  if (last.isDictionary() && parent.getKey("/First").isDictionary()) {
    last.replaceKey("/Next", item);
    item.replaceKey("/Prev", last);
  } else {
    parent.replaceKey("/First", item);
  }
  parent.replaceKey("/Last", item);
  // An entry that just got its first child shows it.
  if (parentWasLeaf && parent.getObjGen() != outlines.getObjGen())
    parent.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
  std::set<QPDFObjGen> seen;
  Recount(outlines, true, 0, seen);

  items = OutlineItems(pdf);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].getObjGen() == item.getObjGen()) return static_cast<int>(i + 1);
  return 0;
}

void AppendPages(QPDF& to, QPDF& from) {
  QPDFPageDocumentHelper target(to);
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(from).getAllPages();
  for (auto& page : pages) {
    if (&to == &from) {
      // A document merged into itself: the second copy of each page needs a
      // page object of its own.
      target.addPage(QPDFPageObjectHelper(to.makeIndirectObject(page.getObjectHandle().shallowCopy())), false);
    } else {
      target.addPage(page, false);
    }
  }
}

}  // namespace tkr::pdf
