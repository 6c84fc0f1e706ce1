// Tessarine: the bookmark program. It adds one outline entry while it
// builds a PDF file:
//
//   Tessarine SOURCE OUTPUT "" TITLE MODE DESTINATION "" NEST
//
//   MODE 0     OUTPUT gets SOURCE's pages, with an entry for its first page
//   MODE 1, 9  OUTPUT gets DESTINATION's pages followed by SOURCE's, with an
//              entry for the first page taken from SOURCE (1 writes back into
//              the destination, 9 writes a separate corrected file)
//   NEST 1     the entry goes under the last top-level entry; 0 top level
//
// The third token once carried the password; it must now be empty, and the
// password is read from standard input so that it never shows in the process
// table. The output is replaced whole or not at all.
//
// Exit codes: 0 done, 2 bad command line, 3 a file could not be loaded,
// 4 the result could not be saved, 5 unexpected failure.
#include "quirebind/pdfcore/pdf_files.h"

#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <string>

namespace {

constexpr int kDone = 0;
constexpr int kUsage = 2;
constexpr int kLoadFailed = 3;
constexpr int kSaveFailed = 4;
constexpr int kUnexpected = 5;

int Usage(const std::string& why) {
  std::fprintf(stderr,
               "Tessarine: %s\n"
               "usage: Tessarine SOURCE OUTPUT \"\" TITLE MODE DESTINATION \"\" NEST"
               "  (password on standard input)\n",
               why.c_str());
  return kUsage;
}

std::string ReadPassword() {
  if (::isatty(0)) return {};
  std::string secret;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    secret.append(buf, static_cast<std::size_t>(n));
    if (secret.size() > 4096) break;
  }
  if (!secret.empty() && secret.back() == '\n') secret.pop_back();
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  return secret;
}

int Run(int argc, char** argv) {
  using namespace tkr::pdf;
  if (argc != 9) return Usage("expected 8 arguments, got " + std::to_string(argc - 1) + ".");
  const std::string source = argv[1];
  const std::string output = argv[2];
  const std::string title = argv[4];
  const std::string mode = argv[5];
  const std::string destination = argv[6];
  const std::string nest = argv[8];
  if (argv[3][0] != '\0') return Usage("the password must come on standard input, not on the command line.");
  if (mode != "0" && mode != "1" && mode != "9") return Usage("unknown mode \"" + mode + "\".");
  if (nest != "0" && nest != "1") return Usage("the last argument must be 0 or 1.");
  if (source.empty() || output.empty()) return Usage("source and output file names are needed.");
  if (mode != "0" && destination.empty()) return Usage("a destination file name is needed.");
  const std::string password = ReadPassword();

  std::shared_ptr<QPDF> src;
  if (Result r = Load(source, password, src); !r) {
    std::fprintf(stderr, "Tessarine: %s\n", r.text.c_str());
    return kLoadFailed;
  }
  std::shared_ptr<QPDF> result = src;
  int firstNewPage = 0;
  if (mode != "0") {
    if (Result r = Load(destination, password, result); !r) {
      std::fprintf(stderr, "Tessarine: %s\n", r.text.c_str());
      return kLoadFailed;
    }
    firstNewPage = PageCount(*result);
    AppendPages(*result, *src);
  }
  if (firstNewPage >= PageCount(*result)) {
    std::fprintf(stderr, "Tessarine: %s has no pages to add.\n", source.c_str());
    return kLoadFailed;
  }
  int parent = 0;
  if (nest == "1") {
    QPDFObjectHandle outlines = result->getRoot().getKey("/Outlines");
    QPDFObjectHandle last = outlines.isDictionary() ? outlines.getKey("/Last") : QPDFObjectHandle();
    auto items = OutlineItems(*result);
    for (std::size_t i = 0; last.isDictionary() && i < items.size(); ++i)
      if (items[i].getObjGen() == last.getObjGen()) parent = static_cast<int>(i + 1);
  }
  QPDFObjectHandle page = result->getAllPages()[firstNewPage];
  AddOutline(*result, parent, title, firstNewPage, MediaBox(page).y1);
  if (Result r = WriteAtomic(*result, output); !r) {
    std::fprintf(stderr, "Tessarine: %s\n", r.text.c_str());
    return kSaveFailed;
  }
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (std::exception& e) {
    std::fprintf(stderr, "Tessarine: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Tessarine: unexpected failure.\n");
  }
  return kUnexpected;
}
