#pragma once
// Small PDF files made with qpdf's library: page i of file L says
// "Page i of file L".
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>
#include <vector>

namespace tkr::test {

// A PDF file with, on request, a text field on its first page, an outline
// entry for each page and an open password.
struct RichPdf {
  std::string field;     // the field's name; empty: no form
  bool outline = false;  // "<label> page <i>" entries
  std::string password;  // empty: not encrypted
};

inline void MakeRichPdf(const std::string& path, const std::string& label, int pages, const RichPdf& rich) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  QPDFPageDocumentHelper doc(pdf);
  for (int i = 1; i <= pages; ++i) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    std::string text = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i) + " of file " + label + ") Tj ET\n";
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, text));
    doc.addPage(QPDFPageObjectHelper(page), false);
  }
  std::vector<QPDFObjectHandle> all = pdf.getAllPages();
  if (!rich.field.empty()) {
    QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [72 600 300 630] /F 4 /DA (/Helv 12 Tf 0 g) >>"));
    field.replaceKey("/T", QPDFObjectHandle::newUnicodeString(rich.field));
    field.replaceKey("/V", QPDFObjectHandle::newUnicodeString("value of " + label));
    field.replaceKey("/P", all[0]);
    all[0].replaceKey("/Annots", QPDFObjectHandle::newArray({field}));
    QPDFObjectHandle form = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) >>");
    form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
    form.replaceKey("/DR", QPDFObjectHandle::parse("<< /Font << >> >>"));
    form.getKey("/DR").getKey("/Font").replaceKey("/Helv", font);
    pdf.getRoot().replaceKey("/AcroForm", form);
  }
  if (rich.outline) {
    QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    QPDFObjectHandle previous;
    for (int i = 0; i < pages; ++i) {
      QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(label + " page " + std::to_string(i + 1)));
      item.replaceKey("/Parent", outlines);
      item.replaceKey("/Dest", QPDFObjectHandle::newArray({all[i], QPDFObjectHandle::newName("/Fit")}));
      if (previous.isInitialized()) {
        previous.replaceKey("/Next", item);
        item.replaceKey("/Prev", previous);
      } else {
        outlines.replaceKey("/First", item);
      }
      previous = item;
    }
    outlines.replaceKey("/Last", previous);
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(pages));
    pdf.getRoot().replaceKey("/Outlines", outlines);
  }
  QPDFWriter writer(pdf, path.c_str());
  if (!rich.password.empty())
    writer.setR6EncryptionParameters(rich.password.c_str(), (rich.password + "-owner").c_str(), true, true, true, true,
                                     true, true, qpdf_r3p_full, true);
  writer.write();
}


// A plain PDF file: one line of text on each page.
inline void MakeTextPdf(const std::string& path, const std::string& label, int pages) {
  MakeRichPdf(path, label, pages, RichPdf{});
}
}  // namespace tkr::test
