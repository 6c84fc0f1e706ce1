/*
 * Gives PDF values their copy, move and release rules, builds one value of each kind, and reads
 * values out of arrays and dictionaries. Copies share arrays and dictionaries through shared_ptr,
 * while each copy of a stream value holds a counted reference of its own. Containers may store
 * indirect references; Get and Lookup resolve them on reading through the container's
 * cross-reference pointer, which must still be valid then.
 */
#include "documents/pdf/pdf_object.h"

#include "documents/pdf/pdf_stream.h"
#include "documents/pdf/pdf_xref.h"

namespace tkr {

namespace {
// The five bytes "ab\0cd" give "ab"; bytes without a NUL come back whole.
std::string UpToNul(const std::string& bytes) {
  size_t nul = bytes.find('\0');
  return nul == std::string::npos ? bytes : bytes.substr(0, nul);
}
}  // namespace

PdfObject::PdfObject(const PdfObject& other)
    : kind_(other.kind_),
      bool_(other.bool_),
      int_(other.int_),
      real_(other.real_),
      text_(other.text_),
      bytes_(other.bytes_),
      hasBytes_(other.hasBytes_),
      array_(other.array_),
      dict_(other.dict_),
      stream_(other.stream_),
      refNum_(other.refNum_),
      refGen_(other.refGen_) {
  // Copying the raw pointer adds no reference, so without this both destructors would give back
  // the same one.
  if (stream_) stream_->IncRef();
}

PdfObject& PdfObject::operator=(const PdfObject& other) {
  if (this != &other) {
    // The copy holds its own share before the old value is freed, so `other` may even lie inside
    // the array or dictionary this object owns.
    PdfObject copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PdfObject::PdfObject(PdfObject&& other) noexcept
    : kind_(other.kind_),
      bool_(other.bool_),
      int_(other.int_),
      real_(other.real_),
      text_(std::move(other.text_)),
      bytes_(std::move(other.bytes_)),
      hasBytes_(other.hasBytes_),
      array_(std::move(other.array_)),
      dict_(std::move(other.dict_)),
      stream_(other.stream_),
      refNum_(other.refNum_),
      refGen_(other.refGen_) {
  // The reference moves with the pointer and the count stays the same; the source's destructor
  // must find null here.
  other.stream_ = nullptr;
  other.kind_ = PdfKind::None;
}

PdfObject& PdfObject::operator=(PdfObject&& other) noexcept {
  if (this != &other) {
    Free();
    kind_ = other.kind_;
    bool_ = other.bool_;
    int_ = other.int_;
    real_ = other.real_;
    text_ = std::move(other.text_);
    bytes_ = std::move(other.bytes_);
    hasBytes_ = other.hasBytes_;
    array_ = std::move(other.array_);
    dict_ = std::move(other.dict_);
    stream_ = other.stream_;
    refNum_ = other.refNum_;
    refGen_ = other.refGen_;
    other.stream_ = nullptr;
    other.kind_ = PdfKind::None;
  }
  return *this;
}

PdfObject::~PdfObject() { Free(); }

// Numbers, the bool and the reference numbers keep their old values, so check kind_ before reading
// them. A second call does nothing more.
void PdfObject::Free() {
  text_.clear();
  bytes_.clear();
  hasBytes_ = false;
  array_.reset();
  dict_.reset();
  if (stream_) {
    PdfStream* s = stream_;
    stream_ = nullptr;
    s->DecRef();
  }
  kind_ = PdfKind::None;
}

PdfObject PdfObject::MakeBool(bool value) {
  PdfObject o;
  o.kind_ = PdfKind::Bool;
  o.bool_ = value;
  return o;
}

PdfObject PdfObject::MakeInt(int64_t value) {
  PdfObject o;
  o.kind_ = PdfKind::Int;
  o.int_ = value;
  return o;
}

PdfObject PdfObject::MakeReal(double value) {
  PdfObject o;
  o.kind_ = PdfKind::Real;
  o.real_ = value;
  return o;
}

PdfObject PdfObject::MakeString(const std::string& bytes) {
  PdfObject o;
  o.kind_ = PdfKind::String;
  o.text_ = UpToNul(bytes);
  // The sizes differ only when a NUL cut the text: "ab\0cd" gives 2 against 5. Otherwise
  // GetStringBytes serves text_ and no second copy is kept.
  if (o.text_.size() != bytes.size()) {
    o.bytes_ = bytes;
    o.hasBytes_ = true;
  }
  return o;
}

PdfObject PdfObject::MakeName(const std::string& name) {
  PdfObject o;
  o.kind_ = PdfKind::Name;
  o.text_ = UpToNul(name);
  return o;
}

PdfObject PdfObject::MakeNull() {
  PdfObject o;
  o.kind_ = PdfKind::Null;
  return o;
}

PdfObject PdfObject::MakeArray(std::shared_ptr<PdfArray> array) {
  PdfObject o;
  o.kind_ = PdfKind::Array;
  o.array_ = std::move(array);
  return o;
}

PdfObject PdfObject::MakeDict(std::shared_ptr<PdfDict> dict) {
  PdfObject o;
  o.kind_ = PdfKind::Dict;
  o.dict_ = std::move(dict);
  return o;
}

PdfObject PdfObject::MakeStream(PdfStream* stream) {
  PdfObject o;
  o.kind_ = PdfKind::Stream;
  // No IncRef here: the caller's reference becomes this object's, and Free gives it back.
  o.stream_ = stream;
  return o;
}

PdfObject PdfObject::MakeRef(int num, int gen) {
  PdfObject o;
  o.kind_ = PdfKind::Ref;
  o.refNum_ = num;
  o.refGen_ = gen;
  return o;
}

PdfObject PdfObject::MakeCmd(const std::string& cmd) {
  PdfObject o;
  o.kind_ = PdfKind::Cmd;
  o.text_ = UpToNul(cmd);
  return o;
}

PdfObject PdfObject::MakeError() {
  PdfObject o;
  o.kind_ = PdfKind::Error;
  return o;
}

PdfObject PdfObject::MakeEof() {
  PdfObject o;
  o.kind_ = PdfKind::Eof;
  return o;
}

void PdfObject::Fetch(PdfXRef* xref, PdfObject& out) const {
  // Without a cross-reference a reference comes out still as a Ref, so check the kind of `out`.
  if (kind_ == PdfKind::Ref && xref) {
    xref->Fetch(refNum_, refGen_, out);
  } else {
    out = *this;
  }
}

void PdfArray::Get(int index, PdfObject& out) const {
  // The index must lie between 0 and GetLength() - 1, as nothing checks it.
  items_[static_cast<size_t>(index)].Fetch(xref_, out);
}

void PdfDict::Lookup(const std::string& key, PdfObject& out) const {
  auto it = items_.find(key);
  if (it == items_.end()) {
    // A missing key looks the same as a stored null.
    out = PdfObject::MakeNull();
  } else {
    it->second.Fetch(xref_, out);
  }
}

void PdfDict::LookupNF(const std::string& key, PdfObject& out) const {
  auto it = items_.find(key);
  out = it == items_.end() ? PdfObject::MakeNull() : it->second;
}

}  // namespace tkr
