#pragma once
// PDF values for the program's own reader: one `PdfObject` per value, with
// arrays and dictionaries shared between copies and streams counted by
// reference, as the parser and the cross-reference hand them around.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tkr {

class PdfArray;
class PdfDict;
class PdfStream;
class PdfXRef;

// Kind codes as the reader numbers them.
enum class PdfKind : int {
  Bool = 0,
  Int = 1,
  Real = 2,
  String = 3,
  Name = 4,
  Null = 5,
  Array = 6,
  Dict = 7,
  Stream = 8,
  Ref = 9,
  Cmd = 10,
  Error = 11,
  Eof = 12,
  None = 13,
};

class PdfObject {
 public:
  PdfObject() = default;
  PdfObject(const PdfObject& other);
  PdfObject& operator=(const PdfObject& other);
  PdfObject(PdfObject&& other) noexcept;
  PdfObject& operator=(PdfObject&& other) noexcept;
  virtual ~PdfObject();

  static PdfObject MakeBool(bool value);
  // Integers are kept in 64 bits so that offsets of files beyond 2 GB survive.
  static PdfObject MakeInt(int64_t value);
  static PdfObject MakeReal(double value);
  // Strings and names keep only the part before a NUL byte; a string's
  // every byte stays at hand for binary strings (keys of an encryption
  // dictionary, the file's ID).
  static PdfObject MakeString(const std::string& bytes);
  static PdfObject MakeName(const std::string& name);
  static PdfObject MakeNull();
  static PdfObject MakeArray(std::shared_ptr<PdfArray> array);
  static PdfObject MakeDict(std::shared_ptr<PdfDict> dict);
  // Takes over one reference of the stream.
  static PdfObject MakeStream(PdfStream* stream);
  static PdfObject MakeRef(int num, int gen);
  static PdfObject MakeCmd(const std::string& cmd);
  static PdfObject MakeError();
  static PdfObject MakeEof();

  void Copy(PdfObject& out) const { out = *this; }
  void Free();
  // A reference is replaced by the object the cross-reference gives for it;
  // anything else (or no cross-reference) is copied.
  void Fetch(PdfXRef* xref, PdfObject& out) const;

  PdfKind Kind() const { return kind_; }
  bool IsBool() const { return kind_ == PdfKind::Bool; }
  bool IsInt() const { return kind_ == PdfKind::Int; }
  bool IsReal() const { return kind_ == PdfKind::Real; }
  bool IsNum() const { return IsInt() || IsReal(); }
  bool IsString() const { return kind_ == PdfKind::String; }
  bool IsName() const { return kind_ == PdfKind::Name; }
  bool IsName(const char* name) const { return IsName() && text_ == name; }
  bool IsNull() const { return kind_ == PdfKind::Null; }
  bool IsArray() const { return kind_ == PdfKind::Array; }
  bool IsDict() const { return kind_ == PdfKind::Dict; }
  bool IsStream() const { return kind_ == PdfKind::Stream; }
  bool IsRef() const { return kind_ == PdfKind::Ref; }
  bool IsCmd() const { return kind_ == PdfKind::Cmd; }
  bool IsCmd(const char* cmd) const { return IsCmd() && text_ == cmd; }
  bool IsError() const { return kind_ == PdfKind::Error; }
  bool IsEof() const { return kind_ == PdfKind::Eof; }
  bool IsNone() const { return kind_ == PdfKind::None; }

  bool GetBool() const { return bool_; }
  int64_t GetInt() const { return int_; }
  double GetReal() const { return real_; }
  double GetNum() const { return IsInt() ? static_cast<double>(int_) : real_; }
  const std::string& GetString() const { return text_; }
  const std::string& GetStringBytes() const { return hasBytes_ ? bytes_ : text_; }
  const std::string& GetName() const { return text_; }
  const std::string& GetCmd() const { return text_; }
  PdfArray* GetArray() const { return array_.get(); }
  PdfDict* GetDict() const { return dict_.get(); }
  PdfStream* GetStream() const { return stream_; }
  int GetRefNum() const { return refNum_; }
  int GetRefGen() const { return refGen_; }

 private:
  PdfKind kind_ = PdfKind::None;
  bool bool_ = false;
  int64_t int_ = 0;
  double real_ = 0.0;
  std::string text_;
  std::string bytes_;  // a string's bytes when a NUL cut its text
  bool hasBytes_ = false;
  std::shared_ptr<PdfArray> array_;
  std::shared_ptr<PdfDict> dict_;
  PdfStream* stream_ = nullptr;  // one reference held
  int refNum_ = 0;
  int refGen_ = 0;
};

class PdfArray {
 public:
  explicit PdfArray(PdfXRef* xref) : xref_(xref) {}
  void Add(const PdfObject& obj) { items_.push_back(obj); }
  int GetLength() const { return static_cast<int>(items_.size()); }
  // The element fetched through the cross-reference.
  void Get(int index, PdfObject& out) const;
  void GetNF(int index, PdfObject& out) const { out = items_[static_cast<size_t>(index)]; }

 private:
  PdfXRef* xref_;
  std::vector<PdfObject> items_;
};

class PdfDict {
 public:
  explicit PdfDict(PdfXRef* xref) : xref_(xref) {}
  // A key already present keeps its first value.
  void Add(const std::string& key, const PdfObject& obj) { items_.emplace(key, obj); }
  // The value fetched through the cross-reference, or null.
  void Lookup(const std::string& key, PdfObject& out) const;
  // The value as stored (a reference stays a reference), or null.
  void LookupNF(const std::string& key, PdfObject& out) const;
  void SetXRef(PdfXRef* xref) { xref_ = xref; }
  PdfXRef* GetXRef() const { return xref_; }
  int GetLength() const { return static_cast<int>(items_.size()); }

 private:
  PdfXRef* xref_;
  std::map<std::string, PdfObject> items_;
};

}  // namespace tkr
