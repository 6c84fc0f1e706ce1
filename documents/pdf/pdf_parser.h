#pragma once
// Tokenizer and parser of the program's own PDF reader: turns the bytes of a
// stream into PDF objects, two tokens ahead.
#include "documents/pdf/pdf_object.h"
#include "documents/pdf/pdf_stream.h"

namespace tkr {

class PdfSecurityHandler;

class PdfParser {
 public:
  // Deeper nesting of arrays and dictionaries than this is taken as damage.
  // A parser working for a cross-reference counts on from the nesting of the
  // parse that fetched its object, so fetches inside fetches cannot stack up
  // more than this either.
  static constexpr int kMaxDepth = 256;

  // Takes over one reference of `stream`; reads the first two tokens at once.
  // `xref` may be null (cross-reference sections are read without one).
  PdfParser(PdfXRef* xref, PdfStream* stream);
  PdfParser(const PdfParser&) = delete;
  PdfParser& operator=(const PdfParser&) = delete;

  void GetObj(PdfObject& out);
  void GetToken(PdfObject& out);
  int GetChar();
  int LookChar();
  void SkipToNextLine();
  void Shift();
  // The stream that follows a "stream" keyword (one reference), or null.
  PdfStream* MakeStream(const PdfObject& dict);

  PdfStream* GetStream() const { return stream_.get(); }
  // Streams parsed from here on are the data of object num/gen of an
  // encrypted file and are decrypted through `security` (null: not encrypted).
  void SetDecryption(PdfSecurityHandler* security, int num, int gen) {
    security_ = security;
    objNum_ = num;
    objGen_ = gen;
  }

 private:
  PdfXRef* xref_;
  PdfSecurityHandler* security_ = nullptr;
  int objNum_ = 0;
  int objGen_ = 0;
  int ownDepth_ = 0;
  int& depth_;  // the cross-reference's nesting count, or ownDepth_ without one
  PdfStreamRef stream_;
  PdfObject buf1_;  // current token
  PdfObject buf2_;  // next token
};

}  // namespace tkr
