// The DPL calls of vellumcore.so as Quirebind binds them (by name, through
// dlopen), for what the exports alone do not reach: page deletion at the
// edges, error codes, outline nesting, and calls on several threads at once.
#include "quirebind/pdfcore/pdf_files.h"
#include "quirebind/vellumcore/vellumcore.h"
#include "tests/quirebind/pdf_fixture.h"
#include "tests/support/isolated_env.h"
#include "tests/support/run_program.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace tkr::test {
namespace {

// The tests drive the library through a table of function pointers and then reopen the files it
// writes with qpdf, so a result does not rest on the library's own word. Each VellumcoreTest gets
// a fresh library instance; loading a document selects it, and the page, outline and save calls
// then act on the selected document. The last two tests stand apart: one calls an export of
// libquirebind.so from four threads, the other calls pdf::WriteAtomic directly.
std::string Bin() { return BinaryDir() + "/bin/"; }

struct Vellumcore {
  void* handle = nullptr;
// The pointer takes its type from the header's declaration, so a changed signature is picked up
// here. decltype does not evaluate the name, so the test needs no link to the library. The leading
// :: reaches the global function past the member of the same name.
#define FN(name) decltype(&::name) name = nullptr;
  FN(DPLCreateLibrary) FN(DPLAppendToFile) FN(DPLReleaseLibrary) FN(DPLLastErrorCode) FN(DPLLoadFromFile) FN(DPLSaveToFile)
  FN(DPLPageCount) FN(DPLDeletePages) FN(DPLNewOutline) FN(DPLCapturePage) FN(DPLDrawCapturedPage)
  FN(DPLSelectPage) FN(DPLSelectDocument) FN(DPLMergeDocument) FN(DPLRemoveDocument) FN(DPLSelectedDocument)
#undef FN
  Vellumcore() {
    // RTLD_NOW makes a symbol the library can't resolve fail here instead of at a later call, and
    // RTLD_LOCAL keeps its symbols from serving other libraries.
    handle = dlopen((Bin() + "vellumcore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
// Inside the class the plain name means the member, so the cast gives the pointer type declared by
// FN. A name the library lacks leaves its pointer null.
#define BIND(name) name = reinterpret_cast<decltype(name)>(dlsym(handle, #name));
    BIND(DPLCreateLibrary) BIND(DPLAppendToFile) BIND(DPLReleaseLibrary) BIND(DPLLastErrorCode) BIND(DPLLoadFromFile)
    BIND(DPLSaveToFile) BIND(DPLPageCount) BIND(DPLDeletePages) BIND(DPLNewOutline) BIND(DPLCapturePage)
    BIND(DPLDrawCapturedPage) BIND(DPLSelectPage) BIND(DPLSelectDocument) BIND(DPLMergeDocument)
    BIND(DPLRemoveDocument) BIND(DPLSelectedDocument)
#undef BIND
  }
  ~Vellumcore() {
    if (handle) dlclose(handle);
  }
};

class VellumcoreTest : public IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_NE(v.handle, nullptr) << dlerror();
    ASSERT_NE(v.DPLRemoveDocument, nullptr);
    inst = v.DPLCreateLibrary();
    ASSERT_GT(inst, 0);
    MakeTextPdf("ten.pdf", "T", 10);
  }
  // The instance must be released while the library is still loaded; v is destroyed, and the
  // library closed, only after TearDown.
  void TearDown() override { v.DPLReleaseLibrary(inst); }
  Vellumcore v;
  int inst = 0;
};

TEST_F(VellumcoreTest, DeletePagesClipsToTheDocument) {
  // A start below 1 moves to page 1 but the count is kept: -4 with 6 deletes pages 1 to 6 and
  // leaves 4, not 9. A range past the end is cut, so 8 with 100 deletes 8 to 10 and leaves 7. A
  // start past the last page or a count below 1 deletes nothing.
  struct Case {
    int start, count, left;
  } cases[] = {
      {3, 2, 8}, {-4, 10, 0}, {-4, 6, 4}, {8, 100, 7}, {11, 1, 10}, {1, 0, 10}, {5, -1, 10}, {1, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.count));
    ASSERT_EQ(v.DPLLoadFromFile(inst, "ten.pdf", ""), 1);
    EXPECT_EQ(v.DPLDeletePages(inst, c.start, c.count), c.left);
    EXPECT_EQ(v.DPLPageCount(inst), c.left);
    // Each round loads the file anew, so the used document is removed to keep them from piling up
    // in the instance.
    v.DPLRemoveDocument(inst, v.DPLSelectedDocument(inst));
  }
}

TEST_F(VellumcoreTest, FailuresGiveTheirErrorCodes) {
  EXPECT_EQ(v.DPLLoadFromFile(inst, "nope.pdf", ""), 0);
  EXPECT_EQ(v.DPLLastErrorCode(inst), 1);
  EXPECT_EQ(v.DPLPageCount(inst), 0);  // nothing selected
  EXPECT_EQ(v.DPLLastErrorCode(inst), 5);
  // An unknown instance has no stored error to report, so the query itself answers 5, the same
  // code as for no selected document.
  EXPECT_EQ(v.DPLLastErrorCode(inst + 1000), 5);
  EXPECT_EQ(v.DPLSaveToFile(inst + 1000, "x.pdf"), 0);

  ASSERT_EQ(v.DPLLoadFromFile(inst, "ten.pdf", ""), 1);
  // Page 11 of a ten-page document gives code 7. Pages count from 1, which is why selecting page 0
  // below fails too.
  EXPECT_EQ(v.DPLNewOutline(inst, 0, "Far", 11, 792), 0);
  EXPECT_EQ(v.DPLLastErrorCode(inst), 7);
  EXPECT_EQ(v.DPLSelectPage(inst, 0), 0);
  EXPECT_EQ(v.DPLDrawCapturedPage(inst, 99, 0, 0, 612, 792), 0);
  EXPECT_EQ(v.DPLLastErrorCode(inst), 5);

  // This empties the document but leaves it selected, so the save fails for want of pages (code 6)
  // and must not leave a file.
  v.DPLDeletePages(inst, 1, 10);
  EXPECT_EQ(v.DPLSaveToFile(inst, "empty.pdf"), 0);
  EXPECT_EQ(v.DPLLastErrorCode(inst), 6);
  EXPECT_NE(access("empty.pdf", F_OK), 0);
  EXPECT_EQ(v.DPLSaveToFile(inst, "no-such-folder/x.pdf"), 0);
}

TEST_F(VellumcoreTest, OutlineEntriesNestAndCountTheirChildren) {
  ASSERT_EQ(v.DPLLoadFromFile(inst, "ten.pdf", ""), 1);
  // The returned number is the entry's place in reading order, parents before children, and it
  // shifts as entries are inserted. C is 2 at first; once B goes in under A, B is 2 and C is 3.
  // Parent 2 in the call for D therefore means B, and D pushes C to 4.
  EXPECT_EQ(v.DPLNewOutline(inst, 0, "A", 1, 792), 1);
  EXPECT_EQ(v.DPLNewOutline(inst, 0, "C", 5, 792), 2);
  EXPECT_EQ(v.DPLNewOutline(inst, 1, "B", 2, 792), 2);  // B now comes second, under A
  EXPECT_EQ(v.DPLNewOutline(inst, 2, "D", 3, 400), 3);
  EXPECT_EQ(v.DPLNewOutline(inst, 42, "E", 10, 792), 5);  // unknown parent: top level
  ASSERT_EQ(v.DPLSaveToFile(inst, "out.pdf"), 1);

  std::shared_ptr<QPDF> pdf;
  ASSERT_TRUE(pdf::Load("out.pdf", "", pdf));
  auto items = pdf::OutlineItems(*pdf);
  ASSERT_EQ(items.size(), 5u);
  std::vector<std::string> titles;
  for (auto& i : items) titles.push_back(i.getKey("/Title").getUTF8Value());
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "D", "C", "E"}));
  QPDFObjectHandle root = pdf->getRoot().getKey("/Outlines");
  EXPECT_EQ(root.getKey("/Count").getIntValue(), 5);
  EXPECT_EQ(items[0].getKey("/Count").getIntValue(), 2);  // A: B and D show
  EXPECT_EQ(items[1].getKey("/Count").getIntValue(), 1);  // B: D
  EXPECT_FALSE(items[2].hasKey("/Count"));
  // C's previous sibling is A, since B and D lie a level or more below.
  EXPECT_EQ(items[3].getKey("/Prev").getObjGen(), items[0].getObjGen());
  QPDFObjectHandle dest = items[2].getKey("/Dest");
  EXPECT_EQ(dest.getArrayItem(0).getObjGen(), pdf->getAllPages()[2].getObjGen());
  // The fourth item of the destination holds the vertical position passed for D.
  EXPECT_DOUBLE_EQ(dest.getArrayItem(3).getNumericValue(), 400);
}

TEST_F(VellumcoreTest, CaptureLeavesThePageBlankUntilItIsDrawnBack) {
  ASSERT_EQ(v.DPLLoadFromFile(inst, "ten.pdf", ""), 1);
  int capture = v.DPLCapturePage(inst, 1);
  ASSERT_GT(capture, 0);
  EXPECT_EQ(v.DPLPageCount(inst), 10);  // the page itself stays
  // The blank state has to be saved before the page is drawn back, as both files come from the
  // same document.
  ASSERT_EQ(v.DPLSaveToFile(inst, "blank.pdf"), 1);
  ASSERT_EQ(v.DPLSelectPage(inst, 1), 1);
  // The 792 is the top edge: with a height of 792 the lower edge lands at 0, which gives the
  // unscaled, unshifted matrix expected below.
  ASSERT_EQ(v.DPLDrawCapturedPage(inst, capture, 0, 792, 612, 792), 1);
  ASSERT_EQ(v.DPLSaveToFile(inst, "back.pdf"), 1);

  std::shared_ptr<QPDF> blank, back;
  ASSERT_TRUE(pdf::Load("blank.pdf", "", blank));
  ASSERT_TRUE(pdf::Load("back.pdf", "", back));
  // Reads just the page's own content streams, not the forms they draw. The drawn-back page is
  // therefore known by its matrix and its Do operator, not by its text.
  auto contentOf = [](QPDF& pdf) {
    Pl_Buffer buf("content");
    QPDFPageObjectHelper(pdf.getAllPages()[0]).pipeContents(&buf);
    auto b = buf.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
  };
  EXPECT_EQ(contentOf(*blank).find("Page 1 of file T"), std::string::npos);
  std::string drawn = contentOf(*back);
  EXPECT_NE(drawn.find("1.0000 0 0 1.0000 0.0000 0.0000 cm"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(" Do"), std::string::npos);
}

TEST_F(VellumcoreTest, ADocumentMergedAndRemovedStillWrites) {
  MakeTextPdf("two.pdf", "W", 2);
  ASSERT_EQ(v.DPLLoadFromFile(inst, "ten.pdf", ""), 1);
  int ten = v.DPLSelectedDocument(inst);
  ASSERT_EQ(v.DPLLoadFromFile(inst, "two.pdf", ""), 1);
  int two = v.DPLSelectedDocument(inst);
  // Loading two.pdf selected it, so the first document must be selected again to be the one merged
  // into.
  ASSERT_EQ(v.DPLSelectDocument(inst, ten), 1);
  ASSERT_EQ(v.DPLMergeDocument(inst, two), 1);
  // Removing the source before the save shows that the merged pages no longer depend on it being
  // in the instance.
  ASSERT_EQ(v.DPLRemoveDocument(inst, two), 1);
  ASSERT_EQ(v.DPLSaveToFile(inst, "both.pdf"), 1);
  std::shared_ptr<QPDF> both;
  ASSERT_TRUE(pdf::Load("both.pdf", "", both));
  EXPECT_EQ(pdf::PageCount(*both), 12);
}

TEST_F(VellumcoreTest, WrittenFilesKeepOrGetTheUsualPermissions) {
  ASSERT_EQ(v.DPLLoadFromFile(inst, "ten.pdf", ""), 1);
  mode_t old = umask(027);
  int saved = v.DPLSaveToFile(inst, "new.pdf");
  // The umask belongs to the whole process, so it is put back before an assertion can leave the
  // test. A new file gets 0666 without the bits of 027, which is 0640.
  umask(old);
  ASSERT_EQ(saved, 1);
  struct stat st {};
  ASSERT_EQ(stat("new.pdf", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_EQ(chmod("new.pdf", 0600), 0);
  ASSERT_EQ(v.DPLAppendToFile(inst, "new.pdf"), 1);
  ASSERT_EQ(stat("new.pdf", &st), 0);
  // The mode set by hand must survive the append; a file made anew under the umask would not have
  // 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::shared_ptr<QPDF> pdf;
  ASSERT_TRUE(pdf::Load("new.pdf", "", pdf));
  EXPECT_EQ(pdf::PageCount(*pdf), 20);
}

TEST_F(VellumcoreTest, AFileReachedThroughALinkIsReplacedWhereTheLinkLeads) {
  MakeTextPdf("real.pdf", "R", 1);
  ASSERT_EQ(symlink("real.pdf", "link.pdf"), 0);
  ASSERT_EQ(v.DPLLoadFromFile(inst, "ten.pdf", ""), 1);
  ASSERT_EQ(v.DPLAppendToFile(inst, "link.pdf"), 1);
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it and hide a link replaced by a plain
  // file.
  ASSERT_EQ(lstat("link.pdf", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::shared_ptr<QPDF> pdf;
  ASSERT_TRUE(pdf::Load("real.pdf", "", pdf));
  EXPECT_EQ(pdf::PageCount(*pdf), 11);
}

// Exports run on any thread; each call has its own library instance.
TEST(QuirebindThreads, ConcurrentAppendsStayApart) {
  IsolatedEnv env;
  void* lib = dlopen((Bin() + "libquirebind.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Append = int (*)(char*, char*, char*);
  auto append = reinterpret_cast<Append>(dlsym(lib, "getQuirebindToFile"));
  ASSERT_NE(append, nullptr);
  constexpr int kThreads = 4, kRounds = 8;
  for (int t = 0; t < kThreads; ++t) {
    MakeTextPdf("src" + std::to_string(t) + ".pdf", "S" + std::to_string(t), 1);
    MakeTextPdf("dest" + std::to_string(t) + ".pdf", "D" + std::to_string(t), 1);
  }
  // Each thread counts in its own element, so no lock is needed, and the counts are read after the
  // joins.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it; what is taken by reference outlives the
    // threads, which are joined below.
    threads.emplace_back([&, t] {
      std::string src = "src" + std::to_string(t) + ".pdf", dest = "dest" + std::to_string(t) + ".pdf";
      // The export takes char*, so even the empty password needs a writable buffer.
      char none[] = "";
      for (int r = 0; r < kRounds; ++r)
        if (append(src.data(), dest.data(), none) != 1) ++failures[t];
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0);
    std::shared_ptr<QPDF> pdf;
    ASSERT_TRUE(pdf::Load("dest" + std::to_string(t) + ".pdf", "", pdf));
    // One page to begin with and one more for each of the eight rounds makes 9; a lost append
    // would leave fewer.
    EXPECT_EQ(pdf::PageCount(*pdf), 1 + kRounds);
  }
  dlclose(lib);
}

// A process started while a PDF file is being written (here: from the middle
// of the write, when qpdf asks for a page's content) inherits no descriptor of
// the file being written.
TEST(QuirebindFiles, AChildStartedDuringAWriteInheritsNothing) {
  IsolatedEnv env;
  // The baseline holds whatever descriptors the test process already passes on, so only those
  // added by the write make a difference.
  const auto before = InheritedDescriptors();
  std::set<std::string> during;
  // qpdf calls the provider when it writes the stream, not when the stream is set up, which puts
  // onWrite in the middle of the write.
  struct Content : QPDFObjectHandle::StreamDataProvider {
    std::function<void()> onWrite;
    void provideStreamData(QPDFObjGen const&, Pipeline* out) override {
      onWrite();
      out->writeCStr("BT ET\n");
      out->finish();
    }
  };
  auto content = std::make_shared<Content>();
  content->onWrite = [&] { during = InheritedDescriptors(); };
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle page =
      pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
  // The null filter and parameters declare the data as unfiltered, matching the plain text the
  // provider writes.
  stream.replaceStreamData(content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  page.replaceKey("/Contents", stream);
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  pdf::Result r = pdf::WriteAtomic(pdf, env.Path("out.pdf"));
  ASSERT_TRUE(r) << r.text;
  EXPECT_EQ(during, before);
}

}  // namespace
}  // namespace tkr::test
