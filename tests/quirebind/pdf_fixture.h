#pragma once
// Small PDF files made with qpdf's library: page i of file L says
// "Page i of file L".
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

namespace tkr::test {

inline void MakeTextPdf(const std::string& path, const std::string& label, int pages) {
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
  QPDFWriter writer(pdf, path.c_str());
  writer.write();
}

}  // namespace tkr::test
