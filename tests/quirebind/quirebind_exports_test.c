/* Calls every export of libquirebind.so through dlopen, as a C program would,
 * and checks the PDF files it writes with qpdf, pdftotext and pdftoppm.
 *
 *   quirebind_exports_test BIN_FOLDER CASE
 *
 * BIN_FOLDER holds libquirebind.so, vellumcore.so and Tessarine. Each case
 * runs in a fresh temporary folder; fixtures are made there with ghostscript
 * and qpdf. Exit status 0 when every check held. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <ftw.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "page_tree_fixture.h"

/* ---------------------------------------------------------------- harness */

static int g_failures;
static char g_bin[4096];
static char g_dir[4096];

#define CHECK(cond)                                                              \
  do {                                                                           \
    if (!(cond)) {                                                               \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++g_failures;                                                              \
    }                                                                            \
  } while (0)

#define CHECK_INT(actual, expected)                                                            \
  do {                                                                                         \
    long a_ = (long)(actual), e_ = (long)(expected);                                           \
    if (a_ != e_) {                                                                            \
      fprintf(stderr, "%s:%d: %s is %ld, expected %ld\n", __FILE__, __LINE__, #actual, a_, e_); \
      ++g_failures;                                                                            \
    }                                                                                          \
  } while (0)

static const char* P(const char* fmt, ...) {
  static char bufs[16][4096];
  static int next;
  char* b = bufs[next++ % 16];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(b, sizeof bufs[0], fmt, ap);
  va_end(ap);
  return b;
}

/* Runs argv (no shell), feeding `input` on stdin when given, and returns the
 * exit status (-1 when it did not exit); stdout goes to `out` when given. */
static int Run(char* const argv[], const char* input, char* out, size_t outSize) {
  int outPipe[2], inPipe[2];
  if (pipe(outPipe) != 0 || pipe(inPipe) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 2);
    close(outPipe[0]);
    close(inPipe[1]);
    execvp(argv[0], argv);
    _exit(127);
  }
  close(outPipe[1]);
  close(inPipe[0]);
  if (input) {
    ssize_t ignored = write(inPipe[1], input, strlen(input));
    (void)ignored;
  }
  close(inPipe[1]);
  size_t used = 0;
  char sink[4096];
  for (;;) {
    char* into = out && used + 1 < outSize ? out + used : sink;
    size_t room = out && used + 1 < outSize ? outSize - used - 1 : sizeof sink;
    ssize_t n = read(outPipe[0], into, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (into != sink) used += (size_t)n;
  }
  if (out) out[used] = '\0';
  close(outPipe[0]);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

#define RUN(out, size, ...) Run((char* const[]){__VA_ARGS__, NULL}, NULL, out, size)

/* A PDF whose page i says "Page i of file LABEL"; `perPage` is PostScript
 * run on each page with i set (an outline entry, say). */
static void MakePdfWith(const char* path, const char* label, int pages, const char* perPage) {
  char ps[1024];
  snprintf(ps, sizeof ps,
           "/Helvetica findfont 24 scalefont setfont 1 1 %d { /i exch def 72 700 moveto "
           "(Page ) show i 3 string cvs show ( of file %s) show %s showpage } for",
           pages, label, perPage);
  char outArg[4200];
  snprintf(outArg, sizeof outArg, "-sOutputFile=%s", path);
  int rc = RUN(NULL, 0, "gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", outArg, "-c", ps);
  if (rc != 0) {
    fprintf(stderr, "gs could not make %s\n", path);
    exit(2);
  }
}

static void MakePdf(const char* path, const char* label, int pages) { MakePdfWith(path, label, pages, ""); }

static int Pages(const char* path) {
  char out[64];
  if (RUN(out, sizeof out, "qpdf", "--show-npages", (char*)path) != 0) return -1;
  return atoi(out);
}

static int QpdfCheckClean(const char* path) {
  return RUN(NULL, 0, "qpdf", "--check", (char*)path) == 0;
}

static const char* PageText(const char* path, int page) {
  static char text[8192];
  char n[16];
  snprintf(n, sizeof n, "%d", page);
  text[0] = '\0';
  RUN(text, sizeof text, "pdftotext", "-f", n, "-l", n, (char*)path, "-");
  return text;
}

static int Occurrences(const char* hay, const char* needle) {
  int n = 0;
  for (const char* p = hay; (p = strstr(p, needle)) != NULL; p += strlen(needle)) ++n;
  return n;
}

/* Checks that the file's pages say exactly the given texts, in order. */
static void CheckPageTexts(const char* path, const char* const* expected, int count, int line) {
  int pages = Pages(path);
  if (pages != count) {
    fprintf(stderr, "line %d: %s has %d pages, expected %d\n", line, path, pages, count);
    ++g_failures;
    return;
  }
  if (!QpdfCheckClean(path)) {
    fprintf(stderr, "line %d: qpdf --check finds faults in %s\n", line, path);
    ++g_failures;
  }
  for (int i = 0; i < count; ++i) {
    const char* text = PageText(path, i + 1);
    if (Occurrences(text, expected[i]) != 1) {
      fprintf(stderr, "line %d: page %d of %s reads \"%s\", expected \"%s\" once\n", line, i + 1, path, text,
              expected[i]);
      ++g_failures;
    }
  }
}
#define CHECK_PAGES(path, ...)                                                        \
  do {                                                                                \
    const char* const e_[] = {__VA_ARGS__};                                           \
    CheckPageTexts(path, e_, (int)(sizeof e_ / sizeof e_[0]), __LINE__);              \
  } while (0)

/* "depth|title|page" for every outline entry, one a line, in document order. */
static const char* Outlines(const char* path) {
  static char out[8192];
  static const char* script =
      "import json,subprocess,sys\n"
      "r=subprocess.run(['qpdf','--json','--json-key=outlines',sys.argv[1]],capture_output=True)\n"
      "d=json.loads(r.stdout)\n"
      "def walk(items,depth):\n"
      "  for it in items:\n"
      "    print('%d|%s|%s' % (depth, it['title'], it['destpageposfrom1']))\n"
      "    walk(it['kids'], depth+1)\n"
      "walk(d['outlines'],0)\n";
  out[0] = '\0';
  RUN(out, sizeof out, "/usr/bin/python3", "-c", (char*)script, (char*)path);
  return out;
}

static char* Slurp(const char* path, size_t* len) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  char* buf = NULL;
  size_t used = 0, cap = 0;
  for (;;) {
    if (used == cap) {
      cap = cap ? cap * 2 : 65536;
      buf = realloc(buf, cap);
    }
    size_t n = fread(buf + used, 1, cap - used, f);
    if (n == 0) break;
    used += n;
  }
  fclose(f);
  *len = used;
  return buf;
}

static void CopyFile(const char* from, const char* to) {
  size_t len = 0;
  char* data = Slurp(from, &len);
  if (!data) {
    fprintf(stderr, "can't read %s\n", from);
    exit(2);
  }
  /* Written beside and renamed: the target may be a library still mapped. */
  char tmp[4200];
  snprintf(tmp, sizeof tmp, "%s.copying", to);
  FILE* f = fopen(tmp, "wb");
  if (!f || fwrite(data, 1, len, f) != len || fclose(f) != 0 || rename(tmp, to) != 0) {
    fprintf(stderr, "can't write %s\n", to);
    exit(2);
  }
  free(data);
  struct stat st;
  if (stat(from, &st) == 0) chmod(to, st.st_mode & 0777);
}

/* A remembered copy of a file, to show it was left byte for byte as it was. */
typedef struct {
  char* data;
  size_t len;
} Snapshot;

static Snapshot Take(const char* path) {
  Snapshot s = {NULL, 0};
  s.data = Slurp(path, &s.len);
  return s;
}

static int Unchanged(const char* path, Snapshot s) {
  size_t len = 0;
  char* now = Slurp(path, &len);
  int same = now && s.data && len == s.len && memcmp(now, s.data, len) == 0;
  free(now);
  return same;
}

static int Exists(const char* path) { return access(path, F_OK) == 0; }

static int EntryCount(const char* folder) {
  DIR* d = opendir(folder);
  if (!d) return -1;
  int n = 0;
  struct dirent* e;
  while ((e = readdir(d)) != NULL)
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) ++n;
  closedir(d);
  return n;
}

static int RemoveEntry(const char* path, const struct stat* st, int flag, struct FTW* ftw) {
  (void)st;
  (void)flag;
  (void)ftw;
  chmod(path, 0700);
  return remove(path);
}

static void MakeFolder(const char* path, mode_t mode) {
  if (mkdir(path, mode) != 0 && errno != EEXIST) {
    fprintf(stderr, "can't make %s\n", path);
    exit(2);
  }
  chmod(path, mode);
}

/* Runs `fn` on a thread with a 1 MB stack, as a worker thread of the calling
 * program may have: no export may need more because of a file's shape. */
static void* RunBody(void* fn) {
  ((void (*)(void))fn)();
  return NULL;
}

static void OnSmallStack(void (*fn)(void)) {
  pthread_attr_t attr;
  pthread_t thread;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1024 * 1024);
  if (pthread_create(&thread, &attr, RunBody, (void*)fn) != 0) {
    fprintf(stderr, "can't start a thread\n");
    exit(2);
  }
  pthread_join(thread, NULL);
  pthread_attr_destroy(&attr);
}

/* ---------------------------------------------------------------- exports */

typedef int (*Fn4s)(char*, char*, char*, char*);
typedef int (*Fn3s)(char*, char*, char*);
typedef int (*Fn3s2i)(char*, char*, char*, int, int);
typedef int (*Fn3s2i1s2i)(char*, char*, char*, int, int, char*, int, int);
typedef int (*Fn5s2i)(char*, char*, char*, char*, char*, int, int);
typedef int (*Fn4s2i)(char*, char*, char*, char*, int, int);
typedef int (*Fn2s)(char*, char*);
typedef int (*FnBg)(char*, char*, char*, int, double, double, double, int);
typedef int (*Fn0)(void);

static struct {
  void* handle;
  Fn4s getQuirebindFile;
  Fn5s2i getQuirebindFileWithBookmark;
  Fn3s getQuirebindToFile;
  Fn3s2i getQuirebindToFilePages;
  Fn3s2i1s2i getQuirebindToFilePagesWithBookmark;
  Fn3s2i getCreatePDFToFilePages;
  Fn3s2i1s2i getCreatePDFToFilePagesWithBookmark;
  Fn2s getPageCount;
  FnBg changeBackground;
  Fn4s2i getQuirebindToFileWithBookmark;
  Fn4s2i getCreatePDFToFileWithBookmark;
  Fn3s ResizePages;
  Fn0 GetStatus;
} Q;

static void Bind(const char* folder) {
  char path[4200];
  snprintf(path, sizeof path, "%s/libquirebind.so", folder);
  Q.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!Q.handle) {
    fprintf(stderr, "can't load %s: %s\n", path, dlerror());
    exit(2);
  }
#define BIND(name)                                                   \
  *(void**)(&Q.name) = dlsym(Q.handle, #name);                       \
  if (!Q.name) {                                                     \
    fprintf(stderr, "libquirebind.so lacks the export %s\n", #name); \
    exit(2);                                                         \
  }
  BIND(getQuirebindFile);
  BIND(getQuirebindFileWithBookmark);
  BIND(getQuirebindToFile);
  BIND(getQuirebindToFilePages);
  BIND(getQuirebindToFilePagesWithBookmark);
  BIND(getCreatePDFToFilePages);
  BIND(getCreatePDFToFilePagesWithBookmark);
  BIND(getPageCount);
  BIND(changeBackground);
  BIND(getQuirebindToFileWithBookmark);
  BIND(getCreatePDFToFileWithBookmark);
  BIND(ResizePages);
  BIND(GetStatus);
#undef BIND
}

/* Copies the library, and optionally its helpers, into a folder of its own. */
static const char* CopyLibraries(const char* name, int withVellumcore, int withTessarine) {
  const char* folder = P("%s/%s", g_dir, name);
  MakeFolder(folder, 0755);
  CopyFile(P("%s/libquirebind.so", g_bin), P("%s/libquirebind.so", folder));
  if (withVellumcore) CopyFile(P("%s/vellumcore.so", g_bin), P("%s/vellumcore.so", folder));
  if (withTessarine) CopyFile(P("%s/Tessarine", g_bin), P("%s/Tessarine", folder));
  return folder;
}

#define S(x) ((char*)(x))

/* ------------------------------------------------------------------ cases */

static void CaseAppend(void) {
  Bind(g_bin);
  MakePdf("a.pdf", "A", 2);
  MakePdf("b.pdf", "B", 5);
  MakePdf("c.pdf", "C", 1);

  /* The print engine's way: the first file as a new file, then appends. */
  CHECK_INT(Q.getCreatePDFToFilePages(S("a.pdf"), S("merged.pdf"), S(""), 1, 99999), 1);
  CHECK_INT(Q.getQuirebindToFile(S("b.pdf"), S("merged.pdf"), S("")), 1);
  CHECK_INT(Q.getQuirebindToFile(S("c.pdf"), S("merged.pdf"), S("")), 1);
  CHECK_PAGES("merged.pdf", "Page 1 of file A", "Page 2 of file A", "Page 1 of file B", "Page 2 of file B",
              "Page 3 of file B", "Page 4 of file B", "Page 5 of file B", "Page 1 of file C");
  CHECK_INT(Q.getPageCount(S("merged.pdf"), S("")), 8);

  /* A source appended to itself doubles it. */
  CopyFile("a.pdf", "self.pdf");
  CHECK_INT(Q.getQuirebindToFile(S("self.pdf"), S("self.pdf"), S("")), 1);
  CHECK_PAGES("self.pdf", "Page 1 of file A", "Page 2 of file A", "Page 1 of file A", "Page 2 of file A");

  /* Two-file append: an old output is replaced, a missing one is no error. */
  CopyFile("b.pdf", "two.pdf");
  CHECK_INT(Q.getQuirebindFile(S("a.pdf"), S("c.pdf"), S("two.pdf"), S("")), 1);
  CHECK_PAGES("two.pdf", "Page 1 of file A", "Page 2 of file A", "Page 1 of file C");
  CHECK_INT(Q.getQuirebindFile(S("c.pdf"), S("a.pdf"), S("fresh.pdf"), S("")), 1);
  CHECK_PAGES("fresh.pdf", "Page 1 of file C", "Page 1 of file A", "Page 2 of file A");
  /* A folder in the output's place is not removed. */
  MakeFolder("folder.pdf", 0755);
  CHECK_INT(Q.getQuirebindFile(S("a.pdf"), S("c.pdf"), S("folder.pdf"), S("")), -5);
  CHECK_INT(EntryCount("folder.pdf"), 0);

  /* The bookmark form of the two-file append makes no outline entry. */
  CHECK_INT(Q.getQuirebindFileWithBookmark(S("a.pdf"), S("b.pdf"), S("twobm.pdf"), S(""), S("Ignored"), 0, 1), 1);
  CHECK_INT(Pages("twobm.pdf"), 7);
  CHECK(strcmp(Outlines("twobm.pdf"), "") == 0);

  CHECK_INT(Q.GetStatus(), 0);
  CHECK_INT(Q.ResizePages(S("a.pdf"), S("x.pdf"), S("y")), 0);
  CHECK(!Exists("x.pdf"));
  CHECK_INT(EntryCount("."), 9); /* no temporary file left anywhere */
}

static void CasePageRanges(void) {
  Bind(g_bin);
  MakePdf("j.pdf", "J", 10);
  MakePdf("d.pdf", "D", 1);
  static const struct {
    int first, last;
    int from, to; /* expected pages of J; to < from: none */
  } cases[] = {
      {3, 5, 3, 5},     {1, -1, 1, 9},     {0, -3, 1, 7},  {4, 99999, 4, 10}, {0, 2, 1, 2},
      {1, 2, 1, 2},     {7, 10, 7, 10},    {9, 15, 9, 10}, {-5, 1, 1, 1},     {10, 10, 10, 10},
      {1, 0, 1, 0},     {12, 99999, 1, 0}, {5, 3, 1, 0},   {1, -10, 1, 0},    {1, -20, 1, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int first = cases[i].first, last = cases[i].last;
    int want = cases[i].to >= cases[i].from ? cases[i].to - cases[i].from + 1 : 0;
    fprintf(stderr, "range %d..%d\n", first, last);
    const char* cut = P("cut-%zu.pdf", i);
    const char* onto = P("onto-%zu.pdf", i);
    CopyFile("d.pdf", onto);
    int created = Q.getCreatePDFToFilePages(S("j.pdf"), S(cut), S(""), first, last);
    int appended = Q.getQuirebindToFilePages(S("j.pdf"), S(onto), S(""), first, last);
    CHECK_INT(appended, 1);
    CHECK_INT(Pages(onto), 1 + want);
    CHECK(Occurrences(PageText(onto, 1), "Page 1 of file D") == 1);
    if (want == 0) {
      /* Nothing left to cut: no file without pages is written. */
      CHECK_INT(created, -406);
      CHECK(!Exists(cut));
      continue;
    }
    CHECK_INT(created, 1);
    CHECK_INT(Pages(cut), want);
    CHECK(QpdfCheckClean(cut));
    for (int k = 0; k < want; ++k) {
      const char* expected = P("Page %d of file J", cases[i].from + k);
      CHECK(Occurrences(PageText(cut, k + 1), expected) == 1);
      CHECK(Occurrences(PageText(onto, k + 2), expected) == 1);
    }
  }

  /* A new file from a range replaces an existing file of that name whole. */
  CopyFile("j.pdf", "replace.pdf");
  CHECK_INT(Q.getCreatePDFToFilePages(S("d.pdf"), S("replace.pdf"), S(""), 0, 99999), 1);
  CHECK_PAGES("replace.pdf", "Page 1 of file D");

  /* Bookmarks of a source lead to pages the cut leaves out: the cut file must
   * not carry those pages along, unseen but readable by anyone. */
  MakePdfWith("marked.pdf", "M", 10, "[ /Title (Mark) /Page i /OUT pdfmark");
  CHECK_INT(Q.getCreatePDFToFilePages(S("marked.pdf"), S("marked-cut.pdf"), S(""), 3, 5), 1);
  CHECK_PAGES("marked-cut.pdf", "Page 3 of file M", "Page 4 of file M", "Page 5 of file M");
  static char raw[65536];
  RUN(raw, sizeof raw, "qpdf", "--qdf", "--object-streams=disable", "marked-cut.pdf", "-");
  CHECK_INT(Occurrences(raw, " of file M"), 3);
}

static void CaseBookmarks(void) {
  Bind(g_bin);
  MakePdf("j.pdf", "J", 10);
  MakePdf("d.pdf", "D", 4);
  MakePdf("c.pdf", "C", 1);
  const char* title = "Kapitel zwei \xc3\x9c" "ber";  /* UTF-8 */
  CHECK_INT(Q.getQuirebindToFilePagesWithBookmark(S("j.pdf"), S("d.pdf"), S(""), 2, 3, S(title), 0, 0), 1);
  CHECK_PAGES("d.pdf", "Page 1 of file D", "Page 2 of file D", "Page 3 of file D", "Page 4 of file D",
              "Page 2 of file J", "Page 3 of file J");
  CHECK(strcmp(Outlines("d.pdf"), P("0|%s|5\n", title)) == 0);

  /* Later entries follow the earlier ones; a parent id nests under that entry. */
  CHECK_INT(Q.getQuirebindToFilePagesWithBookmark(S("c.pdf"), S("d.pdf"), S(""), 1, 99999, S("Second"), 0, 0), 1);
  CHECK_INT(Q.getQuirebindToFilePagesWithBookmark(S("j.pdf"), S("d.pdf"), S(""), 10, 10, S("Nested"), 1, 0), 1);
  CHECK_INT(Pages("d.pdf"), 8);
  CHECK(QpdfCheckClean("d.pdf"));
  const char* outline = Outlines("d.pdf");
  CHECK(strcmp(outline, P("0|%s|5\n1|Nested|8\n0|Second|7\n", title)) == 0);
  if (strcmp(outline, P("0|%s|5\n1|Nested|8\n0|Second|7\n", title)) != 0) fprintf(stderr, "outline:\n%s", outline);

  /* A new file cut from a range, with its entry on its first page. */
  CHECK_INT(Q.getCreatePDFToFilePagesWithBookmark(S("j.pdf"), S("cut.pdf"), S(""), 3, 5, S("Cut"), 0, 0), 1);
  CHECK_PAGES("cut.pdf", "Page 3 of file J", "Page 4 of file J", "Page 5 of file J");
  CHECK(strcmp(Outlines("cut.pdf"), "0|Cut|1\n") == 0);

  /* An empty range appends nothing and so leads nowhere: no entry. */
  CopyFile("c.pdf", "empty.pdf");
  CHECK_INT(Q.getQuirebindToFilePagesWithBookmark(S("j.pdf"), S("empty.pdf"), S(""), 1, 0, S("None"), 0, 0), 1);
  CHECK_INT(Pages("empty.pdf"), 1);
  CHECK(strcmp(Outlines("empty.pdf"), "") == 0);
}

/* ------------------------------------------------------------- background */

typedef struct {
  int w, h;
  unsigned char* px;
} Image;

static Image Render(const char* pdf, int page, int dpi) {
  Image img = {0, 0, NULL};
  char n[16], r[16];
  snprintf(n, sizeof n, "%d", page);
  snprintf(r, sizeof r, "%d", dpi);
  if (RUN(NULL, 0, "pdftoppm", "-r", r, "-f", n, "-l", n, "-singlefile", (char*)pdf, "render") != 0) return img;
  size_t len = 0;
  char* data = Slurp("render.ppm", &len);
  int maxval = 0, used = 0;
  if (data && sscanf(data, "P6 %d %d %d%n", &img.w, &img.h, &maxval, &used) == 3 && maxval == 255 &&
      (size_t)used + 1 + (size_t)img.w * img.h * 3 <= len) {
    img.px = malloc((size_t)img.w * img.h * 3);
    memcpy(img.px, data + used + 1, (size_t)img.w * img.h * 3);
  }
  free(data);
  remove("render.ppm");
  return img;
}

static const unsigned char* Px(Image img, int x, int y) { return img.px + ((size_t)y * img.w + x) * 3; }

static int Near(const unsigned char* p, int r, int g, int b, int tolerance) {
  return abs(p[0] - r) <= tolerance && abs(p[1] - g) <= tolerance && abs(p[2] - b) <= tolerance;
}

/* Dark pixels (content drawn on top) inside a rectangle of the image. */
static int DarkPixels(Image img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1 && y < img.h; ++y)
    for (int x = x0; x < x1 && x < img.w; ++x)
      if (Near(Px(img, x, y), 0, 0, 0, 60)) ++n;
  return n;
}

/* A page with text at the left and a black mark inside the right-hand strip. */
static void MakeMarkedPdf(const char* path, const char* ps) {
  char outArg[4200];
  snprintf(outArg, sizeof outArg, "-sOutputFile=%s", path);
  int rc = RUN(NULL, 0, "gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dDEVICEWIDTHPOINTS=612",
               "-dDEVICEHEIGHTPOINTS=792", "-dFIXEDMEDIA", outArg, "-c", (char*)ps);
  if (rc != 0) {
    fprintf(stderr, "gs could not make %s\n", path);
    exit(2);
  }
}

/* The same page with its MediaBox moved away from 0,0: [100 100 712 892]. */
static void MakeShiftedPdf(const char* path) {
  const char* content = "BT /F1 24 Tf 172 792 Td (Shifted page) Tj ET 640 500 m 700 500 l 700 560 l 640 560 l f\n";
  FILE* f = fopen("shifted-raw.pdf", "wb");
  fprintf(f,
          "%%PDF-1.4\n"
          "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
          "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
          "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [100 100 712 892] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
          "4 0 obj << /Length %zu >> stream\n%sendstream endobj\n"
          "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
          "trailer << /Root 1 0 R /Size 6 >>\n%%%%EOF\n",
          strlen(content), content);
  fclose(f);
  /* qpdf writes the cross-reference table the hand-made file lacks. */
  RUN(NULL, 0, "qpdf", "shifted-raw.pdf", (char*)path);
  if (!Exists(path)) exit(2);
}

static void CaseBackground(void) {
  Bind(g_bin);
  /* Rendered at 72 dpi a pixel is a point; rows count from the page's top. */
  MakeMarkedPdf("s.pdf",
                "/Helvetica findfont 24 scalefont setfont 72 700 moveto (Page 1 of file S) show "
                "540 400 moveto 600 400 lineto 600 460 lineto 540 460 lineto closepath fill showpage "
                "72 700 moveto (Page 2 of file S) show showpage");

  /* Mode 1, opaque red: a strip 100 points wide along the right edge. */
  CHECK_INT(Q.changeBackground(S("s.pdf"), S("strip.pdf"), S(""), 0, 1.0, 0.0, 0.0, 1), 1);
  CHECK_PAGES("strip.pdf", "Page 1 of file S", "Page 2 of file S");
  Image img = Render("strip.pdf", 1, 72);
  CHECK(img.px != NULL && img.w == 612 && img.h == 792);
  if (img.px) {
    CHECK(Near(Px(img, 605, 10), 255, 0, 0, 10));      /* in the strip, top */
    CHECK(Near(Px(img, 520, 780), 255, 0, 0, 10));     /* 92 points from the edge, bottom */
    CHECK(Near(Px(img, 500, 10), 255, 255, 255, 10));  /* 112 points from the edge: white */
    CHECK(Near(Px(img, 20, 780), 255, 255, 255, 10));
    CHECK(DarkPixels(img, 72, 75, 300, 96) > 50);      /* the text stays visible */
    CHECK(Near(Px(img, 570, 362), 0, 0, 0, 40));       /* the mark over the strip */
    free(img.px);
  }
  img = Render("strip.pdf", 2, 72); /* only page 1 gets the background */
  CHECK(img.px != NULL);
  if (img.px) {
    CHECK(Near(Px(img, 605, 10), 255, 255, 255, 10));
    free(img.px);
  }

  /* Any other mode: the whole page, here blue at transparency 50. */
  CHECK_INT(Q.changeBackground(S("s.pdf"), S("whole.pdf"), S(""), 50, 0.0, 0.0, 1.0, 0), 1);
  CHECK_PAGES("whole.pdf", "Page 1 of file S", "Page 2 of file S");
  img = Render("whole.pdf", 1, 72);
  CHECK(img.px != NULL);
  if (img.px) {
    CHECK(Near(Px(img, 20, 780), 128, 128, 255, 12));
    CHECK(Near(Px(img, 300, 500), 128, 128, 255, 12));
    CHECK(DarkPixels(img, 72, 75, 300, 96) > 50);
    CHECK(Near(Px(img, 570, 362), 0, 0, 0, 40));
    free(img.px);
  }

  /* A MediaBox that does not start at 0,0: the strip is still at the edge. */
  MakeShiftedPdf("shifted.pdf");
  CHECK_INT(Q.changeBackground(S("shifted.pdf"), S("shifted-bg.pdf"), S(""), 0, 0.0, 1.0, 0.0, 1), 1);
  CHECK_PAGES("shifted-bg.pdf", "Shifted page");
  img = Render("shifted-bg.pdf", 1, 72);
  CHECK(img.px != NULL && img.w == 612 && img.h == 792);
  if (img.px) {
    CHECK(Near(Px(img, 605, 10), 0, 255, 0, 10));
    CHECK(Near(Px(img, 520, 780), 0, 255, 0, 10));
    CHECK(Near(Px(img, 450, 400), 255, 255, 255, 10));
    CHECK(DarkPixels(img, 72, 82, 250, 103) > 50);   /* "Shifted page" */
    CHECK(Near(Px(img, 570, 362), 0, 0, 0, 40));      /* its mark over the strip */
    free(img.px);
  }

  /* Failures give 0 and write nothing. */
  CHECK_INT(Q.changeBackground(S("missing.pdf"), S("none.pdf"), S(""), 0, 1, 0, 0, 1), 0);
  CHECK_INT(Q.changeBackground(S("s.pdf"), S("no-such-folder/none.pdf"), S(""), 0, 1, 0, 0, 1), 0);
  CHECK(!Exists("none.pdf"));
}

/* --------------------------------------------------------------- failures */

/* Every export that writes, against one bad source; the destinations must
 * stay byte for byte as they were. */
static void CheckBadSource(const char* bad, const char* password, int expected) {
  Snapshot dest = Take("dest.pdf"), out = Take("out.pdf");
  int before = EntryCount(".");
  CHECK_INT(Q.getQuirebindToFile(S(bad), S("dest.pdf"), S(password)), expected);
  CHECK_INT(Q.getQuirebindToFilePages(S(bad), S("dest.pdf"), S(password), 1, 2), expected);
  CHECK_INT(Q.getQuirebindToFilePagesWithBookmark(S(bad), S("dest.pdf"), S(password), 1, 2, S("T"), 0, 0), expected);
  CHECK_INT(Q.getCreatePDFToFilePages(S(bad), S("new.pdf"), S(password), 1, 2), expected);
  CHECK_INT(Q.getCreatePDFToFilePagesWithBookmark(S(bad), S("new.pdf"), S(password), 1, 2, S("T"), 0, 0), expected);
  CHECK_INT(Q.getQuirebindFile(S(bad), S("a.pdf"), S("out.pdf"), S(password)), expected);
  CHECK_INT(Q.getQuirebindFile(S("a.pdf"), S(bad), S("out.pdf"), S(password)), expected);
  CHECK_INT(Q.getQuirebindFileWithBookmark(S("a.pdf"), S(bad), S("out.pdf"), S(password), S("T"), 0, 0), expected);
  CHECK_INT(Q.getPageCount(S(bad), S(password)), 0);
  CHECK_INT(Q.changeBackground(S(bad), S("bg.pdf"), S(password), 0, 1, 0, 0, 1), 0);
  CHECK(Unchanged("dest.pdf", dest));
  CHECK(Unchanged("out.pdf", out));
  CHECK(!Exists("new.pdf"));
  CHECK(!Exists("bg.pdf"));
  CHECK_INT(EntryCount("."), before);
  free(dest.data);
  free(out.data);
}

static void CaseMissingSource(void) {
  Bind(g_bin);
  MakePdf("a.pdf", "A", 2);
  MakePdf("dest.pdf", "D", 3);
  CopyFile("dest.pdf", "out.pdf");
  CheckBadSource("missing.pdf", "", -301);
  /* The destination of an append must exist; the source is then not read. */
  CHECK_INT(Q.getQuirebindToFile(S("a.pdf"), S("nodest.pdf"), S("")), -301);
  CHECK(!Exists("nodest.pdf"));
}

static void CaseDamagedSource(void) {
  Bind(g_bin);
  MakePdf("a.pdf", "A", 2);
  MakePdf("dest.pdf", "D", 3);
  CopyFile("dest.pdf", "out.pdf");
  /* A PDF cut off half way, and a file that only claims to be one. */
  size_t len = 0;
  char* whole = Slurp("a.pdf", &len);
  FILE* f = fopen("truncated.pdf", "wb");
  fwrite(whole, 1, len / 2, f);
  fclose(f);
  free(whole);
  f = fopen("garbage.pdf", "wb");
  fputs("%PDF-1.4\nthis is not a PDF file at all\n", f);
  fclose(f);
  CheckBadSource("truncated.pdf", "", -302);
  CheckBadSource("garbage.pdf", "", -302);
  /* A damaged destination is refused too, and left as it is. */
  Snapshot t = Take("truncated.pdf");
  CHECK_INT(Q.getQuirebindToFile(S("a.pdf"), S("truncated.pdf"), S("")), -302);
  CHECK(Unchanged("truncated.pdf", t));
  free(t.data);
}

static void CaseWrongPassword(void) {
  Bind(g_bin);
  MakePdf("a.pdf", "A", 2);
  MakePdf("plain.pdf", "E", 3);
  MakePdf("dest.pdf", "D", 3);
  CopyFile("dest.pdf", "out.pdf");
  CHECK_INT(RUN(NULL, 0, "qpdf", "--encrypt", "usersecret", "ownersecret", "256", "--", "plain.pdf", "e.pdf"), 0);
  CheckBadSource("e.pdf", "wrong", -303);
  CheckBadSource("e.pdf", "", -303);
  /* The right password opens it. */
  CHECK_INT(Q.getPageCount(S("e.pdf"), S("usersecret")), 3);
  CHECK_INT(Q.getQuirebindToFilePages(S("e.pdf"), S("dest.pdf"), S("usersecret"), 2, 99999), 1);
  CHECK_PAGES("dest.pdf", "Page 1 of file D", "Page 2 of file D", "Page 3 of file D", "Page 2 of file E",
              "Page 3 of file E");
}

/* Runs fn in a child after `setup` (which returns 0 when it could prepare the
 * child) and returns the int fn reports. */
static int InChild(int (*setup)(void), int (*fn)(void)) {
  int fds[2];
  if (pipe(fds) != 0) return -9999;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setup() != 0) _exit(1);
    int result = fn();
    ssize_t ignored = write(fds[1], &result, sizeof result);
    (void)ignored;
    _exit(0);
  }
  close(fds[1]);
  int result = -9999;
  if (read(fds[0], &result, sizeof result) != (ssize_t)sizeof result) result = -9999;
  close(fds[0]);
  waitpid(pid, NULL, 0);
  return result;
}

/* uid 65534 when running as root (root ignores permissions). */
static int BecomeOtherUser(void) {
  return geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0) ? -1 : 0;
}

static int AsOtherUser(int (*fn)(void)) { return InChild(BecomeOtherUser, fn); }

static int AppendIntoLocked(void) { return Q.getQuirebindToFile(S("a.pdf"), S("locked/dest.pdf"), S("")); }
static int AppendIntoOwnInLocked(void) { return Q.getQuirebindToFile(S("a.pdf"), S("locked/own.pdf"), S("")); }
static int CreateInLocked(void) { return Q.getCreatePDFToFilePages(S("a.pdf"), S("locked/new.pdf"), S(""), 1, 99999); }
static int TwoFilesIntoLocked(void) {
  return Q.getQuirebindFile(S("a.pdf"), S("a.pdf"), S("locked/out.pdf"), S(""));
}
static int TwoFilesNewInLocked(void) {
  return Q.getQuirebindFile(S("a.pdf"), S("a.pdf"), S("locked/fresh.pdf"), S(""));
}
static int BackgroundIntoLocked(void) {
  return Q.changeBackground(S("a.pdf"), S("locked/bg.pdf"), S(""), 0, 1, 0, 0, 1);
}

static void CaseUnwritableFolder(void) {
  /* The child reads the libraries and sources as another user. */
  Bind(CopyLibraries("libs", 1, 1));
  MakePdf("a.pdf", "A", 2);
  MakeFolder("locked", 0755);
  MakePdf("locked/dest.pdf", "D", 3);
  CopyFile("locked/dest.pdf", "locked/out.pdf");
  CopyFile("locked/dest.pdf", "locked/own.pdf");
  if (geteuid() == 0) {
    CHECK(chown("locked", 0, 0) == 0);
    CHECK(chown("locked/own.pdf", 65534, 65534) == 0); /* its own file, in a folder it cannot write */
  }
  chmod("locked/dest.pdf", 0444); /* a file it cannot write either */
  chmod("locked", 0555);
  Snapshot dest = Take("locked/dest.pdf"), out = Take("locked/out.pdf");

  CHECK_INT(AsOtherUser(AppendIntoLocked), -404);
  /* An append goes into the file itself: a file it may write takes it. */
  CHECK_INT(AsOtherUser(AppendIntoOwnInLocked), 1);
  CHECK_PAGES("locked/own.pdf", "Page 1 of file D", "Page 2 of file D", "Page 3 of file D", "Page 1 of file A",
              "Page 2 of file A");
  CHECK_INT(AsOtherUser(CreateInLocked), -404);
  CHECK_INT(AsOtherUser(TwoFilesIntoLocked), -5);
  CHECK_INT(AsOtherUser(TwoFilesNewInLocked), -404);
  CHECK_INT(AsOtherUser(BackgroundIntoLocked), 0);
  CHECK(Unchanged("locked/dest.pdf", dest));
  CHECK(Unchanged("locked/out.pdf", out));
  CHECK_INT(EntryCount("locked"), 3);
  free(dest.data);
  free(out.data);
}

/* A write cut short (the disk fills up): files may grow to 2000 bytes only,
 * less than any of the results below. */
static int LimitFileSize(void) {
  struct rlimit limit = {2000, 2000};
  signal(SIGXFSZ, SIG_IGN); /* the write fails instead of ending the process */
  return setrlimit(RLIMIT_FSIZE, &limit);
}

static int AppendCutShort(void) { return Q.getQuirebindToFile(S("a.pdf"), S("dest.pdf"), S("")); }
static int AppendRangeCutShort(void) {
  return Q.getQuirebindToFilePagesWithBookmark(S("a.pdf"), S("dest.pdf"), S(""), 1, -1, S("T"), 0, 0);
}
static int CreateCutShort(void) { return Q.getCreatePDFToFilePages(S("a.pdf"), S("out.pdf"), S(""), 0, 99999); }
static int TwoFilesCutShort(void) { return Q.getQuirebindFile(S("a.pdf"), S("dest.pdf"), S("fresh.pdf"), S("")); }
static int BackgroundCutShort(void) { return Q.changeBackground(S("a.pdf"), S("out.pdf"), S(""), 0, 1, 0, 0, 0); }
static int BookmarkProgramCutShort(void) {
  return Q.getQuirebindToFileWithBookmark(S("a.pdf"), S("dest.pdf"), S(""), S("T"), 0, 0);
}

static void CaseInterruptedWrite(void) {
  Bind(g_bin);
  MakePdf("a.pdf", "A", 2);
  MakePdf("dest.pdf", "D", 3);
  CopyFile("dest.pdf", "out.pdf");
  Snapshot dest = Take("dest.pdf"), out = Take("out.pdf");
  int before = EntryCount(".");

  CHECK_INT(InChild(LimitFileSize, AppendCutShort), -404);
  CHECK_INT(InChild(LimitFileSize, AppendRangeCutShort), -404);
  CHECK_INT(InChild(LimitFileSize, CreateCutShort), -404);
  CHECK_INT(InChild(LimitFileSize, TwoFilesCutShort), -404);
  CHECK_INT(InChild(LimitFileSize, BackgroundCutShort), 0);
  CHECK_INT(InChild(LimitFileSize, BookmarkProgramCutShort), -400);
  /* The old files stay whole and no partial temporary file is left. */
  CHECK(Unchanged("dest.pdf", dest));
  CHECK(Unchanged("out.pdf", out));
  CHECK(!Exists("fresh.pdf"));
  CHECK_INT(EntryCount("."), before);
  free(dest.data);
  free(out.data);
}

static void CaseLibraryMissing(void) {
  const char* folder = CopyLibraries("libs", 0, 0);
  Bind(folder);
  MakePdf("a.pdf", "A", 2);
  MakePdf("dest.pdf", "D", 3);
  CopyFile("dest.pdf", "out.pdf");
  for (int round = 0; round < 2; ++round) {
    /* Round 2: a vellumcore.so that lacks the DPL calls counts as missing. */
    Snapshot dest = Take("dest.pdf"), out = Take("out.pdf");
    CHECK_INT(Q.getQuirebindFile(S("a.pdf"), S("a.pdf"), S("out.pdf"), S("")), -2);
    CHECK_INT(Q.getQuirebindFileWithBookmark(S("a.pdf"), S("a.pdf"), S("out.pdf"), S(""), S("T"), 0, 0), -2);
    CHECK_INT(Q.getQuirebindToFile(S("a.pdf"), S("dest.pdf"), S("")), -2);
    CHECK_INT(Q.getQuirebindToFilePages(S("a.pdf"), S("dest.pdf"), S(""), 1, 1), -2);
    CHECK_INT(Q.getQuirebindToFilePagesWithBookmark(S("a.pdf"), S("dest.pdf"), S(""), 1, 1, S("T"), 0, 0), -2);
    CHECK_INT(Q.getCreatePDFToFilePages(S("a.pdf"), S("new.pdf"), S(""), 1, 1), -2);
    CHECK_INT(Q.getCreatePDFToFilePagesWithBookmark(S("a.pdf"), S("new.pdf"), S(""), 1, 1, S("T"), 0, 0), -2);
    CHECK_INT(Q.getPageCount(S("a.pdf"), S("")), 0);
    CHECK_INT(Q.changeBackground(S("a.pdf"), S("bg.pdf"), S(""), 0, 1, 0, 0, 1), 0);
    CHECK_INT(Q.GetStatus(), 0);
    CHECK_INT(Q.ResizePages(S("a.pdf"), S("b"), S("c")), 0);
    CHECK(Unchanged("dest.pdf", dest));
    CHECK(Unchanged("out.pdf", out));
    CHECK(!Exists("new.pdf"));
    CHECK(!Exists("bg.pdf"));
    free(dest.data);
    free(out.data);
    CopyFile(P("%s/libquirebind.so", g_bin), P("%s/vellumcore.so", folder));
  }
  /* Quirebind looks beside itself: with the real library there, it works. */
  CopyFile(P("%s/vellumcore.so", g_bin), P("%s/vellumcore.so", folder));
  CHECK_INT(Q.getQuirebindToFile(S("a.pdf"), S("dest.pdf"), S("")), 1);
  CHECK_INT(Pages("dest.pdf"), 5);
}

/* ------------------------------------------------------------ page trees */

static void MakeTree(const char* path, int depth, PageTreeShape shape) {
  if (MakePageTreePdf(path, "Deep", depth, 3, shape) != 0) {
    fprintf(stderr, "can't write %s\n", path);
    exit(2);
  }
}

/* The pages of a page-tree fixture inherit 400 x 600 points and a quarter
 * turn from the nodes above them; a written page must keep both. */
static int KeepsInheritedBox(const char* path, int page) {
  char out[4096], n[16];
  snprintf(n, sizeof n, "%d", page);
  if (RUN(out, sizeof out, "pdfinfo", "-f", n, "-l", n, (char*)path) != 0) return 0;
  const char* size = strstr(out, "size:");
  const char* rot = strstr(out, "rot:");
  double w = 0, h = 0;
  int turn = -1;
  if (!size || !rot || sscanf(size, "size: %lf x %lf", &w, &h) != 2 || sscanf(rot, "rot: %d", &turn) != 1) return 0;
  if (w == 400 && h == 600 && turn == 90) return 1;
  fprintf(stderr, "page %d of %s is %g x %g turned %d\n", page, path, w, h, turn);
  return 0;
}

static int g_depth;

/* Deeper trees than this go through the same flattening as this one; what
 * they add is only the depth of the stack a recursive walk would need, so
 * their outputs are checked by page count alone. Every load of a tree some
 * thousands of levels deep costs the better part of a second in a
 * sanitizer build, and every page checked starts a program. */
#define kFullyCheckedDepth 500

/* The page texts of an output when its tree is fully checked, else its page
 * count as the library reads it (the output's tree is flat by then; a
 * program started per check would cost a copy of this large process). */
#define CHECK_OUTPUT(path, ...)                                                      \
  do {                                                                               \
    const char* const o_[] = {__VA_ARGS__};                                          \
    if (g_depth <= kFullyCheckedDepth)                                               \
      CheckPageTexts(path, o_, (int)(sizeof o_ / sizeof o_[0]), __LINE__);           \
    else                                                                             \
      CHECK_INT(Q.getPageCount(S(path), S("")), (int)(sizeof o_ / sizeof o_[0]));     \
  } while (0)
#define CHECK_BOX(path, page) CHECK(g_depth > kFullyCheckedDepth || KeepsInheritedBox(path, page))

/* Every export that loads a file, with a file whose pages lie g_depth levels
 * deep in its page tree. */
static void DeepPageTree(void) {
  Bind(g_bin);
  MakePdf("d.pdf", "D", 1);
  MakeTree("deep.pdf", g_depth, kPageTreeSound);
  if (g_depth <= kFullyCheckedDepth) {
    /* qpdf's own merge takes the file, so the exports must too. */
    CHECK_INT(RUN(NULL, 0, "qpdf", "--empty", "--pages", "deep.pdf", "--", "by-qpdf.pdf"), 0);
    CHECK_INT(Pages("by-qpdf.pdf"), 3);
  }
  int before = EntryCount(".");

  CHECK_INT(Q.getPageCount(S("deep.pdf"), S("")), 3);
  CopyFile("d.pdf", "into.pdf");
  CHECK_INT(Q.getQuirebindToFile(S("deep.pdf"), S("into.pdf"), S("")), 1);
  CHECK_OUTPUT("into.pdf", "Page 1 of file D", "Page 1 of file Deep", "Page 2 of file Deep", "Page 3 of file Deep");
  CHECK_BOX("into.pdf", 4);
  CopyFile("d.pdf", "range.pdf");
  CHECK_INT(Q.getQuirebindToFilePages(S("deep.pdf"), S("range.pdf"), S(""), 2, -1), 1);
  CHECK_OUTPUT("range.pdf", "Page 1 of file D", "Page 2 of file Deep");
  CHECK_INT(Q.getCreatePDFToFilePagesWithBookmark(S("deep.pdf"), S("cut.pdf"), S(""), 2, 99999, S("Cut"), 0, 0), 1);
  CHECK_OUTPUT("cut.pdf", "Page 2 of file Deep", "Page 3 of file Deep");
  CHECK_BOX("cut.pdf", 1);
  CHECK(g_depth > kFullyCheckedDepth || strcmp(Outlines("cut.pdf"), "0|Cut|1\n") == 0);
  CHECK_INT(Q.getQuirebindFile(S("d.pdf"), S("deep.pdf"), S("two.pdf"), S("")), 1);
  CHECK_OUTPUT("two.pdf", "Page 1 of file D", "Page 1 of file Deep", "Page 2 of file Deep", "Page 3 of file Deep");
  /* The deep file as the destination. */
  CopyFile("deep.pdf", "deep-dest.pdf");
  CHECK_INT(Q.getQuirebindToFile(S("d.pdf"), S("deep-dest.pdf"), S("")), 1);
  CHECK_OUTPUT("deep-dest.pdf", "Page 1 of file Deep", "Page 2 of file Deep", "Page 3 of file Deep",
              "Page 1 of file D");
  CHECK_BOX("deep-dest.pdf", 3);
  CHECK_INT(Q.changeBackground(S("deep.pdf"), S("bg.pdf"), S(""), 0, 1, 0, 0, 1), 1);
  CHECK_OUTPUT("bg.pdf", "Page 1 of file Deep", "Page 2 of file Deep", "Page 3 of file Deep");
  CHECK_BOX("bg.pdf", 1);
  /* The bookmark program loads it too. */
  CHECK_INT(Q.getCreatePDFToFileWithBookmark(S("deep.pdf"), S("marked.pdf"), S(""), S("Deep"), 0, 0), 1);
  CHECK_OUTPUT("marked.pdf", "Page 1 of file Deep", "Page 2 of file Deep", "Page 3 of file Deep");
  /* Seven results and nothing else. */
  CHECK_INT(EntryCount("."), before + 7);
}

static void CaseDeepPageTree500(void) {
  g_depth = 500;
  OnSmallStack(DeepPageTree);
}

static void CaseDeepPageTree5000(void) {
  g_depth = 5000;
  OnSmallStack(DeepPageTree);
}

/* Page trees that lead back into themselves are damaged files: refused
 * with the load error, never a hang or a crash, and nothing is written. */
static void PageTreeLoops(void) {
  Bind(g_bin);
  MakePdf("a.pdf", "A", 2);
  MakePdf("dest.pdf", "D", 3);
  CopyFile("dest.pdf", "out.pdf");
  static const struct {
    const char* name;
    int depth;
    PageTreeShape shape;
  } loops[] = {
      {"itself.pdf", 1, kPageTreeListsItself},
      {"ancestor.pdf", 3, kPageTreeListsAncestor},
      {"deep-ancestor.pdf", 5000, kPageTreeListsAncestor},
      {"twice.pdf", 40, kPageTreeBranchEveryTwice}, /* 2^40 ways down when each is followed */
      {"kids.pdf", 2, kPageTreeKidsHoldThemselves},  /* through a node without a number */
  };
  for (size_t i = 0; i < sizeof loops / sizeof loops[0]; ++i) {
    const char* name = loops[i].name;
    fprintf(stderr, "%s\n", name);
    MakeTree(name, loops[i].depth, loops[i].shape);
    if (loops[i].depth <= kFullyCheckedDepth) {
      CHECK(RUN(NULL, 0, "qpdf", "--check", (char*)name) != 0); /* qpdf finds the loop too */
      CheckBadSource(name, "", -302);
    } else {
      /* Every export loads through the one loader: a deep loop is refused
       * by it as a source here, and below as a destination and by the
       * bookmark program. */
      Snapshot dest = Take("dest.pdf");
      CHECK_INT(Q.getPageCount(S(name), S("")), 0);
      CHECK_INT(Q.getQuirebindToFile(S(name), S("dest.pdf"), S("")), -302);
      CHECK(Unchanged("dest.pdf", dest));
      free(dest.data);
    }
    /* As the destination, and through the bookmark program. */
    Snapshot bad = Take(name), dest = Take("dest.pdf");
    int before = EntryCount(".");
    CHECK_INT(Q.getQuirebindToFile(S("a.pdf"), S(name), S("")), -302);
    CHECK_INT(Q.getQuirebindToFileWithBookmark(S(name), S("dest.pdf"), S(""), S("T"), 0, 0), -300);
    if (loops[i].depth <= kFullyCheckedDepth) {
      CHECK_INT(Q.getQuirebindToFileWithBookmark(S("a.pdf"), S(name), S(""), S("T"), 0, 0), -300);
      CHECK_INT(Q.getCreatePDFToFileWithBookmark(S(name), S("new.pdf"), S(""), S("T"), 0, 0), -300);
    }
    CHECK(Unchanged(name, bad));
    CHECK(Unchanged("dest.pdf", dest));
    CHECK_INT(EntryCount("."), before);
    free(bad.data);
    free(dest.data);
  }
}

static void CasePageTreeLoops(void) { OnSmallStack(PageTreeLoops); }

/* ------------------------------------------------------ bookmark program */

static void CaseBookmarkProgram(void) {
  Bind(g_bin);
  MakePdf("c.pdf", "C", 1);
  MakePdf("j.pdf", "J", 3);
  MakePdf("plain.pdf", "E", 2);
  MakePdf("d.pdf", "D", 4);
  CHECK_INT(RUN(NULL, 0, "qpdf", "--encrypt", "usersecret", "ownersecret", "256", "--", "plain.pdf", "e.pdf"), 0);

  CopyFile("d.pdf", "d1.pdf");
  CHECK_INT(Q.getQuirebindToFileWithBookmark(S("c.pdf"), S("d1.pdf"), S(""), S("Chapter"), 0, 0), 1);
  CHECK_PAGES("d1.pdf", "Page 1 of file D", "Page 2 of file D", "Page 3 of file D", "Page 4 of file D",
              "Page 1 of file C");
  CHECK(strcmp(Outlines("d1.pdf"), "0|Chapter|5\n") == 0);
  /* A parent other than 0 nests the entry under the last one. */
  CHECK_INT(Q.getQuirebindToFileWithBookmark(S("j.pdf"), S("d1.pdf"), S(""), S("Inner"), 3, 1), 1);
  CHECK(strcmp(Outlines("d1.pdf"), "0|Chapter|5\n1|Inner|6\n") == 0);

  /* Parent 0 and type 1: the corrected line writes "<dest>_ban1.pdf". */
  CopyFile("d.pdf", "d2.pdf");
  Snapshot d2 = Take("d2.pdf");
  CHECK_INT(Q.getQuirebindToFileWithBookmark(S("c.pdf"), S("d2.pdf"), S(""), S("Banner"), 0, 1), 1);
  CHECK(Unchanged("d2.pdf", d2));
  CHECK_INT(Pages("d2.pdf_ban1.pdf"), 5);
  CHECK(strcmp(Outlines("d2.pdf_ban1.pdf"), "0|Banner|5\n") == 0);
  free(d2.data);

  CHECK_INT(Q.getCreatePDFToFileWithBookmark(S("j.pdf"), S("new.pdf"), S(""), S("Start"), 0, 1), 1);
  CHECK_PAGES("new.pdf", "Page 1 of file J", "Page 2 of file J", "Page 3 of file J");
  CHECK(strcmp(Outlines("new.pdf"), "0|Start|1\n") == 0);

  /* The password reaches the program (on its standard input). */
  CHECK_INT(Q.getCreatePDFToFileWithBookmark(S("e.pdf"), S("enc.pdf"), S("usersecret"), S("Locked"), 0, 0), 1);
  CHECK_INT(Q.getPageCount(S("enc.pdf"), S("usersecret")), 2);
  CHECK_INT(Q.getCreatePDFToFileWithBookmark(S("e.pdf"), S("enc2.pdf"), S("wrong"), S("Locked"), 0, 0), -300);
  CHECK(!Exists("enc2.pdf"));
  CHECK_INT(Q.getQuirebindToFileWithBookmark(S("c.pdf"), S("missing.pdf"), S(""), S("X"), 0, 0), -300);
  CHECK(!Exists("missing.pdf"));
}

static void CaseBookmarkProgramMissing(void) {
  Bind(CopyLibraries("libs", 1, 0));
  MakePdf("c.pdf", "C", 1);
  MakePdf("d.pdf", "D", 2);
  Snapshot d = Take("d.pdf");
  time_t start = time(NULL);
  CHECK_INT(Q.getQuirebindToFileWithBookmark(S("c.pdf"), S("d.pdf"), S(""), S("T"), 0, 0), -2);
  CHECK_INT(Q.getCreatePDFToFileWithBookmark(S("c.pdf"), S("n.pdf"), S(""), S("T"), 0, 0), -2);
  CHECK(time(NULL) - start < 5);
  CHECK(Unchanged("d.pdf", d));
  CHECK(!Exists("n.pdf"));
  free(d.data);
}

/* A stand-in that records what it was given shows the command-line contract:
 * eight tokens, the password never among them, but on standard input. */
static void CaseBookmarkProgramContract(void) {
  const char* folder = CopyLibraries("libs", 1, 0);
  const char* script = P("%s/Tessarine", folder);
  /* A descriptor of the caller's (a lock file, say) must not reach it. */
  int held = open("/dev/null", O_RDONLY);
  FILE* f = fopen(script, "w");
  fprintf(f,
          "#!/bin/sh\n"
          "out=%s/calls.txt\n"
          "[ -e /proc/$$/fd/%d ] && echo \"inherited a descriptor\" >> \"$out\"\n"
          "echo \"argc=$#\" >> \"$out\"\n"
          "for a in \"$@\"; do echo \"[$a]\" >> \"$out\"; done\n"
          "echo \"stdin=$(cat)\" >> \"$out\"\n"
          "[ \"$5\" = 1 ] && [ \"$8\" = 1 ] && exit 4\n"
          "exit 0\n",
          g_dir, held);
  fclose(f);
  chmod(script, 0755);
  Bind(folder);

  CHECK_INT(Q.getQuirebindToFileWithBookmark(S("src.pdf"), S("dst.pdf"), S("pa ss\"word"), S("My Title"), 0, 0), 1);
  /* Parent 0 and type 1 log the two lines once shown in message boxes,
   * without the password. */
  fflush(stderr);
  int savedErr = dup(2);
  int logFd = open("log.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(logFd, 2);
  close(logFd);
  CHECK_INT(Q.getQuirebindToFileWithBookmark(S("src.pdf"), S("dst.pdf"), S("pw-secret-1"), S("T1"), 0, 1), 1);
  fflush(stderr);
  dup2(savedErr, 2);
  close(savedErr);
  size_t logLen = 0;
  char* log = Slurp("log.txt", &logLen);
  CHECK(log != NULL);
  if (log) {
    log = realloc(log, logLen + 1);
    log[logLen] = '\0';
    CHECK(strstr(log, "type==1, New1 T1\r\n\"src.pdf\" \"dst.pdf\" \"\" \"T1\" 1 \"dst.pdf\" \"\" 0") != NULL);
    CHECK(strstr(log, "corrected, type==1, New1 T1\r\n\"src.pdf\" \"dst.pdf_ban1.pdf\" \"\" \"T1\" 9") != NULL);
    CHECK(strstr(log, "pw-secret-1") == NULL);
    free(log);
  }
  CHECK_INT(Q.getQuirebindToFileWithBookmark(S("src.pdf"), S("dst.pdf"), S("pw"), S("T2"), 3, 1), -400);
  CHECK_INT(Q.getCreatePDFToFileWithBookmark(S("src.pdf"), S("new.pdf"), S("pw"), S("T3"), 0, 1), 1);
  CHECK_INT(Q.getCreatePDFToFileWithBookmark(S("src.pdf"), S("new.pdf"), S(""), S("T4"), 7, 0), 1);

  size_t len = 0;
  char* calls = Slurp("calls.txt", &len);
  CHECK(calls != NULL);
  if (!calls) return;
  calls = realloc(calls, len + 1);
  calls[len] = '\0';
  const char* expected =
      "argc=8\n[src.pdf]\n[dst.pdf]\n[]\n[My Title]\n[1]\n[dst.pdf]\n[]\n[0]\nstdin=pa ss\"word\n"
      "argc=8\n[src.pdf]\n[dst.pdf_ban1.pdf]\n[]\n[T1]\n[9]\n[dst.pdf]\n[]\n[0]\nstdin=pw-secret-1\n"
      "argc=8\n[src.pdf]\n[dst.pdf]\n[]\n[T2]\n[1]\n[dst.pdf]\n[]\n[1]\nstdin=pw\n"
      "argc=8\n[src.pdf]\n[new.pdf]\n[]\n[T3]\n[0]\n[new.pdf]\n[]\n[0]\nstdin=pw\n"
      "argc=8\n[src.pdf]\n[new.pdf]\n[]\n[T4]\n[0]\n[new.pdf]\n[]\n[1]\nstdin=\n";
  CHECK(strcmp(calls, expected) == 0);
  if (strcmp(calls, expected) != 0) fprintf(stderr, "calls:\n%s", calls);
  free(calls);
}

/* A program that never ends is ended at the time limit. */
static void CaseBookmarkProgramTimeLimit(void) {
  const char* folder = CopyLibraries("libs", 1, 0);
  const char* script = P("%s/Tessarine", folder);
  FILE* f = fopen(script, "w");
  fprintf(f, "#!/bin/sh\nexec sleep 60\n");
  fclose(f);
  chmod(script, 0755);
  Bind(folder);
  setenv("TKR_TESSARINE_TIMEOUT", "1", 1);
  time_t start = time(NULL);
  CHECK_INT(Q.getCreatePDFToFileWithBookmark(S("src.pdf"), S("new.pdf"), S(""), S("T"), 0, 0), -1);
  CHECK(time(NULL) - start < 10);
}

/* Appending file by file adds an update after what is there; a process
 * killed while it appends leaves the merged file as the last finished append
 * made it. */
static void CaseIncrementalKilled(void) {
  Bind(g_bin);
  MakePdf("a.pdf", "A", 2);
  MakePdf("b.pdf", "B", 3);
  CHECK_INT(Q.getCreatePDFToFilePages(S("a.pdf"), S("m.pdf"), S(""), 1, 99999), 1);
  CHECK_INT(Q.getQuirebindToFile(S("b.pdf"), S("m.pdf"), S("")), 1);
  Snapshot one = Take("m.pdf");
  CHECK_INT(Q.getQuirebindToFilePages(S("b.pdf"), S("m.pdf"), S(""), 2, 2), 1);
  Snapshot two = Take("m.pdf");
  CHECK(two.len > one.len && memcmp(two.data, one.data, one.len) == 0);
  CHECK_PAGES("m.pdf", "Page 1 of file A", "Page 2 of file A", "Page 1 of file B", "Page 2 of file B",
              "Page 3 of file B", "Page 2 of file B");
  CHECK(QpdfCheckClean("m.pdf"));
  free(one.data);
  free(two.data);

  for (int round = 0; round < 3; ++round) {
    pid_t pid = fork();
    if (pid == 0) {
      for (;;) Q.getQuirebindToFile(S("b.pdf"), S("m.pdf"), S(""));
    }
    usleep(400000 + 150000 * round);
    kill(pid, SIGKILL);
    while (waitpid(pid, NULL, 0) < 0 && errno == EINTR) {
    }
    int pages = Pages("m.pdf");
    CHECK(pages >= 6 && pages % 3 == 0);
    CHECK(QpdfCheckClean("m.pdf"));
    // The last page is that of the last finished append: on a busy machine
    // the kill can come before the first one of the round.
    CHECK(Occurrences(PageText("m.pdf", pages), pages == 6 ? "Page 2 of file B" : "Page 3 of file B") == 1);
  }
}

/* ------------------------------------------------------------------- main */

static const struct {
  const char* name;
  void (*run)(void);
} kCases[] = {
    {"append", CaseAppend},
    {"page_ranges", CasePageRanges},
    {"bookmarks", CaseBookmarks},
    {"background", CaseBackground},
    {"missing_source", CaseMissingSource},
    {"damaged_source", CaseDamagedSource},
    {"wrong_password", CaseWrongPassword},
    {"unwritable_folder", CaseUnwritableFolder},
    {"interrupted_write", CaseInterruptedWrite},
    {"incremental_killed", CaseIncrementalKilled},
    {"library_missing", CaseLibraryMissing},
    {"page_tree_500_levels", CaseDeepPageTree500},
    {"page_tree_5000_levels", CaseDeepPageTree5000},
    {"page_tree_loops", CasePageTreeLoops},
    {"bookmark_program", CaseBookmarkProgram},
    {"bookmark_program_missing", CaseBookmarkProgramMissing},
    {"bookmark_program_contract", CaseBookmarkProgramContract},
    {"bookmark_program_time_limit", CaseBookmarkProgramTimeLimit},
};

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s BIN_FOLDER CASE\n", argv[0]);
    return 2;
  }
  if (!realpath(argv[1], g_bin)) {
    fprintf(stderr, "no folder %s\n", argv[1]);
    return 2;
  }
  for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    if (strcmp(argv[2], kCases[i].name) != 0) continue;
    const char* tmp = getenv("TMPDIR");
    snprintf(g_dir, sizeof g_dir, "%s/quirebind-test.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(g_dir) || chmod(g_dir, 0755) != 0 || chdir(g_dir) != 0) {
      fprintf(stderr, "can't make a test folder\n");
      return 2;
    }
    kCases[i].run();
    if (chdir("/") == 0) nftw(g_dir, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (g_failures) fprintf(stderr, "%d check(s) failed\n", g_failures);
    return g_failures ? 1 : 0;
  }
  fprintf(stderr, "no case %s\n", argv[2]);
  return 2;
}
