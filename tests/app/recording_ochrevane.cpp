// A colour library for the tests: it records the grey list path the program
// hands it and, for page n of any file, adds the colour (n, n, n+1) to that
// list, so a test sees both the hand-over and the list's rewrite.
#include <string>

#include "documents/pdf/grey_list.h"

namespace {
std::string g_listPath;
}

extern "C" {

__attribute__((visibility("default"))) void SetGrayListFile(const char* path) { g_listPath = path ? path : ""; }

__attribute__((visibility("default"))) int AddPageToGrayList(char* pdfPath, int page) {
  if (g_listPath.empty() || !pdfPath || page < 1) return 0;
  std::string error;
  const unsigned n = static_cast<unsigned>(page);
  const int added = tkr::AddToGreyList(g_listPath, {tkr::MakeGreyColour(n, n, n + 1)}, error);
  return added < 0 ? 0 : added;
}
}
