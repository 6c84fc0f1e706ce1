#pragma once
// What a merged PDF file holds, read back with qpdf: the "Page i of file L"
// text of each page in order, the outline titles, the form field names, and
// whether `qpdf --check` accepts it.
#include "quirebind/pdfcore/pdf_files.h"
#include "tests/support/run_program.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <regex>
#include <string>
#include <vector>

namespace tkr::test {

struct MergedPdf {
  bool opened = false;
  std::vector<std::string> pages;     // "T1", "T2", ...: file label and page number
  std::vector<std::string> outline;   // titles in document order
  std::vector<std::string> fields;    // fully qualified names
  std::vector<int> outlinePages;      // the page (from 1) each entry leads to, 0 for none
};

inline MergedPdf ReadMerged(const std::string& path, const std::string& password = "") {
  MergedPdf m;
  std::shared_ptr<QPDF> pdf;
  if (!pdf::Load(path, password, pdf)) return m;
  m.opened = true;
  std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
  static const std::regex label("Page ([0-9]+) of file ([A-Za-z0-9]+)");
  for (auto& page : pages) {
    Pl_Buffer buf("content");
    QPDFPageObjectHelper(page).pipeContents(&buf);
    auto b = buf.getBufferSharedPointer();
    std::string text(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
    std::smatch match;
    m.pages.push_back(std::regex_search(text, match, label) ? match[2].str() + match[1].str() : "?");
  }
  for (auto& item : pdf::OutlineItems(*pdf)) {
    m.outline.push_back(item.getKey("/Title").getUTF8Value());
    QPDFObjectHandle dest = item.getKey("/Dest");
    int at = 0;
    if (dest.isArray() && dest.getArrayNItems() > 0)
      for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].getObjGen() == dest.getArrayItem(0).getObjGen()) at = static_cast<int>(i) + 1;
    m.outlinePages.push_back(at);
  }
  QPDFAcroFormDocumentHelper forms(*pdf);
  for (auto& field : forms.getFormFields()) m.fields.push_back(field.getFullyQualifiedName());
  return m;
}

// `qpdf --check` exits 0 (clean) or 3 (warnings only) for a usable file; the
// warnings are shown so that a test can insist on none.
inline ProgramRun QpdfCheck(const std::string& path, const std::string& password = "") {
  std::vector<std::string> argv{"qpdf", "--check"};
  if (!password.empty()) argv.push_back("--password-file=-");
  argv.push_back(path);
  ProgramOptions options;
  options.input = password;
  options.mergeErrors = true;
  return RunProgram(argv, options);
}

}  // namespace tkr::test
