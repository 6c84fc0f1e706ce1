#include "quirebind/pdfcore/pdf_files.h"

#include "platform/core/atomic_file.h"

#include <qpdf/InputSource.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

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
  // With `size` of 0 or more, the source is the file's first `size` bytes
  // followed by `tail`: the file as it would read with another ending.
  PreadInputSource(int fd, std::string name, std::string tail = {}, qpdf_offset_t size = -1)
      : fd_(fd), name_(std::move(name)), tail_(std::move(tail)), size_(size) {
    last_offset = 0;
  }
  ~PreadInputSource() override { ::close(fd_); }
  PreadInputSource(const PreadInputSource&) = delete;
  PreadInputSource& operator=(const PreadInputSource&) = delete;

  // qpdf reads each line of a cross-reference table through this; the line
  // end is looked for in the block cache itself, without copying a block out
  // of it for every line.
  qpdf_offset_t findAndSkipNextEOL() override {
    for (;;) {
      if (!Cached() && !Fill()) return tell();
      const char* begin = cache_ + (pos_ - cacheStart_);
      const char* stop = cache_ + cacheLen_;
      const char* p = begin;
      while (p < stop && *p != '\r' && *p != '\n') ++p;
      pos_ += p - begin;
      if (p == stop) continue;
      const qpdf_offset_t result = pos_;
      ++pos_;
      while (Cached() || Fill()) {
        const char ch = cache_[pos_ - cacheStart_];
        if (ch != '\r' && ch != '\n') break;
        ++pos_;
      }
      last_offset = pos_;
      return result;
    }
  }
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return pos_; }
  void seek(qpdf_offset_t offset, int whence) override {
    qpdf_offset_t base = 0;
    if (whence == SEEK_CUR) {
      base = pos_;
    } else if (whence == SEEK_END && size_ >= 0) {
      base = size_ + static_cast<qpdf_offset_t>(tail_.size());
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
        ssize_t n = ReadAt(buffer + done, length - done, pos_);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
        pos_ += n;
        continue;
      }
      if (!Fill()) break;
    }
    return done;
  }
  void unreadCh(char) override {
    if (pos_ > 0) --pos_;
  }

 private:
  static constexpr std::size_t kBlock = 65536;

  bool Cached() const { return pos_ >= cacheStart_ && pos_ < cacheStart_ + cacheLen_; }
  // Reads the block from the current position; false at the end of the file.
  bool Fill() {
    ssize_t n = ReadAt(cache_, kBlock, pos_);
    cacheStart_ = pos_;
    cacheLen_ = n > 0 ? n : 0;
    return n > 0;
  }

  // At most `length` bytes from `at`; a read never spans the file's end and
  // the tail.
  ssize_t ReadAt(char* into, std::size_t length, qpdf_offset_t at) {
    if (size_ < 0) return Pread(into, length, at);
    if (at < size_) return Pread(into, std::min<qpdf_offset_t>(static_cast<qpdf_offset_t>(length), size_ - at), at);
    const std::size_t from = static_cast<std::size_t>(at - size_);
    if (from >= tail_.size()) return 0;
    const std::size_t n = std::min(length, tail_.size() - from);
    std::memcpy(into, tail_.data() + from, n);
    return static_cast<ssize_t>(n);
  }

  ssize_t Pread(char* into, std::size_t length, qpdf_offset_t at) {
    for (;;) {
      ssize_t n = ::pread(fd_, into, length, at);
      if (n >= 0) return n;
      if (errno != EINTR) throw QPDFSystemError(name_ + ": read", errno);
    }
  }

  int fd_;
  std::string name_;
  std::string tail_;
  qpdf_offset_t size_;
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

namespace {
Result LoadWith(const std::string& path, const std::string& password, std::shared_ptr<QPDF>& out, bool readPages);
Result LoadFrom(int fd, const std::string& path, const std::string& password, std::shared_ptr<QPDF>& out,
                bool readPages, std::string tail = {}, qpdf_offset_t size = -1);
}

Result Load(const std::string& path, const std::string& password, std::shared_ptr<QPDF>& out) {
  return LoadWith(path, password, out, true);
}

Result LoadLazily(const std::string& path, const std::string& password, std::shared_ptr<QPDF>& out) {
  return LoadWith(path, password, out, false);
}

namespace {

Result LoadWith(const std::string& path, const std::string& password, std::shared_ptr<QPDF>& out, bool readPages) {
  out.reset();
  if (path.empty()) return Fail(kCannotOpen, "No PDF file name was given.");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(kCannotOpen, "Can't open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(kCannotOpen, "Can't open " + path + ": not a regular file");
  }
  return LoadFrom(fd, path, password, out, readPages);
}

// Reads the PDF file open on `fd`, which the document then owns (see
// PreadInputSource for `tail` and `size`).
Result LoadFrom(int fd, const std::string& path, const std::string& password, std::shared_ptr<QPDF>& out,
                bool readPages, std::string tail, qpdf_offset_t size) {
  out.reset();
  try {
    std::shared_ptr<InputSource> input;
    try {
      input = std::make_shared<PreadInputSource>(fd, path, std::move(tail), size);
    } catch (...) {
      ::close(fd);
      throw;
    }
    auto pdf = std::make_shared<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processInputSource(input, password.c_str());
    // Reading the page tree here makes a file whose pages cannot be found
    // fail now, not half way through a merge.
    if (readPages) {
      PageTree tree = ReadPageTree(*pdf);
      if (tree.depth > kMaxNestedPageTree) FlattenPageTree(*pdf, tree);
      (void)pdf->getAllPages();
    }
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

}  // namespace

namespace {

// Name trees and actions of damaged files can loop or nest without end; real
// ones stay far below these.
constexpr int kMaxNameTreeDepth = 64;
constexpr int kMaxActionChain = 16;

QPDFObjectHandle KeyOf(QPDFObjectHandle object, const char* key) {
  return object.isDictionary() ? object.getKey(key) : QPDFObjectHandle::newNull();
}

void WalkNameTree(QPDFObjectHandle node, int depth, std::set<QPDFObjGen>& seen,
                  const std::function<void(const std::string&, QPDFObjectHandle)>& visit) {
  if (!node.isDictionary() || depth > kMaxNameTreeDepth) return;
  if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return;
  QPDFObjectHandle names = node.getKey("/Names");
  if (names.isArray()) {
    const int n = names.getArrayNItems();
    for (int i = 0; i + 1 < n; i += 2) {
      QPDFObjectHandle key = names.getArrayItem(i);
      if (key.isString()) visit(key.getStringValue(), names.getArrayItem(i + 1));
    }
  }
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (kids.isArray())
    for (int i = 0; i < kids.getArrayNItems(); ++i) WalkNameTree(kids.getArrayItem(i), depth + 1, seen, visit);
}

// Each named destination of `pdf`: those named by a name object (without its
// slash), then those named by a string.
void EachNamedDest(QPDF& pdf, const std::function<void(bool byName, const std::string&, QPDFObjectHandle)>& visit) {
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle dict = KeyOf(root, "/Dests");
  if (dict.isDictionary())
    for (auto& [key, value] : dict.getDictAsMap())
      if (key.size() > 1) visit(true, key.substr(1), value);
  std::set<QPDFObjGen> seen;
  WalkNameTree(KeyOf(KeyOf(root, "/Names"), "/Dests"), 0, seen,
               [&](const std::string& key, QPDFObjectHandle value) { visit(false, key, value); });
}

bool HasNamedDests(QPDF& pdf) {
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle dict = KeyOf(root, "/Dests");
  return (dict.isDictionary() && !dict.getKeys().empty()) || KeyOf(KeyOf(root, "/Names"), "/Dests").isDictionary();
}

// The array of a destination: itself, or the /D of a dictionary.
QPDFObjectHandle DestArray(QPDFObjectHandle dest) {
  return dest.isDictionary() ? dest.getKey("/D") : dest;
}

// Changes the references to renamed destinations in the outline entries and
// links copied with a source.
class DestRenamer {
 public:
  DestRenamer(const std::map<std::string, std::string>& names, const std::map<std::string, std::string>& strings)
      : names_(names), strings_(strings) {}

  void Outline(QPDFObjectHandle item, int depth) {
    if (!item.isDictionary() || depth > kMaxOutlineDepth) return;
    if (item.isIndirect() && !items_.insert(item.getObjGen()).second) return;
    Target(item);
    for (QPDFObjectHandle kid = item.getKey("/First"); kid.isDictionary(); kid = kid.getKey("/Next")) {
      if (kid.isIndirect() && items_.count(kid.getObjGen())) break;
      Outline(kid, depth + 1);
    }
  }
  // An outline entry or a link annotation.
  void Target(QPDFObjectHandle holder) {
    if (!holder.isDictionary()) return;
    Fix(holder, "/Dest");
    Action(holder.getKey("/A"), 0);
  }

 private:
  // An empty new name takes the reference out.
  void Fix(QPDFObjectHandle holder, const char* key) {
    QPDFObjectHandle ref = holder.getKey(key);
    if (ref.isName()) {
      auto it = names_.find(ref.getName().substr(1));
      if (it == names_.end()) return;
      if (it->second.empty()) holder.removeKey(key);
      else holder.replaceKey(key, QPDFObjectHandle::newName("/" + it->second));
    } else if (ref.isString()) {
      auto it = strings_.find(ref.getStringValue());
      if (it == strings_.end()) return;
      if (it->second.empty()) holder.removeKey(key);
      else holder.replaceKey(key, QPDFObjectHandle::newString(it->second));
    }
  }
  void Action(QPDFObjectHandle action, int depth) {
    if (!action.isDictionary() || depth > kMaxActionChain) return;
    if (action.isIndirect() && !actions_.insert(action.getObjGen()).second) return;
    QPDFObjectHandle kind = action.getKey("/S");
    if (kind.isName() && kind.getName() == "/GoTo") Fix(action, "/D");
    QPDFObjectHandle next = action.getKey("/Next");
    if (next.isArray()) {
      for (int i = 0; i < next.getArrayNItems(); ++i) Action(next.getArrayItem(i), depth + 1);
    } else {
      Action(next, depth + 1);
    }
  }

  const std::map<std::string, std::string>& names_;
  const std::map<std::string, std::string>& strings_;
  std::set<QPDFObjGen> items_, actions_;
};

}  // namespace

void NamedDests::Each(
    const std::function<void(bool byName, const std::string& key, QPDFObjectHandle value)>& visit) const {
  for (auto& [key, value] : names_) visit(true, key, value);
  for (auto& [key, value] : strings_) visit(false, key, value);
}

void NamedDests::Read(QPDF& pdf) {
  try {
    EachNamedDest(pdf, [&](bool byName, const std::string& key, QPDFObjectHandle value) {
      (byName ? names_ : strings_).emplace(key, value);
    });
  } catch (std::bad_alloc&) {
    throw;
  } catch (std::exception&) {
    // A damaged tree gives the names read before the damage.
  }
}

bool NamedDests::Carry(QPDF& to, QPDF& from, const std::vector<QPDFObjectHandle>& newPages,
                       const std::vector<QPDFObjectHandle>& outlineTop) {
  struct Found {
    bool byName;
    std::string key;
    QPDFObjectHandle value;
  };
  std::vector<Found> found;
  try {
    EachNamedDest(from, [&](bool byName, const std::string& key, QPDFObjectHandle value) {
      found.push_back({byName, key, value});
    });
  } catch (std::bad_alloc&) {
    throw;
  } catch (std::exception&) {
    // As in Read: what was read before the damage comes along.
  }
  if (found.empty()) return false;

  std::set<QPDFObjGen> pages;
  for (auto& page : newPages) pages.insert(page.getObjGen());
  std::set<std::string> sourceKeys;
  for (auto& f : found) sourceKeys.insert(f.key);
  std::map<std::string, std::string> renamedNames, renamedStrings;
  std::map<std::string, QPDFObjectHandle> addNames, addStrings;
  auto taken = [&](const std::string& key) { return Taken(key) || addNames.count(key) || addStrings.count(key); };
  for (auto& f : found) {
    // A destination that is not carried must not lead, by its name, to
    // another source's destination of that name: what refers to it comes
    // along without the reference (an empty new name).
    auto drop = [&] { (f.byName ? renamedNames : renamedStrings)[f.key] = std::string(); };
    // Only a destination on a page of the source is copied: copying anything
    // else could bring whole pages along.
    QPDFObjectHandle array = DestArray(f.value);
    if (!array.isArray() || array.getArrayNItems() == 0 || !array.getArrayItem(0).isPageObject()) {
      drop();
      continue;
    }
    QPDFObjectHandle copy;
    try {
      QPDFObjectHandle value = f.value.isIndirect() ? f.value : from.makeIndirectObject(f.value);
      copy = to.copyForeignObject(value);
    } catch (std::bad_alloc&) {
      throw;
    } catch (std::exception&) {
      drop();
      continue;
    }
    // A page left out of the copy makes the destination lead nowhere.
    array = DestArray(copy);
    if (!array.isArray() || array.getArrayNItems() == 0 || !pages.count(array.getArrayItem(0).getObjGen())) {
      drop();
      continue;
    }
    std::string key = f.key;
    if (taken(key)) {
      for (int n = 2;; ++n) {
        key = f.key + "-" + std::to_string(n);
        if (!taken(key) && !sourceKeys.count(key)) break;
      }
      (f.byName ? renamedNames : renamedStrings)[f.key] = key;
    }
    (f.byName ? addNames : addStrings)[key] = copy;
  }
  if (!renamedNames.empty() || !renamedStrings.empty()) {
    DestRenamer renamer(renamedNames, renamedStrings);
    for (auto& item : outlineTop) renamer.Outline(item, 0);
    for (auto& page : newPages) {
      QPDFObjectHandle annots = KeyOf(page, "/Annots");
      if (annots.isArray())
        for (int i = 0; i < annots.getArrayNItems(); ++i) renamer.Target(annots.getArrayItem(i));
    }
  }
  names_.merge(addNames);
  strings_.merge(addStrings);
  return true;
}

void NamedDests::Store(QPDF& pdf) const {
  QPDFObjectHandle root = pdf.getRoot();
  if (!names_.empty()) {
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : names_) dict.replaceKey("/" + key, value);
    root.replaceKey("/Dests", pdf.makeIndirectObject(dict));
  }
  if (!strings_.empty()) {
    // One leaf holding every name, in the byte order readers search by.
    std::vector<QPDFObjectHandle> flat;
    flat.reserve(strings_.size() * 2);
    for (auto& [key, value] : strings_) {
      flat.push_back(QPDFObjectHandle::newString(key));
      flat.push_back(value);
    }
    QPDFObjectHandle tree = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    tree.replaceKey("/Names", QPDFObjectHandle::newArray(flat));
    QPDFObjectHandle old = KeyOf(root, "/Names");
    QPDFObjectHandle names = old.isDictionary() ? old.shallowCopy() : QPDFObjectHandle::newDictionary();
    names.replaceKey("/Dests", tree);
    root.replaceKey("/Names", pdf.makeIndirectObject(names));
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

namespace {

// The top-level outline items of `from` copied into `to`, as a chain of
// their own: no /Prev before the first, no /Next after the last. None when
// `from` has no outline.
std::vector<QPDFObjectHandle> CopyOutlineTop(QPDF& to, QPDF& from) {
  QPDFObjectHandle first = KeyOf(from.getRoot().getKey("/Outlines"), "/First");
  if (!first.isDictionary() || !first.isIndirect()) return {};
  std::vector<QPDFObjectHandle> top;
  std::set<QPDFObjGen> seen;
  for (QPDFObjectHandle item = to.copyForeignObject(first); item.isDictionary(); item = item.getKey("/Next")) {
    if (top.size() >= kMaxOutlineItems || !seen.insert(item.getObjGen()).second) break;
    top.push_back(item);
  }
  if (top.empty()) return top;
  top.back().removeKey("/Next");
  top.front().removeKey("/Prev");
  return top;
}

// Puts the outline of `from` after the outline of `to`. Called after the
// pages were copied: destinations on those pages then lead to the copies,
// and those on pages left out lead nowhere (qpdf copies no page it was not
// asked to). Returns false when `from` has no outline; `topOut`, when given,
// gets the copied top-level items.
bool AppendOutline(QPDF& to, QPDF& from, std::vector<QPDFObjectHandle>* topOut = nullptr) {
  std::vector<QPDFObjectHandle> top = CopyOutlineTop(to, from);
  if (top.empty()) return false;

  QPDFObjectHandle root = to.getRoot();
  QPDFObjectHandle outlines = root.getKey("/Outlines");
  if (!outlines.isDictionary() || !outlines.isIndirect()) {
    outlines = to.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    root.replaceKey("/Outlines", outlines);
  }
  for (auto& item : top) item.replaceKey("/Parent", outlines);
  QPDFObjectHandle last = outlines.getKey("/Last");
  if (last.isDictionary() && outlines.getKey("/First").isDictionary()) {
    last.replaceKey("/Next", top.front());
    top.front().replaceKey("/Prev", last);
  } else {
    outlines.replaceKey("/First", top.front());
  }
  outlines.replaceKey("/Last", top.back());
  std::set<QPDFObjGen> counted;
  Recount(outlines, true, 0, counted);
  if (topOut) *topOut = std::move(top);
  return true;
}

// The pages `from` [begin, end) after the pages of `to`, with their form
// fields and then the outline of `from`. On failure the pages added are taken out again and the exception
// goes on; the copied objects nothing refers to are never written. The named
// destinations of `from` join `dests` (their final step, which never fails
// for damage); the caller stores them in `to`.
void AppendPageSpan(QPDF& to, QPDFAcroFormDocumentHelper& toForms, QPDF& from, int begin, int end,
                    NamedDests& dests) {
  QPDFPageDocumentHelper target(to);
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(from).getAllPages();
  QPDFAcroFormDocumentHelper fromForms(from);
  const bool forms = fromForms.hasAcroForm();
  const std::size_t before = to.getAllPages().size();
  std::set<QPDFObjGen> newFields;
  // The fields of `to` are read before pages with fields of their own arrive.
  if (forms) (void)toForms.getFormFields();
  try {
    for (int i = begin; i < end; ++i) {
      target.addPage(pages[i], false);
      if (forms) toForms.fixCopiedAnnotations(to.getAllPages().back(), pages[i].getObjectHandle(), fromForms, &newFields);
    }
    if (forms) {
      QPDFObjectHandle need = from.getRoot().getKey("/AcroForm").getKey("/NeedAppearances");
      if (need.isBool() && need.getBoolValue()) toForms.setNeedAppearances(true);
    }
    // The outline goes last: it is linked in by its final steps.
    std::vector<QPDFObjectHandle> outlineTop;
    AppendOutline(to, from, &outlineTop);
    std::vector<QPDFObjectHandle> now = to.getAllPages();
    dests.Carry(to, from, std::vector<QPDFObjectHandle>(now.begin() + static_cast<long>(before), now.end()),
                outlineTop);
  } catch (...) {
    std::vector<QPDFObjectHandle> now = to.getAllPages();
    for (std::size_t i = now.size(); i > before; --i) target.removePage(QPDFPageObjectHelper(now[i - 1]));
    if (!newFields.empty()) toForms.removeFormFields(newFields);
    throw;
  }
}

}  // namespace

void AppendPages(QPDF& to, QPDF& from) {
  if (&to == &from) {
    // A document merged into itself: the second copy of each page needs a
    // page object of its own.
    QPDFPageDocumentHelper target(to);
    for (auto& page : QPDFPageDocumentHelper(from).getAllPages())
      target.addPage(QPDFPageObjectHelper(to.makeIndirectObject(page.getObjectHandle().shallowCopy())), false);
    return;
  }
  QPDFAcroFormDocumentHelper toForms(to);
  NamedDests dests;
  dests.Read(to);
  AppendPageSpan(to, toForms, from, 0, PageCount(from), dests);
  if (!dests.Empty()) dests.Store(to);
}

std::pair<int, int> PageSpan(int pageCount, int firstPage, int lastPage) {
  long long last = lastPage;
  if (last < 0) last += pageCount;
  if (last > pageCount) last = pageCount;
  long long first = firstPage < 1 ? 1 : firstPage;
  if (last < first) return {0, 0};
  return {static_cast<int>(first - 1), static_cast<int>(last)};
}

MergeSession::MergeSession() : out_(std::make_unique<QPDF>()) { out_->emptyPDF(); }

MergeSession::~MergeSession() = default;

Result MergeSession::Add(const std::string& path, const std::string& password, int firstPage, int lastPage) {
  std::shared_ptr<QPDF> source;
  Result r = Load(path, password, source);
  if (!r) return r;
  try {
    auto [begin, end] = PageSpan(PageCount(*source), firstPage, lastPage);
    if (begin >= end) return Fail(kNoPages, "The page range leaves no page of " + path + ".");
    if (!forms_) forms_ = std::make_unique<QPDFAcroFormDocumentHelper>(*out_);
    AppendPageSpan(*out_, *forms_, *source, begin, end, dests_);
    pages_ += end - begin;
    sources_.push_back(std::move(source));
    return {};
  } catch (std::bad_alloc&) {
    return Fail(kInternal, "Not enough memory to append " + path + ".");
  } catch (std::exception& e) {
    return Fail(kDamaged, path + " is damaged and could not be appended: " + e.what());
  }
}

Result MergeSession::Write(const std::string& path) {
  try {
    if (!dests_.Empty()) dests_.Store(*out_);
  } catch (std::bad_alloc&) {
    return Fail(kInternal, "Not enough memory to write " + path + ".");
  }
  return WriteAtomic(*out_, path);
}

namespace {

// The offset of the file's last cross-reference section (a table or a
// stream: readers follow /Prev into either); false when the end of the file
// does not tell.
bool LastXref(int fd, off_t size, long long& offset) {
  const off_t tail = std::min<off_t>(size, 4096);
  std::string buf(static_cast<std::size_t>(tail), '\0');
  if (::pread(fd, buf.data(), buf.size(), size - tail) != static_cast<ssize_t>(buf.size())) return false;
  std::size_t at = buf.rfind("startxref");
  if (at == std::string::npos) return false;
  const char* p = buf.c_str() + at + 9;
  while (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t') ++p;
  char* end = nullptr;
  offset = std::strtoll(p, &end, 10);
  if (end == p || offset <= 0 || offset >= size) return false;
  char head[4];
  if (::pread(fd, head, 4, offset) != 4) return false;
  return std::memcmp(head, "xref", 4) == 0 || (head[0] >= '0' && head[0] <= '9');
}

// The trailer key that marks an update made here.
constexpr const char* kAppendedMark = "/TKRAppended";

// The merged file cannot take an update made here; it is rewritten whole.
struct NotIncremental {};

std::string NameText(const std::string& name) { return QPDFObjectHandle::newName(name).unparse(); }

std::string RefText(QPDFObjGen og) { return std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " R"; }

// The text of a dictionary of the merged file with some keys changed: the
// text of a change goes in place of the key's value, an empty one drops the
// key. References in the old values stay as they are.
std::string DictText(QPDFObjectHandle old, const std::map<std::string, std::string>& changes) {
  std::string text = "<<";
  if (old.isDictionary()) {
    for (auto& [key, value] : old.getDictAsMap()) {
      if (changes.count(key) || (!value.isIndirect() && value.isNull())) continue;
      text += NameText(key) + " " + value.unparse() + " ";
    }
  }
  for (auto& [key, value] : changes)
    if (!value.empty()) text += NameText(key) + " " + value + " ";
  return text + ">>";
}

// The bytes of an update to a merged file. Its new objects are built in a
// scratch document, never in the merged file's own: in the qpdf this is
// built on, the first object number a loaded document hands out costs a read
// of every object of its file. The scratch objects are written with numbers
// from the merged file's size on; a scratch object that stands for an object
// of the merged file is written as a reference to that object.
class UpdateWriter {
 public:
  // `base`: the offset in the file of the update's first byte.
  UpdateWriter(QPDF& scratch, long long firstNew, long long base) : scratch_(scratch), next_(firstNew), base_(base) {}

  // An empty dictionary of the scratch document that stands for `old`;
  // `fresh` tells whether it was made just now.
  QPDFObjectHandle Stand(QPDFObjectHandle old, bool* fresh = nullptr) {
    auto [it, made] = stands_.emplace(old.getObjGen(), QPDFObjectHandle());
    if (made) {
      it->second = scratch_.makeIndirectObject(QPDFObjectHandle::newDictionary());
      StandFor(it->second, old.getObjGen());
    }
    if (fresh) *fresh = made;
    return it->second;
  }
  void StandFor(QPDFObjectHandle stand, QPDFObjGen old) { alias_[stand.getObjGen()] = old; }
  long long Allocate() { return next_++; }
  long long NextFree() const { return next_; }

  // The reference to a scratch object; one seen for the first time is
  // numbered now and written by Drain.
  std::string Ref(QPDFObjectHandle o) {
    QPDFObjGen og = o.getObjGen();
    if (auto a = alias_.find(og); a != alias_.end()) return RefText(a->second);
    auto [it, fresh] = numbers_.emplace(og, 0);
    if (fresh) {
      it->second = Allocate();
      queue_.push_back(o);
    }
    return std::to_string(it->second) + " 0 R";
  }
  // A scratch object's text (its value, not a reference, when `top`).
  void Render(std::string& out, QPDFObjectHandle o, bool top = false) {
    if (!top && o.isIndirect()) {
      out += Ref(o);
    } else if (o.isArray()) {
      out += "[";
      for (auto& item : o.getArrayAsVector()) {
        Render(out, item);
        out += " ";
      }
      out += "]";
    } else if (o.isDictionary()) {
      RenderDict(out, o, nullptr);
    } else {
      out += o.unparse();
    }
  }
  std::string Text(QPDFObjectHandle o) {
    std::string out;
    Render(out, o);
    return out;
  }

  // An object with the given text (a stream's is written by Content).
  // Objects of generation 0 go into the update's object stream, compressed
  // together; the others stand on their own.
  void Object(long long id, int generation, const std::string& content) {
    if (generation != 0) {
      Start(id, generation);
      body_ += content;
      body_ += "\nendobj\n";
      return;
    }
    entries_[id] = {2, 0, static_cast<long long>(packed_.size())};
    packed_.emplace_back(id, packedText_.size());
    packedText_ += content;
    packedText_ += '\n';
  }
  // A scratch object written under the number of the merged file's `old`.
  void ObjectAs(QPDFObjectHandle o, QPDFObjGen old) {
    StandFor(o, old);
    Content(old.getObj(), old.getGen(), o);
  }
  // Writes every scratch object referred to so far, and those they refer to.
  void Drain() {
    for (std::size_t i = 0; i < queue_.size(); ++i) {
      QPDFObjectHandle o = queue_[i];
      Content(numbers_[o.getObjGen()], 0, o);
    }
    queue_.clear();
  }

  // An object of the merged file that stays where it is, listed again in
  // this update's section (unless the update writes it): the next update
  // then finds it by reading this section alone.
  void Relist(QPDFObjGen og, const QPDFXRefEntry& entry) {
    if (entry.getType() == 1) entries_.emplace(og.getObj(), Entry{1, entry.getOffset(), og.getGen()});
    if (entry.getType() == 2)
      entries_.emplace(og.getObj(), Entry{2, entry.getObjStreamNumber(), entry.getObjStreamIndex()});
  }
  bool Written(QPDFObjGen og) const { return entries_.count(og.getObj()) > 0; }

  // The object stream and the cross-reference stream, whose dictionary
  // ends the bytes returned; `trailerKeys` holds the trailer's keys other
  // than /Size, and `xrefAt` gets the section's offset in the file.
  std::string Finish(const std::string& trailerKeys, long long& xrefAt) {
    if (!packed_.empty()) {
      const long long stream = Allocate();
      std::string header;
      for (auto& [id, at] : packed_) {
        header += std::to_string(id) + " " + std::to_string(at) + " ";
        entries_[id].field2 = stream;
      }
      header.back() = '\n';
      const std::string data = Deflate(header + packedText_);
      Start(stream, 0);
      body_ += "<< /Type /ObjStm /N " + std::to_string(packed_.size()) + " /First " + std::to_string(header.size()) +
               " /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream\nendobj\n";
    }
    const long long self = Allocate();
    xrefAt = base_ + static_cast<long long>(body_.size());
    entries_[self] = {1, xrefAt, 0};
    // Widths: one byte for the type, then as many as the largest offset or
    // stream number needs, then as many as the largest generation or index.
    long long widest2 = 0, widest3 = 0;
    for (auto& [id, e] : entries_) {
      widest2 = std::max(widest2, e.field2);
      widest3 = std::max(widest3, e.field3);
    }
    auto bytesFor = [](long long value) {
      int n = 1;
      while (n < 8 && (value >> (8 * n)) != 0) ++n;
      return n;
    };
    const int width2 = bytesFor(widest2), width3 = bytesFor(widest3);
    std::string index, rows;
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto run = it;
      long long next = it->first;
      while (run != entries_.end() && run->first == next) {
        ++run;
        ++next;
      }
      index += std::to_string(it->first) + " " + std::to_string(next - it->first) + " ";
      for (; it != run; ++it) {
        const Entry& e = it->second;
        rows += static_cast<char>(e.type);
        for (int b = width2 - 1; b >= 0; --b) rows += static_cast<char>((e.field2 >> (8 * b)) & 0xff);
        for (int b = width3 - 1; b >= 0; --b) rows += static_cast<char>((e.field3 >> (8 * b)) & 0xff);
      }
    }
    index.pop_back();
    const std::string data = Deflate(rows);
    Start(self, 0);
    body_ += "<< /Type /XRef /Size " + std::to_string(next_) + " " + trailerKeys + " /W [1 " +
             std::to_string(width2) + " " + std::to_string(width3) + "] /Index [" + index + "] /Filter /FlateDecode /Length " +
             std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    return std::move(body_);
  }

 private:
  // A cross-reference entry: type 1 (offset, generation) or 2 (object
  // stream number, index in it).
  struct Entry {
    int type = 1;
    long long field2 = 0;
    long long field3 = 0;
  };

  static std::string Deflate(const std::string& data) {
    Pl_Buffer out("deflated");
    Pl_Flate flate("deflate", &out, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    flate.finish();
    std::unique_ptr<Buffer> b(out.getBuffer());
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
  }

  void Start(long long id, int generation) {
    entries_[id] = {1, base_ + static_cast<long long>(body_.size()), generation};
    body_ += std::to_string(id) + " " + std::to_string(generation) + " obj\n";
  }
  // Streams keep their data as stored, filters and all.
  void Content(long long id, int generation, QPDFObjectHandle o) {
    if (o.isStream()) {
      Start(id, generation);
      std::shared_ptr<Buffer> data = o.getRawStreamData();
      const std::string length = std::to_string(data->getSize());
      RenderDict(body_, o.getDict(), &length);
      body_ += "\nstream\n";
      body_.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      body_ += "\nendstream\nendobj\n";
    } else {
      std::string text;
      Render(text, o, true);
      Object(id, generation, text);
    }
  }
  void RenderDict(std::string& out, QPDFObjectHandle dict, const std::string* length) {
    out += "<<";
    for (auto& [key, value] : dict.getDictAsMap()) {
      if ((length && key == "/Length") || (!value.isIndirect() && value.isNull())) continue;
      out += NameText(key) + " ";
      Render(out, value);
      out += " ";
    }
    if (length) out += "/Length " + *length + " ";
    out += ">>";
  }

  QPDF& scratch_;
  long long next_;
  long long base_;
  std::string body_;
  std::map<long long, Entry> entries_;                       // by object number
  std::vector<std::pair<long long, std::size_t>> packed_;    // object number, offset in packedText_
  std::string packedText_;
  std::map<QPDFObjGen, QPDFObjGen> alias_;                   // scratch object -> merged file's object
  std::map<QPDFObjGen, QPDFObjectHandle> stands_;            // merged file's object -> its stand-in
  std::map<QPDFObjGen, long long> numbers_;                  // scratch object -> its new number
  std::vector<QPDFObjectHandle> queue_;
};

// A value of the merged file as a value of the scratch document: objects of
// its own become stand-ins, everything else is copied.
QPDFObjectHandle Mirror(UpdateWriter& w, QPDFObjectHandle old, int depth = 0) {
  if (old.isIndirect()) return w.Stand(old);
  if (depth > 32) return QPDFObjectHandle::newNull();
  if (old.isArray()) {
    QPDFObjectHandle out = QPDFObjectHandle::newArray();
    for (auto& item : old.getArrayAsVector()) out.appendItem(Mirror(w, item, depth + 1));
    return out;
  }
  if (old.isDictionary()) {
    QPDFObjectHandle out = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : old.getDictAsMap()) out.replaceKey(key, Mirror(w, value, depth + 1));
    return out;
  }
  return QPDFObjectHandle::parse(old.unparse());
}

// A field of the merged file as far as a new field's name depends on it:
// its partial name, its parent and its kids.
QPDFObjectHandle MirrorField(UpdateWriter& w, QPDFObjectHandle field, QPDFObjectHandle parent, int depth) {
  if (!field.isIndirect()) throw NotIncremental{};
  bool fresh = false;
  QPDFObjectHandle stand = w.Stand(field, &fresh);
  if (!fresh || !field.isDictionary()) return stand;
  QPDFObjectHandle name = field.getKey("/T");
  if (name.isString()) stand.replaceKey("/T", QPDFObjectHandle::parse(name.unparse()));
  if (parent.isInitialized()) stand.replaceKey("/Parent", parent);
  QPDFObjectHandle kids = field.getKey("/Kids");
  if (kids.isArray() && depth < kMaxOutlineDepth) {
    QPDFObjectHandle mirrored = QPDFObjectHandle::newArray();
    for (auto& kid : kids.getArrayAsVector())
      if (kid.isDictionary()) mirrored.appendItem(MirrorField(w, kid, stand, depth + 1));
    stand.replaceKey("/Kids", mirrored);
  }
  return stand;
}

// The merged file's form in the scratch document: its fields (for the names
// new fields must not take) and its default resources (for the names new
// resources must not take) as stand-ins, its other keys as they are.
QPDFObjectHandle MirrorForm(QPDF& scratch, UpdateWriter& w, QPDFObjectHandle old) {
  QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
  if (old.isDictionary()) {
    for (auto& [key, value] : old.getDictAsMap()) {
      if (key == "/Fields" && value.isArray()) {
        QPDFObjectHandle fields = QPDFObjectHandle::newArray();
        for (auto& field : value.getArrayAsVector()) fields.appendItem(MirrorField(w, field, {}, 0));
        form.replaceKey(key, fields);
      } else if (key == "/DR" && value.isDictionary()) {
        QPDFObjectHandle dr = QPDFObjectHandle::newDictionary();
        for (auto& [type, resources] : value.getDictAsMap()) {
          if (!resources.isDictionary()) {
            dr.replaceKey(type, Mirror(w, resources));
            continue;
          }
          QPDFObjectHandle mirrored = QPDFObjectHandle::newDictionary();
          for (auto& [name, resource] : resources.getDictAsMap()) mirrored.replaceKey(name, Mirror(w, resource));
          dr.replaceKey(type, mirrored);
        }
        form.replaceKey(key, dr);
      } else {
        form.replaceKey(key, Mirror(w, value));
      }
    }
  }
  return scratch.makeIndirectObject(form);
}

// Page tree nodes written here hold at most this many kids. A new file's
// pages go into a node of their own, a kid of the lowest node on the tree's
// right edge that has room; above a full node a new one is started, and
// above a full root a new root. So every node an append rewrites stays
// small, and the tree grows a level only when its root is full.
constexpr int kNodeKids = 32;

// The end of an update (the offset of its cross-reference section) is
// written twice, at one place and at one length: first, before anything else
// of the update, still leading to the previous section, so that the file
// read at any moment is the file before the update; last, once the rest is
// on disk, leading to the update's own section. The first form also tells
// where the update began, so that one cut off by a kill or a crash is taken
// off again by the next append.
constexpr std::size_t kTailSize = 80;
constexpr std::string_view kPendingMark = "%TKRPending ";
// The tail is never split across a disk block, so that it is never found
// half old and half new.
constexpr long long kDiskBlock = 512;

std::string TailText(const std::string& head, long long xref) {
  std::string core = head + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return std::string(kTailSize - 1 - core.size(), ' ') + "\n" + core;
}

std::string PendingTail(long long updateAt, long long previousXref) {
  return TailText(std::string(kPendingMark) + std::to_string(updateAt) + "\n", previousXref);
}

bool ReadAll(int fd, char* into, std::size_t length, off_t at) {
  while (length > 0) {
    ssize_t n = ::pread(fd, into, length, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n;
    at += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAllAt(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

// A file whose end is still that of an unfinished update is cut back to the
// last finished one (which every reader sees anyway). False, with the reason
// in `why`, when that fails.
bool DropUnfinishedUpdate(int fd, off_t& size, std::string& why) {
  if (size < static_cast<off_t>(kTailSize)) return true;
  std::string tail(kTailSize, '\0');
  if (!ReadAll(fd, tail.data(), tail.size(), size - static_cast<off_t>(kTailSize))) return true;
  const std::size_t mark = tail.find(kPendingMark);
  if (mark == std::string::npos) return true;
  char* end = nullptr;
  const long long updateAt = std::strtoll(tail.c_str() + mark + kPendingMark.size(), &end, 10);
  long long xref = 0, before = 0;
  if (std::sscanf(end, "\nstartxref\n%lld", &xref) != 1) return true;
  // Only a mark this code wrote: it leads to where the last finished update
  // ends, whose own end leads to the same section.
  if (updateAt < 1 || updateAt > size - static_cast<off_t>(kTailSize) || !LastXref(fd, updateAt, before) ||
      before != xref)
    return true;
  if (::ftruncate(fd, updateAt) != 0 || ::fdatasync(fd) != 0) {
    why = std::strerror(errno);
    return false;
  }
  size = updateAt;
  return true;
}

// Writes `body` (an update that starts at the file's end `at` and ends with
// its trailer dictionary) and its tail. On failure the file is cut back to
// `at`; the reason is returned.
std::string WriteUpdate(int fd, off_t at, std::string body, long long xrefAt, long long previousXref) {
  long long tailAt = at + static_cast<long long>(body.size());
  const long long room = kDiskBlock - tailAt % kDiskBlock;
  if (room < static_cast<long long>(kTailSize)) {
    body.append(static_cast<std::size_t>(room), ' ');
    tailAt += room;
  }
  auto undo = [&](const char* step) {
    const int error = errno;
    if (::ftruncate(fd, at) == 0) (void)::fdatasync(fd);
    return std::string(step) + ": " + std::strerror(error);
  };
  // The pending end goes first: it makes the file longer at once, and what
  // lies before it is not read until the final end replaces it.
  if (!WriteAllAt(fd, PendingTail(at, previousXref), tailAt)) return undo("write");
  if (!WriteAllAt(fd, body, at)) return undo("write");
  if (::fdatasync(fd) != 0) return undo("sync");
  if (!WriteAllAt(fd, TailText("", xrefAt), tailAt)) return undo("write");
  if (::fdatasync(fd) != 0) return undo("sync");
  return {};
}

// The merged file as an update reads it: whole, or (for a file whose last
// update was made here) only through its last cross-reference section, which
// lists every object the next update needs. Reading the whole file costs in
// proportion to the objects of every update made so far.
struct Merged {
  std::shared_ptr<QPDF> pdf;
  bool partial = false;
  std::map<QPDFObjGen, QPDFXRefEntry> xref;  // what the reading found

  // Whether `object` can be read; references to objects that were not read
  // would read as null.
  bool Readable(QPDFObjectHandle object) const {
    return !partial || !object.isIndirect() || xref.count(object.getObjGen()) > 0;
  }
};

// The update needs an object of the merged file that its last section does
// not list: it starts again from the whole file.
struct NeedWholeFile {};

constexpr off_t kMaxLastSection = 1 << 20;

// Reads the file through its last cross-reference section only, when that is
// a stream written here: a view of the file that ends in a copy of that
// section without its /Prev.
bool LoadLastSection(int fd, const std::string& path, const std::string& password, off_t size, long long xref,
                     Merged& out) {
  if (size - xref > kMaxLastSection) return false;
  std::string section(static_cast<std::size_t>(size - xref), '\0');
  if (!ReadAll(fd, section.data(), section.size(), xref)) return false;
  const std::size_t dictEnd = section.find(">>\nstream\n");
  const std::size_t end = section.rfind("startxref");
  if (dictEnd == std::string::npos || end == std::string::npos || end < dictEnd) return false;
  const std::string dict = section.substr(0, dictEnd);
  if (dict.find("/Type /XRef") == std::string::npos ||
      dict.find(std::string(kAppendedMark) + " true") == std::string::npos)
    return false;
  const std::size_t prev = dict.find("/Prev ");
  if (prev == std::string::npos) return false;
  std::size_t after = prev + 6;
  while (after < dict.size() && dict[after] >= '0' && dict[after] <= '9') ++after;
  section.replace(prev, after - prev, after - prev, ' ');  // the stream's data stays where its /Length says
  std::string tail = "\n" + section.substr(0, end) + "startxref\n" + std::to_string(size + 1) + "\n%%EOF\n";
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return false;
  std::shared_ptr<QPDF> pdf;
  if (!LoadFrom(own, path, password, pdf, false, std::move(tail), size)) return false;
  try {
    out.xref = pdf->getXRefTable();
  } catch (std::exception&) {
    return false;
  }
  if (pdf->anyWarnings()) return false;
  out.pdf = std::move(pdf);
  out.partial = true;
  return true;
}

struct Update {
  std::string body;  // from the first byte after the file's end to the trailer dictionary
  long long xrefAt = 0;
};

bool VersionAtLeast(const std::string& version, int major, int minor) {
  int a = 0, b = 0;
  if (std::sscanf(version.c_str(), "%d.%d", &a, &b) != 2) return false;
  return a > major || (a == major && b >= minor);
}

std::string NameOrEmpty(QPDFObjectHandle name) { return name.isName() ? name.getName().substr(1) : std::string(); }

[[noreturn]] void Unsuitable(const Merged& m) {
  if (m.partial) throw NeedWholeFile{};
  throw NotIncremental{};
}

// The kids of a page tree node of the merged file, as the text of an array
// of references. Each must be an object of the file (numbered below
// `firstNew`): a kid that reading made an object of its own is not in it.
std::string KidsText(QPDFObjectHandle node, long long firstNew) {
  QPDFObjectHandle kids = node.getKey("/Kids");
  std::string text = "[";
  for (auto& kid : kids.getArrayAsVector()) {
    if (!kid.isIndirect() || kid.getObjectID() >= firstNew) throw NotIncremental{};
    text += RefText(kid.getObjGen()) + " ";
  }
  return text + "]";
}

long long CountOf(const Merged& m, QPDFObjectHandle node) {
  QPDFObjectHandle count = node.getKey("/Count");
  if (!count.isInteger() || count.getIntValue() < 1) Unsuitable(m);
  return count.getIntValue();
}

// The update that appends the pages [begin, end) of `from` to the merged
// file, whose last byte is at `fileEnd` - 1.
Update MakeUpdate(Merged& m, QPDF& from, int begin, int end, off_t fileEnd, long long previous) {
  QPDF& merged = *m.pdf;
  auto read = [&](QPDFObjectHandle object) {
    if (!m.Readable(object)) throw NeedWholeFile{};
    return object;
  };
  // Forms and named destinations of a source are matched against all those
  // of the merged file.
  QPDFAcroFormDocumentHelper fromForms(from);
  if (m.partial && (fromForms.hasAcroForm() || HasNamedDests(from))) throw NeedWholeFile{};

  if (!m.partial && m.xref.empty()) m.xref = merged.getXRefTable();
  QPDFObjectHandle oldTrailer = merged.getTrailer();
  const bool marked = oldTrailer.getKey(kAppendedMark).isBool();
  QPDFObjectHandle catalog = read(oldTrailer.getKey("/Root"));
  if (merged.isEncrypted() || merged.anyWarnings() || !catalog.isIndirect() || !catalog.isDictionary())
    Unsuitable(m);
  QPDFObjectHandle pagesRoot = read(catalog.getKey("/Pages"));
  if (!pagesRoot.isIndirect() || !IsPageTreeNode(pagesRoot) || pagesRoot.hasKey("/Parent")) Unsuitable(m);

  // A file whose last update is one of these was checked when that update
  // was made, and only pages read from a checked source were added since;
  // any other file has its page tree read once here, as a full load would.
  if (!marked) {
    if (m.partial) throw NeedWholeFile{};
    PageTree tree = ReadPageTree(merged);
    if (!tree.root.isInitialized() || tree.depth > kMaxNestedPageTree) throw NotIncremental{};
  }

  // New objects are numbered from the file's size on (or, in a file not
  // written here, above its highest number, should its size be short).
  QPDFObjectHandle oldSize = oldTrailer.getKey("/Size");
  long long firstNew = oldSize.isInteger() ? oldSize.getIntValue() : 0;
  if (!marked && !m.xref.empty()) firstNew = std::max<long long>(firstNew, m.xref.rbegin()->first.getObj() + 1LL);
  if (firstNew < 1 || firstNew > 8000000) throw NotIncremental{};

  // The right edge of the tree: the root, the nodes below it that end each
  // level, and last the node that holds the file's last page.
  std::vector<QPDFObjectHandle> edge{pagesRoot};
  std::set<QPDFObjGen> onEdge{pagesRoot.getObjGen()};
  for (;;) {
    QPDFObjectHandle kids = read(edge.back().getKey("/Kids"));
    if (!kids.isArray() || kids.getArrayNItems() == 0) Unsuitable(m);
    QPDFObjectHandle last = read(kids.getArrayItem(kids.getArrayNItems() - 1));
    if (!last.isIndirect() || !last.isDictionary()) Unsuitable(m);
    if (!IsPageTreeNode(last)) break;
    if (edge.size() > kMaxNestedPageTree || !onEdge.insert(last.getObjGen()).second) Unsuitable(m);
    edge.push_back(last);
  }
  // The new pages get a node of their own at the level of that last node,
  // under the lowest node above it with room for one more kid; with none,
  // under a new root whose first kid is the old one.
  const int levels = static_cast<int>(edge.size()) - 1;  // nodes above that level
  int taker = -1;
  for (int i = levels - 1; i >= 0 && taker < 0; --i)
    if (edge[i].getKey("/Kids").getArrayNItems() < kNodeKids) taker = i;
  const bool grow = taker < 0;

  QPDF scratch;
  scratch.setSuppressWarnings(true);
  scratch.emptyPDF();
  // The update starts on a line of its own, after the old file's last byte.
  UpdateWriter w(scratch, firstNew, static_cast<long long>(fileEnd) + 1);

  auto newNode = [&](QPDFObjectHandle parent) {
    QPDFObjectHandle node = scratch.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages >>"));
    node.replaceKey("/Parent", parent);
    return node;
  };
  QPDFObjectHandle newRoot;
  QPDFObjectHandle above;
  if (grow) {
    newRoot = scratch.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages >>"));
    above = newRoot;
  } else {
    above = w.Stand(edge[taker]);
  }
  std::vector<QPDFObjectHandle> chain;  // the new nodes from the top down, the pages' own last
  for (int level = grow ? 0 : taker + 1; level <= levels; ++level) {
    chain.push_back(newNode(above));
    above = chain.back();
  }
  QPDFObjectHandle holder = chain.back();

  // The pages carry everything they inherited in their source, and nothing
  // they would inherit from the nodes above them here.
  bool rotate = false, crop = false;
  if (!grow) {
    for (int i = 0; i <= taker; ++i) {
      rotate = rotate || edge[i].hasKey("/Rotate");
      crop = crop || edge[i].hasKey("/CropBox");
    }
  }
  from.pushInheritedAttributesToPage();
  std::vector<QPDFObjectHandle> sourcePages = from.getAllPages();
  std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> copied;  // new page, source page
  std::vector<QPDFObjectHandle> newPages;
  for (int i = begin; i < end; ++i) {
    QPDFObjectHandle page = sourcePages[i];
    page.removeKey("/Parent");
    QPDFObjectHandle copy = scratch.copyForeignObject(page);
    copy.replaceKey("/Parent", holder);
    if (!copy.hasKey("/Resources")) copy.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    if (!copy.hasKey("/Rotate") && rotate) copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(0));
    if (!copy.hasKey("/CropBox") && crop) copy.replaceKey("/CropBox", copy.getKey("/MediaBox"));
    copied.emplace_back(copy, page);
    newPages.push_back(copy);
  }
  const long long added = static_cast<long long>(newPages.size());
  holder.replaceKey("/Kids", QPDFObjectHandle::newArray(newPages));
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i].replaceKey("/Kids", QPDFObjectHandle::newArray({chain[i + 1]}));
  for (auto& node : chain) node.replaceKey("/Count", QPDFObjectHandle::newInteger(added));

  // Forms: the new fields join the old ones, renamed where a name is taken.
  std::map<std::string, std::string> catalogChanges;
  QPDFObjectHandle oldForm = catalog.getKey("/AcroForm");
  QPDFObjectHandle form;
  if (fromForms.hasAcroForm()) {
    scratch.getRoot().replaceKey("/AcroForm", MirrorForm(scratch, w, oldForm));
    QPDFAcroFormDocumentHelper forms(scratch);
    (void)forms.getFormFields();
    for (auto& [copy, page] : copied) forms.fixCopiedAnnotations(copy, page, fromForms);
    QPDFObjectHandle need = from.getRoot().getKey("/AcroForm").getKey("/NeedAppearances");
    if (need.isBool() && need.getBoolValue()) forms.setNeedAppearances(true);
    form = scratch.getRoot().getKey("/AcroForm");
  }

  // The outline of the source follows the old one.
  std::vector<QPDFObjectHandle> outlineTop = CopyOutlineTop(scratch, from);
  QPDFObjectHandle outlines = catalog.getKey("/Outlines");
  bool oldOutline = false, linkOutline = false;
  QPDFObjectHandle oldLast;
  QPDFObjectHandle outlineRoot;
  long long outlineCount = 0;
  if (!outlineTop.empty()) {
    read(outlines);
    oldOutline = outlines.isDictionary();
    if (oldOutline && !outlines.isIndirect()) throw NotIncremental{};
    oldLast = oldOutline ? read(outlines.getKey("/Last")) : QPDFObjectHandle::newNull();
    // Only the presence of /First is looked at: an outline this code linked
    // has one wherever it has a /Last.
    QPDFObjectHandle first = oldOutline ? outlines.getKey("/First") : QPDFObjectHandle::newNull();
    linkOutline = oldLast.isDictionary() && (m.partial ? first.isIndirect() || !first.isNull() : first.isDictionary());
    if (linkOutline && !oldLast.isIndirect()) throw NotIncremental{};
    outlineRoot = oldOutline ? w.Stand(outlines)
                             : scratch.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    for (auto& item : outlineTop) item.replaceKey("/Parent", outlineRoot);
    if (linkOutline) outlineTop.front().replaceKey("/Prev", w.Stand(oldLast));
    QPDFObjectHandle newItems = QPDFObjectHandle::newDictionary();
    newItems.replaceKey("/First", outlineTop.front());
    std::set<QPDFObjGen> counted;
    outlineCount = Recount(newItems, true, 0, counted);
    if (linkOutline) {
      QPDFObjectHandle count = outlines.getKey("/Count");
      if (count.isInteger() && count.getIntValue() >= 0) {
        outlineCount += count.getIntValue();
      } else {
        if (m.partial) throw NeedWholeFile{};
        std::set<QPDFObjGen> old;
        outlineCount += Recount(outlines, true, 0, old);
      }
    }
  }

  // Named destinations: the merged file's are read only when the source
  // brings some, and then written anew as new objects.
  NamedDests dests;
  std::set<std::pair<bool, std::string>> oldDests;
  bool carried = false;
  if (HasNamedDests(from)) {
    dests.Read(merged);
    dests.Each([&](bool byName, const std::string& key, QPDFObjectHandle) { oldDests.emplace(byName, key); });
    carried = dests.Carry(scratch, from, newPages, outlineTop);
  }

  // Damage found only while reading: the whole file is better rewritten.
  if (merged.anyWarnings()) Unsuitable(m);

  // The merged file's objects that change, then the new objects they lead to.
  if (grow) {
    newRoot.replaceKey("/Kids", QPDFObjectHandle::newArray({w.Stand(pagesRoot), chain.front()}));
    newRoot.replaceKey("/Count", QPDFObjectHandle::newInteger(CountOf(m, pagesRoot) + added));
    (void)KidsText(pagesRoot, firstNew);  // its kids are written as they are
    w.Object(pagesRoot.getObjectID(), pagesRoot.getGeneration(), DictText(pagesRoot, {{"/Parent", w.Ref(newRoot)}}));
    catalogChanges["/Pages"] = w.Ref(newRoot);
  } else {
    for (int i = 0; i <= taker; ++i) {
      std::map<std::string, std::string> changes{{"/Count", std::to_string(CountOf(m, edge[i]) + added)}};
      if (i == taker) {
        std::string kids = KidsText(edge[i], firstNew);
        kids.insert(kids.size() - 1, w.Ref(chain.front()) + " ");
        changes["/Kids"] = kids;
      } else {
        (void)KidsText(edge[i], firstNew);  // written as they are
      }
      w.Object(edge[i].getObjectID(), edge[i].getGeneration(), DictText(edge[i], changes));
    }
  }

  if (form.isInitialized()) {
    if (oldForm.isDictionary() && oldForm.isIndirect()) w.ObjectAs(form, oldForm.getObjGen());
    else catalogChanges["/AcroForm"] = w.Ref(form);
  }

  if (!outlineTop.empty()) {
    if (oldOutline) {
      std::map<std::string, std::string> changes{{"/Last", w.Ref(outlineTop.back())},
                                                 {"/Count", std::to_string(outlineCount)}};
      if (!linkOutline) changes["/First"] = w.Ref(outlineTop.front());
      w.Object(outlines.getObjectID(), outlines.getGeneration(), DictText(outlines, changes));
    } else {
      outlineRoot.replaceKey("/First", outlineTop.front());
      outlineRoot.replaceKey("/Last", outlineTop.back());
      outlineRoot.replaceKey("/Count", QPDFObjectHandle::newInteger(outlineCount));
      catalogChanges["/Outlines"] = w.Ref(outlineRoot);
    }
    if (linkOutline)
      w.Object(oldLast.getObjectID(), oldLast.getGeneration(),
               DictText(oldLast, {{"/Next", w.Ref(outlineTop.front())}}));
  }

  if (carried) {
    // One dictionary of the names, one flat name-tree leaf of the strings
    // (in the byte order readers search by); an old name keeps its old
    // value, a new one is written from the scratch document.
    std::string names, strings;
    dests.Each([&](bool byName, const std::string& key, QPDFObjectHandle value) {
      std::string text = oldDests.count({byName, key}) ? value.unparse() : w.Text(value);
      if (byName) names += NameText("/" + key) + " " + text + " ";
      else strings += QPDFObjectHandle::newString(key).unparse() + " " + text + " ";
    });
    if (!names.empty()) {
      long long id = w.Allocate();
      w.Object(id, 0, "<<" + names + ">>");
      catalogChanges["/Dests"] = std::to_string(id) + " 0 R";
    }
    if (!strings.empty()) {
      long long leaf = w.Allocate();
      w.Object(leaf, 0, "<< /Names [" + strings + "] >>");
      long long id = w.Allocate();
      w.Object(id, 0, DictText(KeyOf(catalog, "/Names"), {{"/Dests", std::to_string(leaf) + " 0 R"}}));
      catalogChanges["/Names"] = std::to_string(id) + " 0 R";
    }
  }

  // Object and cross-reference streams came with PDF 1.5.
  if (!VersionAtLeast(merged.getPDFVersion(), 1, 5) &&
      !VersionAtLeast(NameOrEmpty(read(catalog.getKey("/Version"))), 1, 5))
    catalogChanges["/Version"] = "/1.5";

  if (!catalogChanges.empty()) w.Object(catalog.getObjectID(), catalog.getGeneration(), DictText(catalog, catalogChanges));
  w.Drain();

  // What the next update reads first and this one left as it was is listed
  // again where it is: the catalog, the outline root and its last entry.
  auto relist = [&](QPDFObjectHandle object) {
    if (!object.isIndirect() || w.Written(object.getObjGen())) return;
    auto entry = m.xref.find(object.getObjGen());
    if (entry == m.xref.end()) return;  // the next update reads the whole file
    if (entry->second.getType() == 2) {
      // In an object stream, which is listed along with it.
      auto stream = m.xref.find(QPDFObjGen(entry->second.getObjStreamNumber(), 0));
      if (stream == m.xref.end() || stream->second.getType() != 1) return;
      w.Relist(stream->first, stream->second);
    }
    w.Relist(object.getObjGen(), entry->second);
  };
  relist(catalog);
  if (outlines.isIndirect() && m.Readable(outlines) && outlines.isDictionary()) {
    relist(outlines);
    QPDFObjectHandle last = outlines.getKey("/Last");
    if (last.isIndirect() && m.Readable(last)) relist(last);
  }

  std::string trailer = "/Root " + RefText(catalog.getObjGen()) + " /Prev " + std::to_string(previous) + " " +
                        kAppendedMark + " true";
  if (oldTrailer.hasKey("/Info")) trailer += " /Info " + oldTrailer.getKey("/Info").unparse();
  if (oldTrailer.getKey("/ID").isArray()) trailer += " /ID " + oldTrailer.getKey("/ID").unparse();
  Update u;
  u.body = "\n" + w.Finish(trailer, u.xrefAt);
  return u;
}

}  // namespace

Result AppendIncremental(const std::string& path, const std::string& source, const std::string& password,
                         int firstPage, int lastPage, bool& unsuitable) {
  unsuitable = false;
  struct stat link {};
  if (path.empty() || ::lstat(path.c_str(), &link) != 0 || !S_ISREG(link.st_mode)) {
    unsuitable = true;
    return {};
  }
  // The update is written into the file itself. A file that cannot be
  // written in place, or has other names (which a rewrite would part from
  // it), is rewritten whole instead, which tells why when it fails.
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY)};
  const int fd = file.fd;
  if (fd < 0) {
    unsuitable = true;
    return {};
  }
  // One update at a time: another append to the same file waits here, and
  // its size is taken once the wait is over.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    unsuitable = true;
    return {};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_ino != link.st_ino || st.st_dev != link.st_dev || st.st_nlink != 1) {
    unsuitable = true;
    return {};
  }
  off_t size = st.st_size;
  std::string why;
  if (!DropUnfinishedUpdate(fd, size, why)) return Fail(kCannotWrite, "Can't append to " + path + ": " + why);
  long long previous = 0;
  const bool table = LastXref(fd, size, previous);

  for (int attempt = 0; attempt < 2; ++attempt) {
    Merged m;
    if (attempt == 0 && table && LoadLastSection(fd, path, password, size, previous, m)) {
      // read through the last section only
    } else {
      attempt = 1;
      const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (own < 0) return Fail(kCannotOpen, "Can't open " + path + ": " + std::strerror(errno));
      Result r = LoadFrom(own, path, password, m.pdf, false);
      if (!r) return r;
    }
    std::shared_ptr<QPDF> from;
    Result r = Load(source, password, from);
    if (!r) return r;
    try {
      if (!table) throw NotIncremental{};
      auto [begin, end] = PageSpan(PageCount(*from), firstPage, lastPage);
      if (begin >= end) return Fail(kNoPages, "The page range leaves no page of " + source + ".");
      Update u = MakeUpdate(m, *from, begin, end, size, previous);
      why = WriteUpdate(fd, size, std::move(u.body), u.xrefAt, previous);
      if (!why.empty()) return Fail(kCannotWrite, "Can't append " + source + " to " + path + ": " + why);
      return {};
    } catch (NeedWholeFile&) {
      continue;
    } catch (NotIncremental&) {
      unsuitable = true;
      return {};
    } catch (QPDFExc& e) {
      return Fail(e.getErrorCode() == qpdf_e_password ? kPassword : kDamaged,
                  "Can't append " + source + " to " + path + ": " + e.getMessageDetail());
    } catch (std::bad_alloc&) {
      return Fail(kInternal, "Not enough memory to append " + source + ".");
    } catch (std::exception& e) {
      return Fail(kDamaged, "Can't append " + source + " to " + path + ": " + e.what());
    }
  }
  unsuitable = true;
  return {};
}


}  // namespace tkr::pdf
