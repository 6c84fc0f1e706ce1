// vellumcore.so: the DPL calls on qpdf. Each instance holds its own
// documents; nothing is shared between instances, so operations on different
// threads never meet. No exception leaves a call: every failure becomes a
// 0 result and an error code for DPLLastErrorCode.
#include "quirebind/vellumcore/vellumcore.h"

#include "quirebind/pdfcore/pdf_files.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tkr::pdf;

// The password is kept because DPLAppendToFile opens the destination file with it. The page number
// counts from 1 and may go stale when pages are removed; SelectedPage and DPLDeletePages then put
// it back to 1.
struct Document {
  std::shared_ptr<QPDF> pdf;
  std::string password;
  int selectedPage = 1;
  // Documents whose pages were merged in: qpdf reads their streams only when
  // this one is written.
  std::vector<std::shared_ptr<QPDF>> keepAlive;
  // Pages whose former content has been closed off in its own q/Q pair.
  std::set<QPDFObjGen> sealed;
};

// A page's content taken off its page as a form XObject. The form belongs to the QPDF of the
// document with this id, so it can be drawn only there and goes when that document is removed. The
// box is the page's MediaBox at capture time, from which drawing works out its scale.
struct Capture {
  int document = 0;
  QPDFObjectHandle form;
  Box box;
};

// Ids start at 1, which leaves 0 free to mean failure or, in `selected`, no document. Origin, fill
// colour and transparency belong to the instance, so they carry over when another document is
// selected.
struct Instance {
  std::mutex mu;
  std::map<int, Document> documents;
  int nextDocument = 1;
  int selected = 0;
  std::map<int, Capture> captures;
  int nextCapture = 1;
  std::map<int, std::unique_ptr<MergeSession>> sessions;
  int nextSession = 1;
  int lastError = 0;
  double fill[3] = {0, 0, 0};
  int transparency = 0;
  int origin = 0;
};

// Guards the table and the id counter only. The work of a call runs under the instance's own
// mutex, so a long save in one instance does not hold up the others.
std::mutex g_mu;
std::map<int, std::shared_ptr<Instance>> g_instances;
int g_nextInstance = 1;

// Hands out a shared pointer, so an instance released on another thread stays in memory until the
// call that found it has ended.
std::shared_ptr<Instance> Find(int id) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_instances.find(id);
  return it == g_instances.end() ? nullptr : it->second;
}

struct CallFailed {
  int code;
};

// Runs one call on the instance: the error code is reset first and set from
// whatever the call throws.
template <class R, class F>
R Call(int instance, R failed, F&& fn) {
  std::shared_ptr<Instance> in = Find(instance);
  // An unknown instance has nowhere to keep an error code; DPLLastErrorCode answers kBadArgument
  // for it by itself.
  if (!in) return failed;
  // Held for the whole call, so calls on one instance queue up. The mutex is not recursive: a
  // function passed in here must not call a DPL function on the same instance, or it would wait
  // for itself.
  std::lock_guard<std::mutex> lock(in->mu);
  // A 0 result can also be a plain answer, such as no pages left after DPLDeletePages. With the
  // code reset here, 0 from DPLLastErrorCode tells such an answer from a failure.
  in->lastError = 0;
  try {
    return fn(*in);
  } catch (CallFailed& f) {
    in->lastError = f.code;
  } catch (QPDFExc& e) {
    // Only a password error keeps its own code; any other qpdf exception that reaches this point
    // counts as a damaged file.
    in->lastError = e.getErrorCode() == qpdf_e_password ? kPassword : kDamaged;
  } catch (std::bad_alloc&) {
    in->lastError = kInternal;
  } catch (...) {
    in->lastError = kInternal;
  }
  return failed;
}

// The reference is good only while the instance's lock is held and the session has not been ended.
MergeSession& SessionOf(Instance& in, int id) {
  auto it = in.sessions.find(id);
  if (it == in.sessions.end()) throw CallFailed{kBadArgument};
  return *it->second;
}

// With nothing selected the id is 0, which no document has, so the lookup fails with kBadArgument
// and callers need no test of their own.
Document& Selected(Instance& in) {
  auto it = in.documents.find(in.selected);
  if (it == in.documents.end()) throw CallFailed{kBadArgument};
  return it->second;
}

QPDFObjectHandle SelectedPage(Document& doc) {
  const auto& pages = doc.pdf->getAllPages();
  if (pages.empty()) throw CallFailed{kPageRange};
  // A number outside the document falls back to page 1, and the fallback is stored, so later calls
  // agree on the page.
  if (doc.selectedPage < 1 || static_cast<std::size_t>(doc.selectedPage) > pages.size()) doc.selectedPage = 1;
  return pages[doc.selectedPage - 1];
}

// Fixed notation, because PDF has no exponent form for numbers: 0.00001 comes out as 0.0000, not
// 1e-05.
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

// The page's own resource dictionary, and in it a sub-dictionary of its own
// (either may be shared with other pages or inherited from the page tree).
QPDFObjectHandle OwnResourceGroup(QPDFObjectHandle page, const std::string& group) {
  QPDFPageObjectHelper helper(page);
  // The true asks qpdf for a copy on the page itself when the dictionary is inherited or shared,
  // so names added later do not show up on other pages.
  QPDFObjectHandle resources = helper.getAttribute("/Resources", true);
  if (!resources.isDictionary()) {
    resources = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Resources", resources);
  }
  QPDFObjectHandle sub = resources.getKey(group);
  // The shallow copy gives the page its own list of names, while the resources behind those names
  // remain shared.
  sub = sub.isDictionary() ? sub.shallowCopy() : QPDFObjectHandle::newDictionary();
  resources.replaceKey(group, sub);
  return sub;
}

std::string AddResource(QPDFObjectHandle page, const std::string& group, const std::string& prefix,
                        QPDFObjectHandle value) {
  QPDFObjectHandle sub = OwnResourceGroup(page, group);
  std::string name;
  // Takes the first free number, so names the page's content already uses keep their meaning. With
  // /VcGs1 present, the next graphics state becomes /VcGs2.
  for (int i = 1;; ++i) {
    name = prefix + std::to_string(i);
    if (!sub.hasKey(name)) break;
  }
  sub.replaceKey(name, value);
  return name;
}

// Drawing goes after the page's content; the former content is closed off
// first so that a graphics state it leaves behind cannot shift what we draw.
void AppendDrawing(Document& doc, QPDFObjectHandle page, const std::string& text) {
  QPDFPageObjectHelper helper(page);
  // The insert succeeds only the first time a page is drawn on, so the old content is wrapped
  // once, however many drawings follow.
  if (doc.sealed.insert(page.getObjGen()).second) {
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isStream() || (contents.isArray() && contents.getArrayNItems() > 0)) {
      // True puts the q before the old content, false puts the Q after it. The line break ahead of
      // the Q keeps it apart from a last operator that ends without one.
      helper.addPageContents(QPDFObjectHandle::newStream(doc.pdf.get(), "q\n"), true);
      helper.addPageContents(QPDFObjectHandle::newStream(doc.pdf.get(), "\nQ\n"), false);
    }
  }
  helper.addPageContents(QPDFObjectHandle::newStream(doc.pdf.get(), text), false);
}

// The lower-left corner of a box given by its left and top edges in the
// library's coordinates.
void ToUserSpace(const Instance& in, const Box& page, double left, double top, double height, double& x,
                 double& y) {
  x = page.x0 + left;
  // On a page from 0 to 792, a top of 100 and a height of 50 give y = 642 with origin 1, where top
  // is measured down from the upper edge. With origin 0 it is measured up from the lower edge and
  // y = 50. Either way the box hangs down from its top.
  double yTop = in.origin == 1 ? page.y1 - top : page.y0 + top;
  y = yTop - height;
}

}  // namespace

extern "C" {

int DPLCreateLibrary(void) {
  try {
    auto in = std::make_shared<Instance>();
    std::lock_guard<std::mutex> lock(g_mu);
    int id = g_nextInstance++;
    if (g_nextInstance <= 0) g_nextInstance = 1;
    g_instances[id] = std::move(in);
    return id;
  } catch (...) {
    return 0;
  }
}

int DPLReleaseLibrary(int instance) {
  // Declared outside the locked blocks so that the instance, and the mutex in it, is destroyed
  // only after both locks are let go.
  std::shared_ptr<Instance> gone;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_instances.find(instance);
    if (it == g_instances.end()) return 0;
    gone = std::move(it->second);
    g_instances.erase(it);
  }
  try {
    // The instance is already out of the table, so no new call can find it; this waits for one
    // still running before its contents are freed.
    std::lock_guard<std::mutex> lock(gone->mu);
    // Captures hold handles to objects of the documents, so they go first.
    gone->captures.clear();
    gone->documents.clear();
    gone->sessions.clear();
  } catch (...) {
  }
  return 1;
}

// Does not go through Call, which would reset the very code it is asked for.
int DPLLastErrorCode(int instance) {
  std::shared_ptr<Instance> in = Find(instance);
  if (!in) return kBadArgument;
  std::lock_guard<std::mutex> lock(in->mu);
  return in->lastError;
}

int DPLLoadFromFile(int instance, const char* fileName, const char* password) {
  return Call(instance, 0, [&](Instance& in) {
    std::shared_ptr<QPDF> pdf;
    Result r = Load(fileName ? fileName : "", password ? password : "", pdf);
    if (!r) throw CallFailed{r.code};
    // The id is taken only once the file has loaded, so a failed load leaves the documents and the
    // selection as they were. The call returns 1, not the id; DPLSelectedDocument gives the id, as
    // the new document becomes the selected one.
    int id = in.nextDocument++;
    Document& doc = in.documents[id];
    doc.pdf = std::move(pdf);
    doc.password = password ? password : "";
    in.selected = id;
    return 1;
  });
}

int DPLSelectedDocument(int instance) {
  return Call(instance, 0, [&](Instance& in) { return in.selected; });
}

int DPLSelectDocument(int instance, int documentId) {
  return Call(instance, 0, [&](Instance& in) {
    if (!in.documents.count(documentId)) throw CallFailed{kBadArgument};
    in.selected = documentId;
    return 1;
  });
}

int DPLRemoveDocument(int instance, int documentId) {
  return Call(instance, 0, [&](Instance& in) {
    auto it = in.documents.find(documentId);
    if (it == in.documents.end()) throw CallFailed{kBadArgument};
    // Documents that took pages from this one still need its streams.
    for (auto& [id, other] : in.documents)
      if (id != documentId) other.keepAlive.push_back(it->second.pdf);
    in.documents.erase(it);
    // Captures of the removed document could not be drawn in any other, so they are dropped with
    // it.
    for (auto c = in.captures.begin(); c != in.captures.end();)
      c = c->second.document == documentId ? in.captures.erase(c) : std::next(c);
    // The map is ordered, so the lowest remaining id takes over: with 1, 2 and 3 loaded, removing
    // a selected 2 selects 1.
    if (in.selected == documentId) in.selected = in.documents.empty() ? 0 : in.documents.begin()->first;
    return 1;
  });
}

int DPLMergeDocument(int instance, int documentId) {
  return Call(instance, 0, [&](Instance& in) {
    Document& target = Selected(in);
    auto it = in.documents.find(documentId);
    if (it == in.documents.end()) throw CallFailed{kBadArgument};
    AppendPages(*target.pdf, *it->second.pdf);
    // The source stays loaded under its own id, and the extra pointer keeps its streams readable
    // until the target is saved. A document merged into itself already owns them.
    if (it->second.pdf != target.pdf) target.keepAlive.push_back(it->second.pdf);
    return 1;
  });
}

int DPLSaveToFile(int instance, const char* fileName) {
  return Call(instance, 0, [&](Instance& in) {
    Document& doc = Selected(in);
    Result r = WriteAtomic(*doc.pdf, fileName ? fileName : "");
    if (!r) throw CallFailed{r.code};
    return 1;
  });
}

int DPLAppendToFile(int instance, const char* fileName) {
  return Call(instance, 0, [&](Instance& in) {
    Document& doc = Selected(in);
    std::string path = fileName ? fileName : "";
    struct stat st {};
    // Only a path that does not exist at all starts a new file. lstat does not follow links, so a
    // dangling link counts as existing, and other errors are left for Load to report.
    if (!path.empty() && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
      Result r = WriteAtomic(*doc.pdf, path);
      if (!r) throw CallFailed{r.code};
      return 1;
    }
    std::shared_ptr<QPDF> existing;
    Result r = Load(path, doc.password, existing);
    if (!r) throw CallFailed{r.code};
    AppendPages(*existing, *doc.pdf);
    r = WriteAtomic(*existing, path);
    if (!r) throw CallFailed{r.code};
    return 1;
  });
}

int DPLPageCount(int instance) {
  return Call(instance, 0, [&](Instance& in) { return PageCount(*Selected(in).pdf); });
}

int DPLDeletePages(int instance, int startPage, int count) {
  return Call(instance, 0, [&](Instance& in) {
    Document& doc = Selected(in);
    // A copy of the list, because removing pages changes the one qpdf holds, and the loop below
    // still looks pages up by their old numbers.
    std::vector<QPDFObjectHandle> pages = doc.pdf->getAllPages();
    long long n = static_cast<long long>(pages.size());
    // A start before page 1 counts as page 1, with the count unchanged: a
    // range computed to end before the first page then removes every page.
    long long first = std::max(1, startPage);
    // The sum is done in long long, so a huge count cannot overflow. Of 10 pages, start 8 and
    // count 99999 give last = 10 and remove 8 to 10; start -3 and count 4 remove 1 to 4.
    long long last = std::min(n, first + count - 1);
    if (count > 0 && first <= last) {
      QPDFPageDocumentHelper helper(*doc.pdf);
      for (long long p = last; p >= first; --p) {
        helper.removePage(QPDFPageObjectHelper(pages[p - 1]));
        // Outline entries, links and named destinations may still lead to
        // the page, and would carry it into every file written from this
        // document. As qpdf's own page selection does, the page becomes
        // null: those references then lead nowhere.
        doc.pdf->replaceObject(pages[p - 1].getObjGen(), QPDFObjectHandle::newNull());
      }
    }
    int left = PageCount(*doc.pdf);
    if (doc.selectedPage > left) doc.selectedPage = 1;
    return left;
  });
}

int DPLSelectPage(int instance, int pageNumber) {
  return Call(instance, 0, [&](Instance& in) {
    Document& doc = Selected(in);
    // An explicit choice outside the document is refused and the old selection stays, unlike the
    // silent fallback in SelectedPage.
    if (pageNumber < 1 || pageNumber > PageCount(*doc.pdf)) throw CallFailed{kPageRange};
    doc.selectedPage = pageNumber;
    return 1;
  });
}

double DPLPageWidth(int instance) {
  return Call(instance, 0.0, [&](Instance& in) { return MediaBox(SelectedPage(Selected(in))).Width(); });
}

double DPLPageHeight(int instance) {
  return Call(instance, 0.0, [&](Instance& in) { return MediaBox(SelectedPage(Selected(in))).Height(); });
}

int DPLNewOutline(int instance, int parent, const char* title, int destPage, double destPosition) {
  return Call(instance, 0, [&](Instance& in) {
    Document& doc = Selected(in);
    const auto& pages = doc.pdf->getAllPages();
    if (destPage < 1 || static_cast<std::size_t>(destPage) > pages.size()) throw CallFailed{kPageRange};
    Box box = MediaBox(pages[destPage - 1]);
    // Turned into user space with the same origin rule as drawing: on a page from 0 to 792,
    // position 0 gives 792 with origin 1 and 0 with origin 0.
    double top = in.origin == 1 ? box.y1 - destPosition : box.y0 + destPosition;
    // Ids follow depth-first order, so they can shift. With entries A (1) and B (2), a new child
    // of A gets 2 and B becomes 3; an id kept from an earlier call may then name another entry.
    int id = AddOutline(*doc.pdf, parent, title ? title : "", destPage - 1, top);
    if (id == 0) throw CallFailed{kPageRange};
    return id;
  });
}

int DPLSetOrigin(int instance, int origin) {
  return Call(instance, 0, [&](Instance& in) {
    in.origin = origin == 1 ? 1 : 0;
    return 1;
  });
}

int DPLSetFillColor(int instance, double red, double green, double blue) {
  return Call(instance, 0, [&](Instance& in) {
    in.fill[0] = std::clamp(red, 0.0, 1.0);
    in.fill[1] = std::clamp(green, 0.0, 1.0);
    in.fill[2] = std::clamp(blue, 0.0, 1.0);
    return 1;
  });
}

int DPLSetTransparency(int instance, int transparency) {
  return Call(instance, 0, [&](Instance& in) {
    in.transparency = std::clamp(transparency, 0, 100);
    return 1;
  });
}

int DPLDrawBox(int instance, double left, double top, double width, double height, int drawOptions) {
  return Call(instance, 0, [&](Instance& in) {
    Document& doc = Selected(in);
    QPDFObjectHandle page = SelectedPage(doc);
    double x = 0, y = 0;
    ToUserSpace(in, MediaBox(page), left, top, height, x, y);
    std::string colour = Num(in.fill[0]) + " " + Num(in.fill[1]) + " " + Num(in.fill[2]);
    std::string text = "q\n";
    // An opaque box needs no graphics state. Otherwise a transparency of 25 gives an alpha of
    // 0.75, set for fills (/ca) and strokes (/CA) alike.
    if (in.transparency > 0) {
      double alpha = 1.0 - in.transparency / 100.0;
      QPDFObjectHandle gs = QPDFObjectHandle::newDictionary();
      gs.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
      gs.replaceKey("/ca", QPDFObjectHandle::newReal(alpha, 4));
      gs.replaceKey("/CA", QPDFObjectHandle::newReal(alpha, 4));
      text += AddResource(page, "/ExtGState", "/VcGs", doc.pdf->makeIndirectObject(gs)) + " gs\n";
    }
    text += colour + " rg " + colour + " RG\n";
    text += Num(x) + " " + Num(y) + " " + Num(width) + " " + Num(height) + " re ";
    // 1 fills, 2 fills and strokes, and any other value only strokes the outline. Fill and stroke
    // share one colour.
    text += drawOptions == 1 ? "f" : drawOptions == 2 ? "B" : "S";
    text += "\nQ\n";
    AppendDrawing(doc, page, text);
    return 1;
  });
}

int DPLCapturePage(int instance, int pageNumber) {
  return Call(instance, 0, [&](Instance& in) {
    Document& doc = Selected(in);
    const auto& pages = doc.pdf->getAllPages();
    if (pageNumber < 1 || static_cast<std::size_t>(pageNumber) > pages.size()) throw CallFailed{kPageRange};
    QPDFObjectHandle page = pages[pageNumber - 1];
    QPDFPageObjectHelper helper(page);
    Box box = MediaBox(page);
    Pl_Buffer content("captured page");
    // Joins the page's content streams into one buffer, as a form has a single stream. Annotations
    // are not part of the content and stay on the page.
    helper.pipeContents(&content);
    QPDFObjectHandle form = QPDFObjectHandle::newStream(doc.pdf.get(), content.getBufferSharedPointer());
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    // The form is clipped to this box, so content outside the MediaBox does not appear when the
    // capture is drawn elsewhere.
    dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(box.x0, box.y0, box.x1, box.y1)));
    QPDFObjectHandle resources = helper.getAttribute("/Resources", false);
    dict.replaceKey("/Resources", resources.isDictionary() ? resources : QPDFObjectHandle::newDictionary());
    // The page stays where it is, blank, so that numbering and size hold.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(doc.pdf.get(), ""));
    // The form now holds the old resources. The blank page needs a dictionary of its own, or names
    // added for later drawings could end up in the form's.
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    // Nothing is left on the page to close off, so the first drawing on it skips the q/Q wrapping.
    doc.sealed.insert(page.getObjGen());
    int id = in.nextCapture++;
    in.captures[id] = Capture{in.selected, form, box};
    return id;
  });
}

int DPLDrawCapturedPage(int instance, int captureId, double left, double top, double width, double height) {
  return Call(instance, 0, [&](Instance& in) {
    Document& doc = Selected(in);
    auto it = in.captures.find(captureId);
    // The form is an object of the document it was captured in, so it is refused while another one
    // is selected.
    if (it == in.captures.end() || it->second.document != in.selected) throw CallFailed{kBadArgument};
    const Capture& cap = it->second;
    // An empty box would make the scales below divide by zero.
    if (cap.box.Width() <= 0 || cap.box.Height() <= 0) throw CallFailed{kBadArgument};
    QPDFObjectHandle page = SelectedPage(doc);
    double x = 0, y = 0;
    ToUserSpace(in, MediaBox(page), left, top, height, x, y);
    double sx = width / cap.box.Width();
    double sy = height / cap.box.Height();
    std::string name = AddResource(page, "/XObject", "/VcFx", cap.form);
    // The box's own corner is scaled too, so it is taken off the shift. With x = 100, x0 = 10 and
    // a scale of 0.5 the shift is 95, and the corner lands at 95 + 5 = 100.
    std::string text = "q\n" + Num(sx) + " 0 0 " + Num(sy) + " " + Num(x - cap.box.x0 * sx) + " " +
                       Num(y - cap.box.y0 * sy) + " cm\n" + name + " Do\nQ\n";
    AppendDrawing(doc, page, text);
    return 1;
  });
}

int DPLAppendIncremental(int instance, const char* fileName, const char* sourceFile, const char* password,
                         int firstPage, int lastPage) {
  // Uses no document of the instance; it goes through Call for the lock, the error code and the
  // catching of exceptions.
  return Call(instance, 0, [&](Instance&) {
    bool unsuitable = false;
    Result r = AppendIncremental(fileName ? fileName : "", sourceFile ? sourceFile : "", password ? password : "",
                                 firstPage, lastPage, unsuitable);
    if (!r) throw CallFailed{r.code};
    // 2 is not a failure: nothing was done and the error code stays 0, and the caller has to
    // rewrite the file whole instead.
    return unsuitable ? 2 : 1;
  });
}

int DPLMergeBegin(int instance) {
  // A session stands apart from the loaded documents and does not change which one is selected.
  return Call(instance, 0, [&](Instance& in) {
    int id = in.nextSession++;
    in.sessions[id] = std::make_unique<MergeSession>();
    return id;
  });
}

int DPLMergeAdd(int instance, int session, const char* fileName, const char* password, int firstPage,
                int lastPage) {
  return Call(instance, 0, [&](Instance& in) {
    Result r = SessionOf(in, session).Add(fileName ? fileName : "", password ? password : "", firstPage, lastPage);
    // A source that fails does not end the session; the caller can go on with the next one and
    // still save.
    if (!r) throw CallFailed{r.code};
    return 1;
  });
}

int DPLMergePageCount(int instance, int session) {
  return Call(instance, 0, [&](Instance& in) { return SessionOf(in, session).Pages(); });
}

int DPLMergeSave(int instance, int session, const char* fileName) {
  return Call(instance, 0, [&](Instance& in) {
    // Saving leaves the session open, with its sources in memory, until DPLMergeEnd or the release
    // of the instance.
    Result r = SessionOf(in, session).Write(fileName ? fileName : "");
    if (!r) throw CallFailed{r.code};
    return 1;
  });
}

int DPLMergeEnd(int instance, int session) {
  return Call(instance, 0, [&](Instance& in) {
    // Frees the merged document and its sources without writing anything, so DPLMergeSave has to
    // come first. An id that is unknown or already ended gives kBadArgument.
    if (!in.sessions.erase(session)) throw CallFailed{kBadArgument};
    return 1;
  });
}

}  // extern "C"
