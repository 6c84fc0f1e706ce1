// Merge sessions of vellumcore.so as the print engine drives them: each file
// is checked as it joins, a failed file leaves nothing behind, and the
// result keeps every page, outline entry and form field of its sources.
#include "quirebind/vellumcore/vellumcore.h"
#include "tests/quirebind/merged_pdf_check.h"
#include "tests/quirebind/pdf_fixture.h"
#include "tests/support/isolated_env.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <tuple>

namespace tkr::test {
namespace {

struct Sessions {
  void* handle = nullptr;
#define FN(name) decltype(&::name) name = nullptr;
  FN(DPLCreateLibrary) FN(DPLReleaseLibrary) FN(DPLLastErrorCode) FN(DPLMergeBegin) FN(DPLMergeAdd)
  FN(DPLMergePageCount) FN(DPLMergeSave) FN(DPLMergeEnd)
#undef FN
  Sessions() {
    handle = dlopen((BinaryDir() + "/bin/vellumcore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
#define BIND(name) name = reinterpret_cast<decltype(name)>(dlsym(handle, #name));
    BIND(DPLCreateLibrary) BIND(DPLReleaseLibrary) BIND(DPLLastErrorCode) BIND(DPLMergeBegin) BIND(DPLMergeAdd)
    BIND(DPLMergePageCount) BIND(DPLMergeSave) BIND(DPLMergeEnd)
#undef BIND
  }
  ~Sessions() {
    if (handle) dlclose(handle);
  }
};

// The library's file exports, as a caller loads them.
struct FileExports {
  using Append = int (*)(char*, char*, char*);
  using Range = int (*)(char*, char*, char*, int, int);
  void* lib = dlopen((BinaryDir() + "/bin/libquirebind.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  Append append = lib ? reinterpret_cast<Append>(dlsym(lib, "getQuirebindToFile")) : nullptr;
  Range appendPages = lib ? reinterpret_cast<Range>(dlsym(lib, "getQuirebindToFilePages")) : nullptr;
  Range create = lib ? reinterpret_cast<Range>(dlsym(lib, "getCreatePDFToFilePages")) : nullptr;
  bool Loaded() const { return append && appendPages && create; }
  FileExports() = default;
  FileExports(const FileExports&) = delete;
  FileExports& operator=(const FileExports&) = delete;
  ~FileExports() {
    if (lib) dlclose(lib);
  }
};

class MergeSessionTest : public IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_NE(v.handle, nullptr) << dlerror();
    ASSERT_NE(v.DPLMergeEnd, nullptr);
    inst = v.DPLCreateLibrary();
    ASSERT_GT(inst, 0);
    session = v.DPLMergeBegin(inst);
    ASSERT_GT(session, 0);
  }
  void TearDown() override { v.DPLReleaseLibrary(inst); }
  int Add(const std::string& file, int first = 1, int last = INT_MAX, const std::string& password = "") {
    return v.DPLMergeAdd(inst, session, file.c_str(), password.c_str(), first, last);
  }
  Sessions v;
  int inst = 0;
  int session = 0;
};

TEST_F(MergeSessionTest, PagesOutlinesAndFieldsOfEverySourceArriveInOrder) {
  MakeRichPdf("a.pdf", "A", 2, {.field = "name", .outline = true});
  MakeRichPdf("b.pdf", "B", 3, {.field = "name", .outline = true});
  MakeTextPdf("c.pdf", "C", 1);
  MakeRichPdf("d.pdf", "D", 1, {.field = "city"});
  for (const char* f : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) ASSERT_EQ(Add(f), 1) << f;
  EXPECT_EQ(v.DPLMergePageCount(inst, session), 7);
  ASSERT_EQ(v.DPLMergeSave(inst, session, "merged.pdf"), 1);

  MergedPdf m = ReadMerged("merged.pdf");
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.pages, (std::vector<std::string>{"A1", "A2", "B1", "B2", "B3", "C1", "D1"}));
  EXPECT_EQ(m.outline,
            (std::vector<std::string>{"A page 1", "A page 2", "B page 1", "B page 2", "B page 3"}));
  EXPECT_EQ(m.outlinePages, (std::vector<int>{1, 2, 3, 4, 5}));
  // Two sources with a field of the same name keep two fields.
  ASSERT_EQ(m.fields.size(), 3u);
  EXPECT_EQ(m.fields[0], "name");
  EXPECT_NE(m.fields[1], "name");
  EXPECT_EQ(m.fields[2], "city");
  ProgramRun check = QpdfCheck("merged.pdf");
  EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST_F(MergeSessionTest, APageRangeTakesOnlyItsPagesAndTheirOutlineEntries) {
  MakeRichPdf("ten.pdf", "T", 10, {.outline = true});
  MakeTextPdf("one.pdf", "O", 1);
  ASSERT_EQ(Add("one.pdf"), 1);
  ASSERT_EQ(Add("ten.pdf", 2, 3), 1);
  ASSERT_EQ(Add("ten.pdf", 9, 99999), 1);
  ASSERT_EQ(Add("ten.pdf", 1, -8), 1);  // all but the last eight
  ASSERT_EQ(v.DPLMergeSave(inst, session, "merged.pdf"), 1);
  MergedPdf m = ReadMerged("merged.pdf");
  EXPECT_EQ(m.pages, (std::vector<std::string>{"O1", "T2", "T3", "T9", "T10", "T1", "T2"}));
  // Entries of pages left out lead nowhere; the rest lead to their copies.
  ASSERT_EQ(m.outline.size(), 30u);
  EXPECT_EQ(m.outlinePages[1], 2);   // T page 2 of the first range
  EXPECT_EQ(m.outlinePages[0], 0);   // T page 1 was not in that range
  EXPECT_EQ(m.outlinePages[18], 4);  // T page 9 in the second range
  EXPECT_EQ(m.outlinePages[29], 0);  // T page 10 is not in the third one
  EXPECT_EQ(m.outlinePages[21], 7);
  ProgramRun check = QpdfCheck("merged.pdf");
  EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST_F(MergeSessionTest, AFailedSourceLeavesNothingAndTheSessionGoesOn) {
  MakeRichPdf("a.pdf", "A", 1, {.field = "x", .outline = true});
  MakeRichPdf("locked.pdf", "L", 2, {.field = "y", .outline = true, .password = "s3cret"});
  MakeTextPdf("c.pdf", "C", 1);
  WriteFile("damaged.pdf", "%PDF-1.4\nnothing of a document here\n%%EOF\n");
  struct Case {
    const char* file;
    int first, last;
    int code;
  } failures[] = {
      {"missing.pdf", 1, INT_MAX, 1}, {"damaged.pdf", 1, INT_MAX, 2}, {"locked.pdf", 1, INT_MAX, 3},
      {"c.pdf", 2, 3, 6},             {"c.pdf", 1, 0, 6},
  };
  ASSERT_EQ(Add("a.pdf"), 1);
  for (const auto& c : failures) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Add(c.file, c.first, c.last), 0);
    EXPECT_EQ(v.DPLLastErrorCode(inst), c.code);
    EXPECT_EQ(v.DPLMergePageCount(inst, session), 1);
  }
  // The open password of the settings opens an encrypted source.
  ASSERT_EQ(Add("locked.pdf", 1, INT_MAX, "s3cret"), 1);
  ASSERT_EQ(Add("c.pdf"), 1);
  ASSERT_EQ(v.DPLMergeSave(inst, session, "merged.pdf"), 1);
  MergedPdf m = ReadMerged("merged.pdf");
  EXPECT_EQ(m.pages, (std::vector<std::string>{"A1", "L1", "L2", "C1"}));
  EXPECT_EQ(m.outline, (std::vector<std::string>{"A page 1", "L page 1", "L page 2"}));
  EXPECT_EQ(m.fields, (std::vector<std::string>{"x", "y"}));
  ProgramRun check = QpdfCheck("merged.pdf");
  EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST_F(MergeSessionTest, AFailedWriteLeavesTheOldFileAndSessionsAreTheirOwn) {
  MakeTextPdf("a.pdf", "A", 1);
  WriteFile("old.pdf", "old bytes");
  EXPECT_EQ(v.DPLMergeSave(inst, session, "old.pdf"), 0);  // nothing in it yet
  EXPECT_EQ(v.DPLLastErrorCode(inst), 6);
  ASSERT_EQ(Add("a.pdf"), 1);
  ASSERT_EQ(mkdir("ro", 0500), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(v.DPLMergeSave(inst, session, "ro/x.pdf"), 0);
    EXPECT_EQ(v.DPLLastErrorCode(inst), 4);
  }
  EXPECT_EQ(ReadFile("old.pdf"), "old bytes");
  int other = v.DPLMergeBegin(inst);
  ASSERT_GT(other, 0);
  EXPECT_EQ(v.DPLMergePageCount(inst, other), 0);
  EXPECT_EQ(v.DPLMergeEnd(inst, other), 1);
  EXPECT_EQ(v.DPLMergeEnd(inst, other), 0);
  EXPECT_EQ(v.DPLLastErrorCode(inst), 5);
  EXPECT_EQ(v.DPLMergeAdd(inst, other, "a.pdf", "", 1, INT_MAX), 0);
}

// The exports append file by file as updates after what is there; readers
// see every page in order, with the outline entries and fields of each file.
TEST(QuirebindIncremental, AppendsKeepPagesOutlinesAndFieldsForEveryReader) {
  IsolatedEnv env;
  FileExports lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  auto [append, appendPages, create] = std::tuple(lib.append, lib.appendPages, lib.create);
  MakeRichPdf("a.pdf", "A", 2, {.field = "name", .outline = true});
  MakeRichPdf("b.pdf", "B", 3, {.field = "name", .outline = true});
  MakeRichPdf("c.pdf", "C", 1, {.password = "pw"});
  std::string merged = "merged.pdf";
  char none[] = "", pw[] = "pw";
  std::string a = "a.pdf", b = "b.pdf", c = "c.pdf";
  ASSERT_EQ(create(a.data(), merged.data(), none, 1, 99999), 1);
  std::string before = ReadFile(merged);
  ASSERT_EQ(append(b.data(), merged.data(), none), 1);
  ASSERT_EQ(appendPages(b.data(), merged.data(), none, 3, 3), 1);
  ASSERT_EQ(append(c.data(), merged.data(), pw), 1);
  std::string after = ReadFile(merged);
  EXPECT_EQ(after.compare(0, before.size(), before), 0);  // the old bytes stay: only updates were added
  EXPECT_NE(after.find("/Prev"), std::string::npos);

  MergedPdf m = ReadMerged(merged);
  EXPECT_EQ(m.pages, (std::vector<std::string>{"A1", "A2", "B1", "B2", "B3", "B3", "C1"}));
  EXPECT_EQ(m.outline.size(), 8u);
  EXPECT_EQ(m.outlinePages[2], 3);
  EXPECT_EQ(m.outlinePages[7], 6);  // B page 3 of the ranged append
  EXPECT_EQ(m.fields.size(), 2u);  // the ranged append took no page with a field
  ProgramRun check = QpdfCheck(merged);
  EXPECT_EQ(check.exitCode, 0) << check.out;
  ProgramRun text = RunProgram({"pdftotext", merged, "-"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  std::size_t at = 0;
  for (const char* page : {"Page 1 of file A", "Page 2 of file A", "Page 1 of file B", "Page 2 of file B",
                           "Page 3 of file B", "Page 3 of file B", "Page 1 of file C"}) {
    at = text.out.find(page, at);
    ASSERT_NE(at, std::string::npos) << page << "\n" << text.out;
    ++at;
  }
}

}  // namespace
}  // namespace tkr::test

namespace tkr::test {
namespace {

// A plain PDF file with one named destination "chapter" on page `destPage`,
// named by a string (the name tree) or by a name object (the catalog's
// dictionary), and an outline entry and a link on page 1 that lead to it by
// that name: the entry directly, the link through a GoTo action.
void MakeNamedDestPdf(const std::string& path, const std::string& label, int pages, int destPage, bool byName) {
  MakeTextPdf(path + ".plain", label, pages);
  QPDF pdf;
  pdf.processFile((path + ".plain").c_str());
  std::vector<QPDFObjectHandle> all = pdf.getAllPages();
  QPDFObjectHandle dest = QPDFObjectHandle::newArray({all[destPage - 1], QPDFObjectHandle::newName("/Fit")});
  QPDFObjectHandle ref = byName ? QPDFObjectHandle::newName("/chapter") : QPDFObjectHandle::newString("chapter");
  QPDFObjectHandle root = pdf.getRoot();
  if (byName) {
    root.replaceKey("/Dests", pdf.makeIndirectObject(QPDFObjectHandle::newDictionary()));
    root.getKey("/Dests").replaceKey("/chapter", dest);
  } else {
    QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
    tree.replaceKey("/Names", QPDFObjectHandle::newArray({QPDFObjectHandle::newString("chapter"), dest}));
    root.replaceKey("/Names", QPDFObjectHandle::newDictionary());
    root.getKey("/Names").replaceKey("/Dests", pdf.makeIndirectObject(tree));
  }
  QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 1 >>"));
  QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(label + " chapter"));
  item.replaceKey("/Parent", outlines);
  item.replaceKey("/Dest", ref);
  outlines.replaceKey("/First", item);
  outlines.replaceKey("/Last", item);
  root.replaceKey("/Outlines", outlines);
  QPDFObjectHandle link = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [72 72 300 100] /Border [0 0 0] >>"));
  QPDFObjectHandle action = QPDFObjectHandle::parse("<< /S /GoTo >>");
  action.replaceKey("/D", ref);
  link.replaceKey("/A", action);
  all[0].replaceKey("/Annots", QPDFObjectHandle::newArray({link}));
  QPDFWriter writer(pdf, path.c_str());
  writer.write();
  std::remove((path + ".plain").c_str());
}

// The page (from 1) a destination or a reference to a named one leads to in
// `pdf`, looked up the way its kind says; 0 when it leads nowhere.
int DestPage(QPDF& pdf, QPDFObjectHandle ref) {
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle dest = ref;
  if (ref.isName()) {
    QPDFObjectHandle dests = root.getKey("/Dests");
    dest = dests.isDictionary() ? dests.getKey(ref.getName()) : QPDFObjectHandle::newNull();
  } else if (ref.isString()) {
    dest = QPDFObjectHandle::newNull();
    QPDFObjectHandle names = root.getKey("/Names");
    if (names.isDictionary() && names.getKey("/Dests").isDictionary())
      QPDFNameTreeObjectHelper(names.getKey("/Dests"), pdf).findObject(ref.getUTF8Value(), dest);
  }
  if (dest.isDictionary()) dest = dest.getKey("/D");
  if (!dest.isArray() || dest.getArrayNItems() == 0) return 0;
  std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].getObjGen() == dest.getArrayItem(0).getObjGen()) return static_cast<int>(i) + 1;
  return 0;
}

// Three sources each with a destination "chapter", and a fourth whose
// destination's page is left out, merged by the pass's session and by the
// library's file-by-file appends: every outline entry and link leads to the
// page of its own source, and the left-out one to none (never to another
// source's "chapter").
TEST(NamedDestinations, EachSourcesOutlineAndLinksLeadToItsOwnPages) {
  IsolatedEnv env;
  MakeNamedDestPdf("a.pdf", "A", 3, 3, false);
  MakeNamedDestPdf("b.pdf", "B", 2, 2, true);
  MakeNamedDestPdf("c.pdf", "C", 2, 1, false);
  MakeNamedDestPdf("d.pdf", "D", 2, 2, false);

  Sessions v;
  ASSERT_NE(v.handle, nullptr) << dlerror();
  int inst = v.DPLCreateLibrary();
  int session = v.DPLMergeBegin(inst);
  for (const char* f : {"a.pdf", "b.pdf", "c.pdf"}) ASSERT_EQ(v.DPLMergeAdd(inst, session, f, "", 1, INT_MAX), 1) << f;
  ASSERT_EQ(v.DPLMergeAdd(inst, session, "d.pdf", "", 1, 1), 1);
  ASSERT_EQ(v.DPLMergeSave(inst, session, "session.pdf"), 1);
  v.DPLReleaseLibrary(inst);

  FileExports lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  auto [appendPages, create] = std::pair(lib.appendPages, lib.create);
  std::string out = "appended.pdf", a = "a.pdf", b = "b.pdf", c = "c.pdf", d = "d.pdf";
  char none[] = "";
  ASSERT_EQ(create(a.data(), out.data(), none, 1, 99999), 1);
  ASSERT_EQ(appendPages(b.data(), out.data(), none, 1, 99999), 1);
  ASSERT_EQ(appendPages(c.data(), out.data(), none, 1, 99999), 1);
  ASSERT_EQ(appendPages(d.data(), out.data(), none, 1, 1), 1);
  EXPECT_NE(ReadFile(out).find("/Prev"), std::string::npos);  // the appends were updates, not rewrites

  for (const char* merged : {"session.pdf", "appended.pdf"}) {
    SCOPED_TRACE(merged);
    std::shared_ptr<QPDF> pdf;
    ASSERT_TRUE(pdf::Load(merged, "", pdf));
    std::vector<int> outline;
    for (auto& item : pdf::OutlineItems(*pdf)) outline.push_back(DestPage(*pdf, item.getKey("/Dest")));
    EXPECT_EQ(outline, (std::vector<int>{3, 5, 6, 0}));
    std::vector<int> links;
    for (int first : {1, 4, 6, 8}) {
      QPDFObjectHandle page = pdf->getAllPages()[first - 1];
      QPDFObjectHandle annots = page.getKey("/Annots");
      ASSERT_TRUE(annots.isArray());
      links.push_back(DestPage(*pdf, annots.getArrayItem(0).getKey("/A").getKey("/D")));
    }
    EXPECT_EQ(links, (std::vector<int>{3, 5, 6, 0}));
    ProgramRun check = QpdfCheck(merged);
    EXPECT_EQ(check.exitCode, 0) << check.out;
    // Another reader finds the three carried destinations and their pages.
    ProgramRun info = RunProgram({"pdfinfo", "-dests", merged});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\n'), 4) << info.out;  // a heading and three
  }
}

// Where each outline entry of `path` leads (a page from 1, 0 for none),
// named destinations looked up.
std::vector<int> OutlineTargets(const std::string& path) {
  std::shared_ptr<QPDF> pdf;
  std::vector<int> out;
  if (!pdf::Load(path, "", pdf)) return out;
  for (auto& item : pdf::OutlineItems(*pdf)) out.push_back(DestPage(*pdf, item.getKey("/Dest")));
  return out;
}

// Chains of appends through the library's exports, onto a first file with a
// classic cross-reference table that holds a form and an outline in its
// catalog, and onto a plain one whose objects sit in object streams behind a
// cross-reference stream. The sources share resources between pages and
// bring fields (one name twice), outlines, named destinations (one name
// twice) and an open password; one joins through a page range. Each result
// is an update of its own (one more cross-reference section per append),
// holds what the session makes of the same sources, and is read alike by
// qpdf and poppler.
TEST(IncrementalAppend, AChainOfUpdatesKeepsWhatTheSessionKeeps) {
  IsolatedEnv env;
  MakeRichPdf("a.pdf", "A", 2, {.field = "name", .outline = true});
  MakeNamedDestPdf("b.pdf", "B", 3, 2, false);
  MakeRichPdf("c.pdf", "C", 3, {.field = "name", .outline = true});
  MakeNamedDestPdf("d.pdf", "D", 2, 2, false);
  MakeTextPdf("e.pdf", "E", 1);
  MakeRichPdf("f.pdf", "F", 2, {.field = "city"});
  MakeRichPdf("g.pdf", "G", 1, {.password = "pw"});
  struct Source {
    std::string file;
    int first = 1, last = 99999;
    std::string password;
  };
  struct Chain {
    const char* name;
    bool objectStreams;
    std::vector<Source> sources;  // the first one starts the merged file
  };
  const Chain chains[] = {
      {"table", false, {{"a.pdf"}, {"b.pdf"}, {"c.pdf", 1, 2}, {"g.pdf", 1, 99999, "pw"}, {"d.pdf"}, {"e.pdf"}, {"f.pdf"}}},
      {"object streams", true, {{"e.pdf"}, {"a.pdf"}, {"b.pdf"}, {"c.pdf", 1, 2}, {"d.pdf"}, {"g.pdf", 1, 99999, "pw"}, {"f.pdf"}}},
  };

  Sessions v;
  ASSERT_NE(v.handle, nullptr) << dlerror();
  FileExports lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  auto [appendPages, create] = std::pair(lib.appendPages, lib.create);

  for (const Chain& chain : chains) {
    SCOPED_TRACE(chain.name);
    const std::string reference = std::string(chain.name) + "-session.pdf";
    int inst = v.DPLCreateLibrary();
    int session = v.DPLMergeBegin(inst);
    for (auto& s : chain.sources)
      ASSERT_EQ(v.DPLMergeAdd(inst, session, s.file.c_str(), s.password.c_str(), s.first, s.last), 1) << s.file;
    ASSERT_EQ(v.DPLMergeSave(inst, session, reference.c_str()), 1);
    v.DPLReleaseLibrary(inst);
    MergedPdf expected = ReadMerged(reference);
    ASSERT_TRUE(expected.opened);
    ASSERT_EQ(expected.pages.size(), 13u);

    std::string out = std::string(chain.name) + ".pdf";
    std::string first = chain.sources[0].file;
    char none[] = "";
    if (chain.objectStreams) {
      ASSERT_EQ(RunProgram({"qpdf", "--object-streams=generate", first, out}).exitCode, 0);
      ASSERT_NE(ReadFile(out).find("/Type /XRef"), std::string::npos);
    } else {
      ASSERT_EQ(create(first.data(), out.data(), none, 1, 99999), 1);
    }
    for (std::size_t i = 1; i < chain.sources.size(); ++i) {
      Source s = chain.sources[i];
      ASSERT_EQ(appendPages(s.file.data(), out.data(), s.password.data(), s.first, s.last), 1) << s.file;
    }

    std::string bytes = ReadFile(out);
    std::size_t sections = 0;
    for (std::size_t at = bytes.find("startxref"); at != std::string::npos; at = bytes.find("startxref", at + 1))
      ++sections;
    EXPECT_EQ(sections, chain.sources.size());

    ProgramRun check = QpdfCheck(out);
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
    MergedPdf m = ReadMerged(out);
    ASSERT_TRUE(m.opened);
    EXPECT_EQ(m.pages, expected.pages);
    EXPECT_EQ(m.outline, expected.outline);
    EXPECT_EQ(OutlineTargets(out), OutlineTargets(reference));
    EXPECT_EQ(m.fields, expected.fields);

    // poppler reads the same pages in the same order, and the same destinations.
    ProgramRun text = RunProgram({"pdftotext", out, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    std::vector<std::string> read;
    static const std::regex label("Page ([0-9]+) of file ([A-Z])");
    for (std::sregex_iterator it(text.out.begin(), text.out.end(), label), end; it != end; ++it)
      read.push_back((*it)[2].str() + (*it)[1].str());
    EXPECT_EQ(read, expected.pages);
    ProgramRun info = RunProgram({"pdfinfo", out});
    EXPECT_NE(info.out.find("Pages:           13"), std::string::npos) << info.out;
    EXPECT_EQ(RunProgram({"pdfinfo", "-dests", out}).out, RunProgram({"pdfinfo", "-dests", reference}).out);
  }
}

// The depth of the page tree (levels of nodes above the deepest page) and
// the most kids any node has.
struct TreeShape {
  int depth = 0;
  int widest = 0;
};
void Measure(QPDFObjectHandle node, int depth, TreeShape& shape) {
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (!kids.isArray()) return;
  shape.depth = std::max(shape.depth, depth);
  shape.widest = std::max(shape.widest, kids.getArrayNItems());
  for (auto& kid : kids.getArrayAsVector()) Measure(kid, depth + 1, shape);
}
TreeShape ShapeOf(const std::string& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  TreeShape shape;
  Measure(pdf.getRoot().getKey("/Pages"), 1, shape);
  return shape;
}

long long SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

double Median(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return static_cast<double>(v[v.size() / 2]);
}

// Many files appended one by one through the exports: each append adds
// about as many bytes as the first ones did, the result is no bigger than
// what qpdf makes of the same files, and its page tree stays shallow with
// small nodes; the pages arrive in order, and the outline entries of the
// sources (taken as a session takes them) lead to their pages.
TEST(IncrementalAppend, ManyAppendsStaySmallAndShallow) {
  IsolatedEnv env;
  FileExports lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  char none[] = "";

  // Plain files, against one qpdf merge of the same files.
  constexpr int kFiles = 90;
  std::vector<std::string> files;
  for (int i = 1; i <= kFiles; ++i) {
    files.push_back("f" + std::to_string(i) + ".pdf");
    MakeTextPdf(files.back(), "F" + std::to_string(i) + "x", 4);
  }
  std::string merged = "merged.pdf";
  ASSERT_EQ(lib.create(files[0].data(), merged.data(), none, 1, 99999), 1);
  std::vector<long long> added;  // bytes each append added
  long long size = SizeOf(merged);
  for (int i = 1; i < kFiles; ++i) {
    ASSERT_EQ(lib.append(files[i].data(), merged.data(), none), 1) << files[i];
    const long long now = SizeOf(merged);
    added.push_back(now - size);
    size = now;
  }
  std::vector<std::string> argv{"qpdf", "--empty", "--pages"};
  argv.insert(argv.end(), files.begin(), files.end());
  argv.insert(argv.end(), {"--", "qpdf.pdf"});
  ASSERT_EQ(RunProgram(argv).exitCode, 0);
  EXPECT_LE(static_cast<double>(SizeOf(merged)), 1.2 * static_cast<double>(SizeOf("qpdf.pdf")));
  const double early = Median(std::vector<long long>(added.begin() + 2, added.begin() + 12));
  const double late = Median(std::vector<long long>(added.end() - 10, added.end()));
  EXPECT_LE(late, 1.25 * early) << "early appends " << early << " bytes, late ones " << late;

  MergedPdf m = ReadMerged(merged);
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.pages.size(), 4u * kFiles);
  EXPECT_EQ(m.pages, ReadMerged("qpdf.pdf").pages);
  TreeShape shape = ShapeOf(merged);
  EXPECT_LE(shape.depth, 4);
  EXPECT_LE(shape.widest, 32);
  ProgramRun check = QpdfCheck(merged);
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  ProgramRun info = RunProgram({"pdfinfo", merged});
  EXPECT_NE(info.out.find("Pages:           " + std::to_string(4 * kFiles)), std::string::npos) << info.out;
  EXPECT_EQ(info.err, "");

  // Files with outline entries, some through a page range, against a
  // session of the same files.
  Sessions v;
  ASSERT_NE(v.handle, nullptr) << dlerror();
  int inst = v.DPLCreateLibrary();
  int session = v.DPLMergeBegin(inst);
  std::string outlined = "outlined.pdf";
  for (int i = 1; i <= 40; ++i) {
    std::string file = "o" + std::to_string(i) + ".pdf";
    if (i % 4 == 0) MakeTextPdf(file, "O" + std::to_string(i) + "x", 2);
    else MakeRichPdf(file, "O" + std::to_string(i) + "x", 2, {.outline = true});
    const int last = i % 5 == 0 ? 1 : 99999;
    ASSERT_EQ(v.DPLMergeAdd(inst, session, file.c_str(), "", 1, last), 1);
    if (i == 1) ASSERT_EQ(lib.create(file.data(), outlined.data(), none, 1, last), 1);
    else ASSERT_EQ(lib.appendPages(file.data(), outlined.data(), none, 1, last), 1) << file;
  }
  ASSERT_EQ(v.DPLMergeSave(inst, session, "session.pdf"), 1);
  v.DPLReleaseLibrary(inst);
  MergedPdf expected = ReadMerged("session.pdf");
  MergedPdf o = ReadMerged(outlined);
  ASSERT_TRUE(o.opened);
  EXPECT_EQ(o.pages, expected.pages);
  EXPECT_EQ(o.outline, expected.outline);
  EXPECT_EQ(OutlineTargets(outlined), OutlineTargets("session.pdf"));
  check = QpdfCheck(outlined);
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
}

// What a kill between the first and the last write of an append leaves: the
// update's first bytes, and an end that still leads to the section before
// it. Readers see the file as it was; the next append takes the unfinished
// update off and adds its own.
TEST(IncrementalAppend, AnUnfinishedUpdateReadsAsTheFileBeforeItAndTheNextAppendTakesItOff) {
  IsolatedEnv env;
  FileExports lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  MakeTextPdf("a.pdf", "A", 2);
  MakeRichPdf("b.pdf", "B", 2, {.outline = true});
  MakeTextPdf("c.pdf", "C", 1);
  std::string merged = "merged.pdf", a = "a.pdf", b = "b.pdf", c = "c.pdf";
  char none[] = "";
  ASSERT_EQ(lib.create(a.data(), merged.data(), none, 1, 99999), 1);
  ASSERT_EQ(lib.append(b.data(), merged.data(), none), 1);
  ASSERT_EQ(lib.append(c.data(), merged.data(), none), 1);
  const std::string finished = ReadFile(merged);
  const std::size_t at = finished.rfind("startxref");
  ASSERT_NE(at, std::string::npos);
  const long long xref = std::atoll(finished.c_str() + at + 10);
  const std::string cut = "\n999 0 obj\n<< /Type /Page /Parent 5 0 R /Contents [" + std::string(3000, '\0');
  WriteFile(merged, finished + cut + "\n%TKRPending " + std::to_string(finished.size()) + "\nstartxref\n" +
                        std::to_string(xref) + "\n%%EOF\n");

  const std::vector<std::string> before{"A1", "A2", "B1", "B2", "C1"};
  EXPECT_EQ(ReadMerged(merged).pages, before);
  ProgramRun check = QpdfCheck(merged);
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  ProgramRun info = RunProgram({"pdfinfo", merged});
  EXPECT_NE(info.out.find("Pages:           5"), std::string::npos) << info.out;
  EXPECT_EQ(info.err, "");

  ASSERT_EQ(lib.append(b.data(), merged.data(), none), 1);
  const std::string after = ReadFile(merged);
  EXPECT_EQ(after.compare(0, finished.size(), finished), 0);
  EXPECT_EQ(after.find("999 0 obj"), std::string::npos);
  EXPECT_EQ(after.find("%TKRPending"), std::string::npos);
  MergedPdf m = ReadMerged(merged);
  EXPECT_EQ(m.pages, (std::vector<std::string>{"A1", "A2", "B1", "B2", "C1", "B1", "B2"}));
  EXPECT_EQ(m.outline, (std::vector<std::string>{"B page 1", "B page 2", "B page 1", "B page 2"}));
  EXPECT_EQ(m.outlinePages, (std::vector<int>{3, 4, 6, 7}));
  check = QpdfCheck(merged);
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
}

// Appends to one file from two processes at once all arrive whole: the
// second waits for the first.
TEST(IncrementalAppend, AppendsFromTwoProcessesAtOnceAllArrive) {
  IsolatedEnv env;
  FileExports lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  MakeTextPdf("a.pdf", "A", 1);
  MakeTextPdf("b.pdf", "B", 2);
  MakeTextPdf("c.pdf", "C", 3);
  std::string merged = "merged.pdf", a = "a.pdf";
  char none[] = "";
  ASSERT_EQ(lib.create(a.data(), merged.data(), none, 1, 99999), 1);
  ASSERT_EQ(lib.append(a.data(), merged.data(), none), 1);  // the whole-file read is behind it
  constexpr int kRounds = 12;
  std::vector<pid_t> children;
  for (std::string source : {"b.pdf", "c.pdf"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failed = 0;
      for (int i = 0; i < kRounds; ++i) failed += lib.append(source.data(), merged.data(), none) != 1;
      _exit(failed);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  MergedPdf m = ReadMerged(merged);
  ASSERT_EQ(m.pages.size(), 2u + kRounds * 5u);
  EXPECT_EQ(std::count(m.pages.begin(), m.pages.end(), "B2"), kRounds);
  EXPECT_EQ(std::count(m.pages.begin(), m.pages.end(), "C3"), kRounds);
  // Each append's pages stay together.
  for (std::size_t i = 2; i < m.pages.size(); ++i) {
    if (m.pages[i] == "B1") {
      EXPECT_EQ(m.pages.at(i + 1), "B2") << i;
    }
    if (m.pages[i] == "C1") {
      EXPECT_EQ(m.pages.at(i + 1) + m.pages.at(i + 2), "C2C3") << i;
    }
  }
  ProgramRun check = QpdfCheck(merged);
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
}

// Files whose lines end in a carriage return alone are read line by line
// like those whose lines end in line feeds, and take an appended update.
TEST(IncrementalAppend, LinesEndingInCarriageReturnsAreReadAndAppendedTo) {
  IsolatedEnv env;
  MakeTextPdf("plain.pdf", "A", 2);
  {
    QPDF pdf;
    pdf.processFile("plain.pdf");
    QPDFWriter writer(pdf, "lf.pdf");
    writer.setQDFMode(true);  // uncompressed and line-oriented: every line end can be changed
    writer.write();
  }
  MakeTextPdf("b.pdf", "B", 1);
  const std::string lf = ReadFile("lf.pdf");
  for (const char* ending : {"\n", "\r"}) {
    SCOPED_TRACE(ending[0] == '\r' ? "CR" : "LF");
    std::string bytes = lf;
    std::replace(bytes.begin(), bytes.end(), '\n', ending[0]);  // same length: offsets stay right
    // ... except after "stream", where a line feed is the rule.
    for (std::size_t at = bytes.find("stream\r"); at != std::string::npos; at = bytes.find("stream\r", at + 1))
      bytes[at + 6] = '\n';
    WriteFile("first.pdf", bytes);
    bool unsuitable = true;
    pdf::Result r = pdf::AppendIncremental("first.pdf", "b.pdf", "", 1, INT_MAX, unsuitable);
    ASSERT_TRUE(r) << r.text;
    EXPECT_FALSE(unsuitable);
    EXPECT_EQ(ReadMerged("first.pdf").pages, (std::vector<std::string>{"A1", "A2", "B1"}));
    ProgramRun check = QpdfCheck("first.pdf");
    EXPECT_EQ(check.exitCode, 0) << check.out;
  }
}

}  // namespace
}  // namespace tkr::test
