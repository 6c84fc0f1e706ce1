/*
 * Turns an open PDF file into a table of object positions and hands out objects by number.
 * PdfFile::Open finds the header, wraps the file in a base stream and lets PdfXRef read the
 * sections newest first, so that Store keeps the first entry it sees for a number. The trailer and
 * the password come next, and after that Fetch parses an object at its offset or takes it from an
 * object stream. One parsed and one raw object stream are cached, and both are replaced when
 * another stream number is asked for. Parsing can lead back into Fetch, so the numbers in progress
 * are kept on a stack that ends loops and deep chains.
 */
#include "documents/pdf/pdf_xref.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>

#include "documents/pdf/pdf_crypt.h"
#include "documents/pdf/pdf_exception.h"
#include "documents/pdf/pdf_parser.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {

// Pops the object number pushed for one fetch, also when the fetch raises.
class FetchGuard {
 public:
  // The stack is held by reference and must outlive the guard. Guards nest like the scopes they
  // live in, so the last number on the stack is this guard's own when it ends.
  explicit FetchGuard(std::vector<int>& stack, int num) : stack_(stack) { stack_.push_back(num); }
  ~FetchGuard() { stack_.pop_back(); }

 private:
  std::vector<int>& stack_;
};

// A generation that does not fit becomes -1 instead of being cut down: 4294967296 would otherwise
// turn into 0 and match a reference of generation 0.
int NarrowGen(int64_t v) { return v < INT_MIN || v > INT_MAX ? -1 : static_cast<int>(v); }

}  // namespace

PdfXRef::PdfXRef(PdfFileStream* base) : base_(base) {
  // An object needs at least a few bytes of the file (an entry of a table
  // twenty), so a table larger than this can only be damage or an attack.
  int64_t bound = base_->FileSize() / 2 + 1024;
  // A file of 10,000 bytes may have 6,024 entries. The cap at INT_MAX is what lets other methods
  // cast the table's size to int.
  maxEntries_ = std::min<int64_t>(bound, INT_MAX);
}

// Defined here because the header only declares PdfSecurityHandler, and unique_ptr needs the
// complete type to delete it.
PdfXRef::~PdfXRef() = default;

// Never shrinks the table. A negative or smaller size changes nothing, and a larger one is cut to
// maxEntries_ without an error; new entries start with offset -1, the mark Store looks for.
void PdfXRef::Grow(int64_t size) {
  size = std::min(size, maxEntries_);
  if (size > static_cast<int64_t>(entries_.size())) entries_.resize(static_cast<size_t>(size));
}

void PdfXRef::Store(int64_t num, const PdfXRefEntry& entry) {
  // Numbers past the end are dropped quietly, since Grow may have made the table smaller than a
  // section claims.
  if (num < 0 || num >= static_cast<int64_t>(entries_.size())) return;
  PdfXRefEntry& e = entries_[static_cast<size_t>(num)];
  // A free entry counts as set too. If the newest section frees object 7 with offset 0, an older
  // section that still has it in use cannot bring it back.
  if (e.offset == -1) e = entry;  // the newer section wins
}

void PdfXRef::CountEntryRead() {
  // Sections whose "Prev" entries point into the middle of one large table
  // would read it again and again; a sound file reads each entry about once.
  if (++entriesRead_ > 4 * maxEntries_) throw CPdfException("PDF file was damaged");
}

void PdfXRef::Open(const std::vector<std::string>* passwords) {
  // Must come before the first ReadXRef, which adds start_ to the positions it is given.
  start_ = base_->GetStart();
  int64_t pos = ReadStartXRef();
  // Zero stands for a missing keyword, a number too large or no digits at all, so one test covers
  // them together with negative positions.
  if (pos <= 0) throw CPdfException("PDF file was damaged");

  std::set<int64_t> seen;
  // Reaching the limit is no error, and neither is a loop: the entries gathered so far are used.
  for (int sections = 0; sections < kMaxSections; ++sections) {
    if (!seen.insert(pos).second) break;  // a "Prev" loop ends at the repeated section
    int64_t prev = 0;
    if (!ReadXRef(pos, prev)) break;
    pos = prev;
  }

  OpenTrailer(passwords);
}

// Runs after the entries are in place, because opening an encrypted file fetches the Encrypt
// object through the table.
void PdfXRef::OpenTrailer(const std::vector<std::string>* passwords) {
  if (!trailer_.IsDict()) throw CPdfException("PDF file was damaged");
  PdfObject obj;
  trailer_.GetDict()->LookupNF("Root", obj);
  // The lookup leaves a reference unresolved, which is what is wanted here: the object's number is
  // kept, not its content.
  if (!obj.IsRef()) throw CPdfException("PDF file was damaged");
  rootNum_ = obj.GetRefNum();
  rootGen_ = obj.GetRefGen();
  trailer_.GetDict()->LookupNF("Info", obj);
  if (obj.IsRef()) infoNum_ = obj.GetRefNum();
  trailer_.GetDict()->LookupNF("Encrypt", obj);
  if (obj.IsRef()) {
    if (!passwords) throw CPdfException("PDF file is encrypted");
    OpenEncryption(obj, *passwords);
  }
  trailer_.GetDict()->SetXRef(this);
}

void PdfXRef::OpenEncryption(const PdfObject& encryptRef, const std::vector<std::string>& passwords) {
  PdfObject encrypt, ids, firstId;
  // security_ is still null at this point, so the Encrypt object itself is parsed without a key.
  Fetch(encryptRef.GetRefNum(), encryptRef.GetRefGen(), encrypt);
  trailer_.GetDict()->LookupNF("ID", ids);
  if (ids.IsArray() && ids.GetArray()->GetLength() > 0) ids.GetArray()->GetNF(0, firstId);
  std::unique_ptr<PdfSecurityHandler> security = PdfSecurityHandler::Make(
      encrypt.IsDict() ? encrypt.GetDict() : nullptr, firstId.IsString() ? firstId.GetStringBytes() : std::string());
  if (!security) throw CPdfException("PDF file is encrypted");
  // Passwords are tried in the order given and the first that fits ends the search. The handler
  // moves into security_ only then, so IsEncrypted stays false after a failure; an empty list ends
  // in "Incorrect password".
  for (const std::string& password : passwords) {
    if (security->Authenticate(password)) {
      security_ = std::move(security);
      // Object streams read before the key was known are read again.
      objStm_.reset();
      rawObjStm_.reset();
      return;
    }
  }
  throw CPdfException("Incorrect password");
}

// Looks for the last "startxref" in the final 1,023 bytes and reads the number after it. An
// updated PDF has its newest one nearest the end.
int64_t PdfXRef::ReadStartXRef() {
  const int64_t size = base_->FileSize();
  const int64_t tail = std::min<int64_t>(1023, size);
  base_->SetPos(size - tail, SEEK_SET);
  std::string buf;
  buf.reserve(static_cast<size_t>(tail));
  for (int64_t i = 0; i < tail; ++i) {
    int c = base_->GetChar();
    if (c == -1) break;
    // Zero bytes become spaces so that the whitespace skip after the keyword passes over them.
    buf.push_back(c == 0 ? ' ' : static_cast<char>(c));
  }
  static const char kKey[] = "startxref";
  const size_t keyLen = sizeof(kKey) - 1;
  if (buf.size() < keyLen) return 0;
  size_t found = std::string::npos;
  // Starts at the last place the keyword fits and walks back. With 20 bytes and a keyword of 9,
  // the first i tested is 11.
  for (size_t i = buf.size() - keyLen + 1; i-- > 0;) {
    if (buf.compare(i, keyLen, kKey) == 0) {
      found = i;
      break;
    }
  }
  if (found == std::string::npos) return 0;
  size_t p = found + keyLen;
  while (p < buf.size() && std::isspace(static_cast<unsigned char>(buf[p]))) ++p;
  bool negative = false;
  if (p < buf.size() && (buf[p] == '-' || buf[p] == '+')) negative = buf[p++] == '-';
  int64_t value = 0;
  for (; p < buf.size() && buf[p] >= '0' && buf[p] <= '9'; ++p) {
    // Checked before multiplying: a value up to this limit times ten plus nine still fits in 64
    // bits. A longer number gives 0, which Open rejects.
    if (value > (INT64_MAX - 9) / 10) return 0;
    value = value * 10 + (buf[p] - '0');
  }
  startXRefPos_ = negative ? -value : value;
  return startXRefPos_;
}

void PdfXRef::ReadFirstObject(PdfObject& out) {
  out = PdfObject::MakeNull();
  // Starts at the header, whose "%" line is a comment in PDF syntax. start_ must have been set by
  // opening the cross-reference first.
  PdfParser parser(nullptr, base_->MakeSubStream(start_, 0, PdfObject::MakeNull()));
  PdfObject a, b, c;
  parser.GetObj(a);
  parser.GetObj(b);
  parser.GetObj(c);
  if (a.IsInt() && b.IsInt() && c.IsCmd("obj")) parser.GetObj(out);
}

bool PdfXRef::ObjectHeaderAt(int64_t filePos, int num) {
  if (filePos < 0 || filePos >= base_->FileSize()) return false;
  // Without a cross-reference the parser has nothing to fetch from, so this test can run before
  // the table is complete.
  PdfParser parser(nullptr, base_->MakeSubStream(filePos, 0, PdfObject::MakeNull()));
  PdfObject a, b, c;
  parser.GetObj(a);
  parser.GetObj(b);
  parser.GetObj(c);
  return a.IsInt() && (num < 0 || a.GetInt() == num) && b.IsInt() && c.IsCmd("obj");
}

// For a stream, just the "n g obj" header is tested; ReadXRef finds out whether a stream follows.
bool PdfXRef::SectionAt(int64_t filePos) {
  if (filePos < 0 || filePos >= base_->FileSize()) return false;
  {
    PdfParser parser(nullptr, base_->MakeSubStream(filePos, 0, PdfObject::MakeNull()));
    PdfObject first;
    parser.GetObj(first);
    if (first.IsCmd("xref")) return true;
  }
  return ObjectHeaderAt(filePos, -1);
}

int64_t PdfXRef::ObjectPosition(int num) {
  if (num < 0 || num >= static_cast<int>(entries_.size())) return -1;
  const PdfXRefEntry& e = entries_[static_cast<size_t>(num)];
  // The offset may still point anywhere inside the file. Fetch compares the object header before
  // it trusts what stands there.
  if (e.kind != 1 || e.offset < 0 || e.offset > base_->FileSize()) return -1;
  const int64_t fromHeader = start_ + e.offset;
  // Files with bytes before the header are written both ways; where the
  // header's count finds the object, that one is taken.
  if (start_ > 0 && !ObjectHeaderAt(fromHeader, num) && ObjectHeaderAt(e.offset, num)) return e.offset;
  return fromHeader;
}

bool PdfXRef::ReadXRef(int64_t pos, int64_t& prev) {
  if (pos < 0 || pos > base_->FileSize()) throw CPdfException("Couldn't parse an xref");
  // Sections, like objects, may count from the start of the file when bytes
  // stand before the header.
  int64_t at = start_ + pos;
  // The second reading is tried only when bytes precede the header; otherwise both positions are
  // the same.
  if (start_ > 0 && !SectionAt(at) && SectionAt(pos)) at = pos;
  PdfParser parser(nullptr, base_->MakeSubStream(at, 0, PdfObject::MakeNull()));
  PdfObject obj;
  parser.GetObj(obj);
  // The parser has already consumed "xref", so ReadXRefTable begins with the first subsection.
  if (obj.IsCmd("xref")) return ReadXRefTable(parser, prev);
  if (!obj.IsInt()) throw CPdfException("Couldn't parse an xref");
  parser.GetObj(obj);
  if (!obj.IsInt()) throw CPdfException("Couldn't parse an xref stream");
  parser.GetObj(obj);
  if (!obj.IsCmd("obj")) throw CPdfException("Couldn't parse an xref stream");
  parser.GetObj(obj);
  if (!obj.IsStream()) throw CPdfException("Couldn't parse an xref stream");
  // Counted before the data is read, so a chain that is too long raises without decoding this
  // section.
  CountSectionBytes(obj.GetStream());
  return ReadXRefStream(obj.GetStream(), prev);
}

void PdfXRef::CountSectionBytes(PdfStream* stream) {
  // The sections of a sound file lie side by side, so together their data
  // never exceeds the file. "Prev" chains that lead through one large stream
  // again and again would otherwise read it once for every section.
  // Every stream the parser makes is a window of its Length, clamped to the
  // file, or no data at all when that Length is 0.
  sectionBytes_ += stream->GetLength();
  // In a file of 1,000 bytes, one section of 600 passes; leading through it a second time makes
  // 1,200 and raises.
  if (sectionBytes_ > base_->FileSize()) throw CPdfException("PDF file was damaged");
}

bool PdfXRef::PrevOf(PdfDict* dict, int64_t& prev) {
  PdfObject obj;
  dict->LookupNF("Prev", obj);
  if (obj.IsInt()) {
    prev = obj.GetInt();
    return true;
  }
  // A "Prev" written as a reference is accepted, with its object number taken as the position:
  // "1234 0 R" gives 1234. When neither form is found, prev is left untouched.
  if (obj.IsRef()) {
    prev = obj.GetRefNum();
    return true;
  }
  return false;
}

// Alternates between subsection heads ("first count") and their entries until "trailer" ends the
// section. Anything else in between raises.
bool PdfXRef::ReadXRefTable(PdfParser& parser, int64_t& prev) {
  PdfObject obj;
  for (;;) {
    parser.GetObj(obj);
    if (obj.IsCmd("trailer")) {
      PdfObject dict;
      parser.GetObj(dict);
      if (!dict.IsDict()) throw CPdfException("Trailer dictionary is wrong type");
      // Sections come newest first, so the first trailer stays. The "Prev" followed is still that
      // of this section's own dictionary.
      if (trailer_.IsNone()) trailer_ = dict;
      return PrevOf(dict.GetDict(), prev);
    }
    if (!obj.IsInt()) throw CPdfException("Couldn't parse an xref table");
    int64_t first = obj.GetInt();
    parser.GetObj(obj);
    if (!obj.IsInt()) throw CPdfException("Couldn't parse an xref table");
    int64_t count = obj.GetInt();
    // Keeping both halves below INT64_MAX / 2 means first + count cannot overflow.
    if (first < 0 || count < 0 || first > INT64_MAX / 2 || count > INT64_MAX / 2) {
      throw CPdfException("Couldn't parse an xref table");
    }
    Grow(first + count);
    // Every entry is twenty bytes of the file, so reading them is bounded by
    // the file even when the count is not.
    for (int64_t i = 0; i < count; ++i) {
      CountEntryRead();
      PdfObject off, gen, type;
      parser.GetObj(off);
      parser.GetObj(gen);
      parser.GetObj(type);
      if (!off.IsInt() || !gen.IsInt() || !(type.IsCmd("n") || type.IsCmd("f"))) {
        throw CPdfException("Couldn't parse an xref table");
      }
      PdfXRefEntry e;
      e.offset = off.GetInt();
      e.gen = NarrowGen(gen.GetInt());
      e.kind = type.IsCmd("n") ? 1 : 0;
      // In a subsection starting at 3, a first entry "0000000015 00000 n" makes object 3 kind 1 at
      // offset 15. Entries past the table are still parsed, to keep the place in the file, but not
      // stored.
      Store(first + i, e);
    }
  }
}

// Reads the field widths from W and the object ranges from Index, then decodes the entries. The
// stream's own dictionary takes the place of a trailer.
bool PdfXRef::ReadXRefStream(PdfStream* stream, int64_t& prev) {
  PdfDict* dict = stream->GetDict();
  if (!dict) throw CPdfException("Couldn't parse an xref stream");
  PdfObject obj;
  dict->LookupNF("Size", obj);
  if (!obj.IsInt()) throw CPdfException("Size of xref Stream is wrong type");
  int64_t size = obj.GetInt();
  Grow(size);

  dict->LookupNF("W", obj);
  if (!obj.IsArray()) throw CPdfException("W item of xref Stream is wrong type");
  if (obj.GetArray()->GetLength() < 3) throw CPdfException("W item of xref Stream is wrong length");
  int w[3];
  for (int i = 0; i < 3; ++i) {
    PdfObject wi;
    obj.GetArray()->GetNF(i, wi);
    // More than eight bytes cannot be a field of 64 bits.
    if (!wi.IsInt() || wi.GetInt() < 0 || wi.GetInt() > 8) {
      throw CPdfException("W item of xref Stream is wrong type");
    }
    w[i] = static_cast<int>(wi.GetInt());
  }

  stream->Reset();
  PdfObject index;
  dict->LookupNF("Index", index);
  // The ranges share one run of data: Index [0 1 10 2] describes objects 0, 10 and 11, one after
  // the other. A leftover odd number is ignored, and without Index the range is 0 to Size.
  if (index.IsArray()) {
    PdfArray* arr = index.GetArray();
    for (int i = 0; i + 1 < arr->GetLength(); i += 2) {
      PdfObject first, count;
      arr->GetNF(i, first);
      arr->GetNF(i + 1, count);
      if (!first.IsInt() || !count.IsInt()) throw CPdfException("Index item of xref Stream is wrong type");
      ReadXRefStreamSection(stream, w, first.GetInt(), count.GetInt());
    }
  } else {
    ReadXRefStreamSection(stream, w, 0, size);
  }

  if (trailer_.IsNone()) trailer_ = stream->GetDictObject();
  return PrevOf(dict, prev);
}

void PdfXRef::ReadXRefStreamSection(PdfStream* stream, const int w[3], int64_t first, int64_t count) {
  // Testing first before the subtraction keeps maxEntries_ - first from going negative and avoids
  // the sum, which could overflow.
  if (first < 0 || count < 0 || first > maxEntries_ || count > maxEntries_ - first) {
    // Entries the file cannot hold: reading them would only cost time.
    throw CPdfException("PDF file was damaged");
  }
  Grow(first + count);
  for (int64_t i = 0; i < count; ++i) {
    CountEntryRead();
    // A type field of width zero means type 1; the other two fields default to 0.
    uint64_t field[3] = {w[0] == 0 ? 1u : 0u, 0, 0};
    for (int f = 0; f < 3; ++f) {
      for (int b = 0; b < w[f]; ++b) {
        int c = stream->GetChar();
        if (c == -1) throw CPdfException("Unexpected EOF while reading xref stream section");
        // Bytes come highest first. With W [1 2 1], the bytes 01 01 0F 00 give type 1, offset 271
        // and generation 0.
        field[f] = (field[f] << 8) | static_cast<unsigned>(c);
      }
    }
    if (field[0] > 2) throw CPdfException("Wrong type of xref entry while reading xref stream section");
    PdfXRefEntry e;
    e.kind = static_cast<int32_t>(field[0]);
    // Clamping keeps a huge value from wrapping to a negative one such as -1, the unset mark.
    // INT64_MAX then fails the range checks in Fetch and ObjectPosition.
    e.offset = field[1] > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(field[1]);
    e.gen = field[2] > static_cast<uint64_t>(INT_MAX) ? -1 : static_cast<int32_t>(field[2]);
    Store(first + i, e);
  }
}

// Gives null for whatever cannot be found, and raises for an object that a scan found twice.
// Parsing with this cross-reference may call back in here for other objects.
void PdfXRef::Fetch(int num, int gen, PdfObject& out) {
  out = PdfObject::MakeNull();
  if (num < 0 || num >= static_cast<int>(entries_.size())) return;
  // A fetch that leads back into an object being fetched (a Length that
  // refers to its own stream, object streams that refer to each other) or
  // too deep a chain gives null instead of recursing without end.
  if (std::find(fetching_.begin(), fetching_.end(), num) != fetching_.end()) return;
  if (static_cast<int>(fetching_.size()) >= kMaxFetchDepth) return;
  FetchGuard guard(fetching_, num);

  const PdfXRefEntry e = entries_[static_cast<size_t>(num)];
  // foundTwice_ can be shorter than the table, or empty when no scan ran, hence the size test
  // first.
  if (static_cast<size_t>(num) < foundTwice_.size() && foundTwice_[static_cast<size_t>(num)]) {
    // Which of them a reader takes is its own choice: nothing sure to read.
    throw CPdfException("PDF file was damaged");
  }
  if (e.kind == 1 && e.gen == gen && e.offset >= 0) {
    const int64_t at = ObjectPosition(num);
    if (at < 0) return;
    PdfParser parser(this, base_->MakeSubStream(at, 0, PdfObject::MakeNull()));
    PdfObject a, b, c;
    parser.GetObj(a);
    parser.GetObj(b);
    parser.GetObj(c);
    // The header at the offset must repeat both numbers, so an offset that points at another
    // object gives null rather than the wrong content.
    if (a.IsInt() && a.GetInt() == num && b.IsInt() && b.GetInt() == gen && c.IsCmd("obj")) {
      // Set after the header and before the object, because decryption depends on the object's
      // number and generation.
      parser.SetDecryption(security_.get(), num, gen);
      PdfObject result;
      // Parsed into a local object, so out is still null if the parser raises.
      parser.GetObj(result);
      out = std::move(result);
    }
    return;
  }
  if (e.kind == 2 && gen == 0) {
    if (e.offset < 0 || e.offset > INT_MAX) return;
    int streamNum = static_cast<int>(e.offset);
    if (!objStm_ || objStm_->streamNum != streamNum) {
      objStm_.reset();
      // Building can fetch other objects and so change objStm_ itself. The new stream is therefore
      // held apart and put in place once it is complete.
      auto built = BuildObjectStream(streamNum);
      objStm_ = std::move(built);
    }
    // The entry's index and the number listed in the stream must agree. A stream that could not be
    // read has no numbers, so its objects come out as null.
    if (e.gen >= 0 && e.gen < static_cast<int>(objStm_->nums.size()) && objStm_->nums[e.gen] == num) {
      out = objStm_->objs[static_cast<size_t>(e.gen)];
    }
  }
}

// Reads n pairs of object number and offset from the first `first` bytes: "7 0 8 45" puts object 7
// at first + 0 and object 8 at first + 45. On false the two lists may be partly filled.
bool PdfXRef::ReadObjStmHeader(PdfStream* stream, int64_t n, int64_t first, std::vector<int>& nums,
                               std::vector<int64_t>& offsets) {
  // The parser owns its window; the window only borrows the stream.
  PdfParser parser(nullptr, new PdfEmbedStream(stream, PdfObject::MakeNull(), true, first));
  for (int64_t i = 0; i < n; ++i) {
    PdfObject num, off;
    parser.GetObj(num);
    parser.GetObj(off);
    if (!num.IsInt() || !off.IsInt() || num.GetInt() < 0 || num.GetInt() > INT_MAX || off.GetInt() < 0 ||
        off.GetInt() > kMaxObjectStreamBytes) {
      return false;
    }
    nums.push_back(static_cast<int>(num.GetInt()));
    offsets.push_back(off.GetInt());
  }
  // Uses up the rest of the header window, leaving the stream at `first`, where BuildObjectStream
  // starts counting its offsets.
  while (parser.GetStream()->GetChar() != -1) {
  }
  return true;
}

bool PdfXRef::FetchObjectStream(int streamNum, PdfObject& obj, int64_t& n, int64_t& first) {
  Fetch(streamNum, 0, obj);
  if (!obj.IsStream() || !obj.GetStream()->GetDict()) return false;
  PdfObject nObj, firstObj;
  obj.GetStream()->GetDict()->Lookup("N", nObj);
  obj.GetStream()->GetDict()->Lookup("First", firstObj);
  // At least one object is required, which is what lets BuildObjectStream read offsets[0] without
  // a test.
  if (!nObj.IsInt() || nObj.GetInt() <= 0 || nObj.GetInt() > maxEntries_) return false;
  if (!firstObj.IsInt() || firstObj.GetInt() < 0 || firstObj.GetInt() > kMaxObjectStreamBytes) return false;
  n = nObj.GetInt();
  first = firstObj.GetInt();
  return true;
}

// Never returns null. On failure the result carries the stream number with empty lists, so the
// failure is cached and the same stream is not decoded again for the next object.
std::unique_ptr<PdfObjectStream> PdfXRef::BuildObjectStream(int streamNum) {
  auto result = std::make_unique<PdfObjectStream>();
  result->streamNum = streamNum;
  PdfObject obj;
  int64_t n = 0, first = 0;
  if (!FetchObjectStream(streamNum, obj, n, first)) return result;
  PdfStream* stream = obj.GetStream();
  std::vector<int> nums;
  std::vector<int64_t> offsets;
  if (!ReadObjStmHeader(stream, n, first, nums, offsets)) return result;

  for (int64_t skip = offsets[0]; skip > 0; --skip) {
    if (stream->GetChar() == -1) break;
  }
  std::vector<PdfObject> objs;
  objs.reserve(nums.size());
  for (size_t i = 0; i < nums.size(); ++i) {
    bool last = i + 1 == nums.size();
    // Offsets 0, 45 and 60 give windows of 45 and 15 bytes; the last object has no limit and may
    // run to the end of the stream.
    int64_t limit = last ? 0 : offsets[i + 1] - offsets[i];
    auto* window = new PdfEmbedStream(stream, PdfObject::MakeNull(), !last, limit);
    // No decryption is set for the items: the object stream was decrypted as a whole when it was
    // fetched.
    PdfParser parser(this, window);
    PdfObject item;
    parser.GetObj(item);
    objs.push_back(std::move(item));
    if (!last) {
      // The parser may stop before its window ends, so the remainder is skipped to put the stream
      // at the next object's offset.
      while (window->GetChar() != -1) {
      }
    }
  }
  result->nums = std::move(nums);
  result->objs = std::move(objs);
  return result;
}

std::unique_ptr<PdfRawObjectStream> PdfXRef::BuildRawObjectStream(int streamNum) {
  auto result = std::make_unique<PdfRawObjectStream>();
  result->streamNum = streamNum;
  // Decoded once into memory; the header is then read from the bytes.
  PdfObject obj;
  int64_t n = 0, first = 0;
  if (!FetchObjectStream(streamNum, obj, n, first)) return result;
  PdfStream* stream = obj.GetStream();
  std::vector<unsigned char> bytes;
  for (int c = stream->GetChar(); c != -1; c = stream->GetChar()) {
    // Past the size limit the result stays empty, and GetRawObject then gives null for objects in
    // this stream.
    if (static_cast<int64_t>(bytes.size()) >= kMaxObjectStreamBytes) return result;
    bytes.push_back(static_cast<unsigned char>(c));
  }
  // The header stream reads from bytes, so bytes may be moved into the result only after the pairs
  // are read. A stream shorter than `first` is cut to what it has.
  PdfMemoryStream header(bytes.data(), std::min<size_t>(bytes.size(), static_cast<size_t>(first)));
  std::vector<int> nums;
  std::vector<int64_t> offsets;
  if (!ReadObjStmHeader(&header, n, first, nums, offsets)) return result;
  result->first = first;
  result->nums = std::move(nums);
  result->offsets = std::move(offsets);
  result->bytes = std::move(bytes);
  return result;
}

const unsigned char* PdfXRef::GetRawObject(int num, int64_t& length) {
  length = 0;
  if (num < 0 || num >= static_cast<int>(entries_.size())) throw CPdfException("Corrupted PDF file type 2");
  const PdfXRefEntry e = entries_[static_cast<size_t>(num)];
  // The entry's kind is not tested: the caller must pass an object of kind 2, for which the offset
  // is a stream number.
  if (e.offset < 0 || e.offset > INT_MAX) return nullptr;
  int streamNum = static_cast<int>(e.offset);
  if (!rawObjStm_ || rawObjStm_->streamNum != streamNum) {
    rawObjStm_.reset();
    auto built = BuildRawObjectStream(streamNum);
    rawObjStm_ = std::move(built);
  }
  const PdfRawObjectStream& raw = *rawObjStm_;
  const int idx = e.gen;
  if (idx < 0 || idx >= static_cast<int>(raw.nums.size()) || raw.nums[static_cast<size_t>(idx)] != num) return nullptr;
  const int64_t total = static_cast<int64_t>(raw.bytes.size());
  int64_t begin = raw.first + raw.offsets[static_cast<size_t>(idx)];
  // An object ends where the next one listed begins, or at the end of the data. With first 20,
  // offsets 0 and 45 and 100 bytes in all, the objects take 20 to 65 and 65 to 100.
  int64_t end = static_cast<size_t>(idx) + 1 < raw.offsets.size() ? raw.first + raw.offsets[static_cast<size_t>(idx) + 1]
                                                                 : total;
  // Offsets that run backwards or past the data give null, with length still 0.
  if (begin < 0 || begin > total || end > total || end < begin) return nullptr;
  length = end - begin;
  return raw.bytes.data() + begin;
}

// ------------------------------------------------------------------ PdfFile

FILE* OpenRegularFileForReading(const std::string& fileName, int& err) {
  err = 0;
  int fd = OpenRegularFile(fileName);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    // Saved before close, which can change errno. The descriptor is closed here because a failed
    // fdopen does not take it over.
    err = errno;
    ::close(fd);
  }
  return file;
}

void PdfFile::Open(const std::string& fileName, const std::vector<std::string>* passwords, PdfXRefSource source) {
  Close();
  int err = 0;
  file_ = OpenRegularFileForReading(fileName, err);
  if (!file_) {
    throw CPdfException("Can't open file: '" + fileName + "', err no: " + std::to_string(err));
  }
  struct stat st {};
  // Asks the open file rather than its name, so the size belongs to the file being read even if
  // the name is replaced.
  fstat(fileno(file_), &st);
  try {
    // The plain pointer is kept beside base_ for the calls that need the file stream's own type;
    // base_ owns it.
    auto* base = new PdfFileStream(file_, static_cast<int64_t>(st.st_size), 0, 0, PdfObject::MakeNull());
    base_.reset(base);
    // The header may follow other bytes; every offset counts from it. Files
    // wrapped by mail or print-job software carry more than the kilobyte
    // other readers look through, so the search goes further.
    std::string head;
    for (int64_t i = 0; i < kHeaderSearchBytes; ++i) {
      int c = base->GetChar();
      if (c == -1) break;
      head.push_back(static_cast<char>(c));
    }
    size_t at = head.find("%PDF-");
    if (at != std::string::npos) {
      base->MoveStart(static_cast<int64_t>(at));
    } else {
      // A missing header is not an error here: the stream is rewound after the search and the
      // cross-reference decides whether the file can be read.
      base->Reset();
    }
    xref_ = std::make_unique<PdfXRef>(base);
    if (source == PdfXRefSource::Scan) {
      xref_->OpenByScan(passwords);
    } else {
      xref_->Open(passwords);
    }
  } catch (...) {
    // Releases what was built so far; the original exception then goes on to the caller.
    Close();
    throw;
  }
  open_ = true;
}

void PdfFile::Close() {
  // The order matters: the cross-reference borrows the base stream, and the base stream reads from
  // the file. A second call finds nothing left to release.
  xref_.reset();
  base_.reset();
  if (file_) {
    fclose(file_);
    file_ = nullptr;
  }
  open_ = false;
}

}  // namespace tkr
