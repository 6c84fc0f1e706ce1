/*
 * Supplies PDF data byte by byte, with -1 as the end, from windows on a file or on another stream
 * and from an inflating decoder. AddFilters reads the filter entries of a dictionary and gives
 * back either the stream itself or a decoder on top of it. The decoder copies its source's encoded
 * bytes when it is built, inflates them in blocks, and sends them through a row predictor when one
 * is asked for. That predictor pulls raw bytes from the decoder that owns it. File windows share
 * one FILE but keep their own positions.
 */
#include "documents/pdf/pdf_stream.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "documents/pdf/pdf_exception.h"

namespace tkr {

namespace {
// A predictor row larger than this is refused before it is made. The reader
// decodes only cross-reference and object streams, whose rows are a few
// bytes; two rows of this size are already far more than they need.
constexpr int64_t kMaxRowBytes = 1024 * 1024;
}  // namespace

// ---------------------------------------------------------------- PdfStream

int PdfStream::GetRawChar() {
  // Raw bytes are those before the predictor step, so only the decoder overrides this.
  throw CPdfException("Internal: called getRawChar() on non-predictor stream");
}

PdfStream* PdfStream::AddFilters(PdfDict* dict) {
  PdfObject filter;
  PdfObject params;
  if (dict) {
    dict->Lookup("Filter", filter);
    // The short keys F and DP are tried only when the long ones give null.
    if (filter.IsNull()) dict->Lookup("F", filter);
    dict->Lookup("DecodeParms", params);
    if (params.IsNull()) dict->Lookup("DP", params);
  } else {
    filter = PdfObject::MakeNull();
  }
  if (filter.IsName()) return MakeFilter(filter.GetName(), this, params);
  if (filter.IsArray()) {
    PdfArray* arr = filter.GetArray();
    // Only a single filter is handled: an empty array or a chain of two gives null.
    if (arr->GetLength() != 1) return nullptr;
    PdfObject name;
    arr->Get(0, name);
    if (!name.IsName()) return nullptr;
    PdfObject oneParams = params;
    if (params.IsArray()) {
      // DecodeParms may be given as an array beside a filter array.
      if (params.GetArray()->GetLength() >= 1) {
        params.GetArray()->Get(0, oneParams);
      } else {
        oneParams = PdfObject::MakeNull();
      }
    }
    return MakeFilter(name.GetName(), this, oneParams);
  }
  // No reference is added here, so the caller must not release the result as a second stream.
  if (filter.IsNull()) return this;
  return nullptr;
}

PdfStream* PdfStream::MakeFilter(const std::string& name, PdfStream* str, const PdfObject& params) {
  // Thrown before any reference is taken, so the count of str is unchanged.
  if (name != "FlateDecode" && name != "Fl") throw CPdfException("Stream filter not supported");
  // These values stand when an entry is absent or is not an integer.
  int64_t predictor = 1, columns = 1, colors = 1, bpc = 8;
  if (params.IsDict()) {
    PdfObject v;
    params.GetDict()->Lookup("Predictor", v);
    if (v.IsInt()) predictor = v.GetInt();
    params.GetDict()->Lookup("Columns", v);
    if (v.IsInt()) columns = v.GetInt();
    params.GetDict()->Lookup("Colors", v);
    if (v.IsInt()) colors = v.GetInt();
    params.GetDict()->Lookup("BitsPerComponent", v);
    if (v.IsInt()) bpc = v.GetInt();
  }
  // A value outside 0 to 1000 becomes 0, which also makes the cast to int fit. 0 still goes
  // through the predictor, which then copies rows unchanged.
  int pred = predictor < 0 || predictor > 1000 ? 0 : static_cast<int>(predictor);
  // The decoder gets a reference of its own and the caller keeps the one it had. If the decoder is
  // refused, its DecRef deletes it and gives that reference back, but the bytes of str have
  // already been read.
  str->IncRef();
  auto* flate = new PdfFlateStream(str, pred, columns, colors, bpc);
  if (!flate->Usable()) {
    flate->DecRef();
    return nullptr;
  }
  return flate;
}

// ------------------------------------------------------------ PdfFileStream

PdfFileStream::PdfFileStream(FILE* file, int64_t fileSize, int64_t start, int64_t length,
                             const PdfObject& dict)
    : file_(file), fileSize_(fileSize), start_(start), length_(length), dict_(dict) {
  if (start_ < 0) start_ = 0;
  if (start_ > fileSize_) start_ = fileSize_;
  // A window never reaches past the bytes that are there.
  if (length_ < 0) length_ = 0;
  // Written as a subtraction so that a huge length cannot overflow. In a file of 1000 bytes, start
  // 900 with length 500 leaves a length of 100.
  if (length_ > fileSize_ - start_) length_ = fileSize_ - start_;
  bufPos_ = start_;
}

void PdfFileStream::Reset() {
  bufPos_ = start_;
  bufIdx_ = bufEnd_ = 0;
}

// bufPos_ is the file position of buf_[0]. Adding the bytes already consumed moves it to the next
// unread byte, and zeroing bufIdx_ keeps a repeated call at the end from moving it again.
bool PdfFileStream::FillBuffer() {
  bufPos_ += bufIdx_;
  bufIdx_ = bufEnd_ = 0;
  int64_t want = sizeof(buf_);
  // A length of 0 sets no window end, so only the file size stops the reading.
  if (length_ > 0) {
    int64_t left = start_ + length_ - bufPos_;
    if (left <= 0) return false;
    want = std::min(want, left);
  }
  if (bufPos_ >= fileSize_) return false;
  // One positioned read per block: the windows on one file share its FILE,
  // so a seek and a read through it would cost two calls and its buffer.
  ssize_t got = pread(fileno(file_), buf_, static_cast<size_t>(want), static_cast<off_t>(bufPos_));
  if (got <= 0) return false;
  bufEnd_ = static_cast<int>(got);
  return true;
}

int PdfFileStream::GetChar() {
  if (bufIdx_ >= bufEnd_ && !FillBuffer()) return -1;
  // The buffer holds unsigned bytes, so a data byte of 0xFF comes back as 255 and cannot be taken
  // for the -1 of the end.
  return buf_[bufIdx_++];
}

int PdfFileStream::LookChar() {
  if (bufIdx_ >= bufEnd_ && !FillBuffer()) return -1;
  return buf_[bufIdx_];
}

// Clamps to the file, not to the window, so a position before start_ is allowed and reading runs
// from there to the window's end. With SEEK_END, 24 in a file of 1000 bytes gives 976.
void PdfFileStream::SetPos(int64_t pos, int origin) {
  int64_t target = origin == SEEK_END ? fileSize_ - pos : pos;
  target = std::clamp<int64_t>(target, 0, fileSize_);
  bufPos_ = target;
  bufIdx_ = bufEnd_ = 0;
}

// Shifts the window and rewinds to its new start. The length stays the same unless the file ends
// sooner.
void PdfFileStream::MoveStart(int64_t delta) {
  start_ = std::clamp<int64_t>(start_ + delta, 0, fileSize_);
  if (length_ > fileSize_ - start_) length_ = fileSize_ - start_;
  bufPos_ = start_;
  bufIdx_ = bufEnd_ = 0;
}

// Ignores the window and leaves the buffer and the read position alone, so it can be mixed with
// GetChar.
size_t PdfFileStream::ReadAt(int64_t pos, unsigned char* out, size_t size) const {
  if (pos < 0 || pos >= fileSize_) return 0;
  ssize_t got = pread(fileno(file_), out, size, static_cast<off_t>(pos));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

// The start is an absolute file position, not relative to this window, and the new window may
// reach outside this one.
PdfStream* PdfFileStream::MakeSubStream(int64_t start, int64_t length, const PdfObject& dict) {
  return new PdfFileStream(file_, fileSize_, start, length, dict);
}

// ----------------------------------------------------------- PdfEmbedStream

PdfEmbedStream::PdfEmbedStream(PdfStream* other, const PdfObject& dict, bool limited, int64_t length)
    : other_(other), dict_(dict), limited_(limited), remaining_(length < 0 ? 0 : length) {}

int PdfEmbedStream::GetChar() {
  if (limited_ && remaining_ <= 0) return -1;
  int c = other_->GetChar();
  // Only bytes really delivered count against the limit; LookChar and a failed read leave it
  // unchanged.
  if (c != -1 && limited_) --remaining_;
  return c;
}

int PdfEmbedStream::LookChar() {
  if (limited_ && remaining_ <= 0) return -1;
  return other_->LookChar();
}

// ----------------------------------------------------------- PdfFlateStream

PdfFlateStream::PdfFlateStream(PdfStream* source, int predictor, int64_t columns, int64_t colors,
                               int64_t bitsPerComponent)
    : source_(source) {
  // The whole encoded block is read at once; its window was clamped to the
  // bytes of the file, so this is bounded by the file's size.
  int64_t length = source_->GetLength();
  // With a known length exactly that many bytes are stored, padded with 0xFF if the source ends
  // early. A length of 0 means unlimited, so the source is read to its end. Either way reading
  // starts at the source's present position.
  if (length > 0) {
    encoded_.reserve(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i) {
      int c = source_->GetChar();
      encoded_.push_back(c < 0 ? 0xFF : static_cast<unsigned char>(c));
    }
  } else {
    for (int c = source_->GetChar(); c != -1; c = source_->GetChar()) {
      encoded_.push_back(static_cast<unsigned char>(c));
    }
  }
  // zlib reads straight from encoded_, so the vector must not change from here on. The input
  // fields are set before inflateInit, which expects them to be filled.
  zs_.next_in = encoded_.data();
  zs_.avail_in = static_cast<uInt>(std::min<size_t>(encoded_.size(), 0xFFFFFFFFu));
  zsOpen_ = inflateInit(&zs_) == Z_OK;
  // A failed start makes the stream look empty instead of raising an error.
  if (!zsOpen_) finished_ = true;
  // Only 1 means no predictor; 0 builds one as well. Make just stores the pointer to this object
  // and reads nothing yet.
  if (predictor != 1) {
    predictor_ = PdfStreamPredictor::Make(this, predictor, columns, colors, bitsPerComponent);
    if (!predictor_) usable_ = false;
  }
}

PdfFlateStream::~PdfFlateStream() {
  // inflateEnd is called only after a successful inflateInit.
  if (zsOpen_) inflateEnd(&zs_);
}

bool PdfFlateStream::FillOutput() {
  outIdx_ = outEnd_ = 0;
  if (finished_) return false;
  zs_.next_out = out_;
  zs_.avail_out = sizeof(out_);
  // With Z_FINISH and a 1024-byte buffer, zlib reports Z_BUF_ERROR or Z_OK whenever the buffer
  // fills first, so neither marks the end. An output of 2500 bytes comes in calls of 1024, 1024
  // and 452. Bytes produced just before an error are still delivered.
  int rc = inflate(&zs_, Z_FINISH);
  outEnd_ = static_cast<int>(sizeof(out_) - zs_.avail_out);
  // Output still pending inside zlib after the last input byte is not lost:
  // the stream ends only at its end mark, on an error, or when nothing comes.
  if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) finished_ = true;
  return outEnd_ > 0;
}

int PdfFlateStream::GetRawChar() {
  if (outIdx_ >= outEnd_ && !FillOutput()) return -1;
  return out_[outIdx_++];
}

int PdfFlateStream::LookRawChar() {
  if (outIdx_ >= outEnd_ && !FillOutput()) return -1;
  return out_[outIdx_];
}

// The predictor must read through GetRawChar; using GetChar from there would recurse without end.
int PdfFlateStream::GetChar() { return predictor_ ? predictor_->GetChar() : GetRawChar(); }

int PdfFlateStream::LookChar() { return predictor_ ? predictor_->LookChar() : LookRawChar(); }

// ------------------------------------------------------- PdfStreamPredictor

std::unique_ptr<PdfStreamPredictor> PdfStreamPredictor::Make(PdfFlateStream* source, int predictor,
                                                             int64_t columns, int64_t colors,
                                                             int64_t bpc) {
  if (columns <= 0 || colors <= 0 || colors > 256) return nullptr;
  if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) return nullptr;
  // Checked before the multiplication: with at most 2^20 columns, 256 colors and 16 bits the
  // product is at most 2^32 and fits in 64 bits.
  if (columns > kMaxRowBytes) return nullptr;
  // Rounded up to whole bytes: 3 columns of one 4-bit color are 12 bits, so 2 bytes.
  int64_t rowData = (columns * colors * bpc + 7) / 8;
  if (rowData > kMaxRowBytes) return nullptr;
  return std::unique_ptr<PdfStreamPredictor>(new PdfStreamPredictor(
      source, predictor, static_cast<int>(columns), static_cast<int>(colors), static_cast<int>(bpc)));
}

PdfStreamPredictor::PdfStreamPredictor(PdfFlateStream* source, int predictor, int columns, int colors,
                                       int bpc)
    : source_(source), predictor_(predictor), colors_(colors), bpc_(bpc) {
  values_ = static_cast<int64_t>(columns) * colors;
  pixBytes_ = (colors * bpc + 7) / 8;
  // Each row starts with one pixel of zero bytes, so the first pixel has a left neighbour to read.
  // With 5 columns of 3 colors at 8 bits, pixBytes_ is 3 and rowBytes_ is 3 + 15 = 18.
  rowBytes_ = pixBytes_ + (values_ * bpc + 7) / 8;
  row_.assign(static_cast<size_t>(rowBytes_), 0);
  prev_.assign(static_cast<size_t>(rowBytes_), 0);
  // Marks the row as used up, so the first read fetches one.
  pos_ = rowBytes_;
}

int PdfStreamPredictor::GetChar() {
  if (pos_ >= rowBytes_ && !NextRow()) return -1;
  return row_[static_cast<size_t>(pos_++)];
}

int PdfStreamPredictor::LookChar() {
  if (pos_ >= rowBytes_ && !NextRow()) return -1;
  return row_[static_cast<size_t>(pos_)];
}

bool PdfStreamPredictor::NextRow() {
  if (ended_) return false;
  int tag = 0;
  // From 10 on, each row begins with a tag byte that picks its filter; the exact predictor number
  // plays no further part.
  if (predictor_ >= 10) {
    tag = source_->GetRawChar();
    if (tag == -1) {
      ended_ = true;
      return false;
    }
  }
  prev_.swap(row_);  // prev_ now holds the row above
  const size_t pb = static_cast<size_t>(pixBytes_);
  for (size_t i = 0; i < pb; ++i) row_[i] = 0;
  for (size_t i = pb; i < static_cast<size_t>(rowBytes_); ++i) {
    int c = source_->GetRawChar();
    // A row cut short is dropped whole. pos_ still stands at the row's end, so later reads return
    // -1.
    if (c == -1) {
      ended_ = true;
      return false;
    }
    unsigned char raw = static_cast<unsigned char>(c);
    // Already decoded in this pass, so the bytes must be handled from left to right.
    unsigned left = row_[i - pb];
    unsigned up = prev_[i];
    unsigned upLeft = prev_[i - pb];
    if (predictor_ < 10) {
      row_[i] = raw;
      continue;
    }
    switch (tag) {
      case 1:
        // The sum wraps at 256: raw 200 with left 100 gives 300, stored as 44.
        row_[i] = static_cast<unsigned char>(raw + left);
        break;
      case 2:
        row_[i] = static_cast<unsigned char>(raw + up);
        break;
      case 3:
        // The sum is taken as unsigned, so its ninth bit survives the halving: left 101 and up 200
        // give 150.
        row_[i] = static_cast<unsigned char>(raw + ((left + up) >> 1));
        break;
      case 4: {
        // Picks the neighbour closest to left + up - upLeft; ties go to left first, then to up.
        // With left 10, up 20 and upLeft 12, p is 18 and the distances are 8, 2 and 6, so up is
        // added.
        int p = static_cast<int>(left) + static_cast<int>(up) - static_cast<int>(upLeft);
        int pa = std::abs(p - static_cast<int>(left));
        int pbd = std::abs(p - static_cast<int>(up));
        int pc = std::abs(p - static_cast<int>(upLeft));
        unsigned pred = (pa <= pbd && pa <= pc) ? left : (pbd <= pc ? up : upLeft);
        row_[i] = static_cast<unsigned char>(raw + pred);
        break;
      }
      // Tag 0 and unknown tags leave the byte as it came.
      default:
        row_[i] = raw;
        break;
    }
  }
  // Runs on the complete row, since values narrower than a byte cannot be summed byte by byte.
  if (predictor_ == 2) UndoTiff();
  pos_ = pixBytes_;
  return true;
}

// Each value is stored as its difference from the same color one pixel to the left. Going upwards
// adds values already restored: with one 8-bit color, 10, 5, 250 becomes 10, 15, 9. The first
// pixel stays as it is.
void PdfStreamPredictor::UndoTiff() {
  unsigned char* data = row_.data() + pixBytes_;
  if (bpc_ == 8) {
    for (int64_t i = colors_; i < values_; ++i) data[i] = static_cast<unsigned char>(data[i] + data[i - colors_]);
    return;
  }
  if (bpc_ == 16) {
    for (int64_t i = colors_; i < values_; ++i) {
      // Values are stored high byte first, and the casts below drop a carry out of 16 bits.
      unsigned v = (data[2 * i] << 8 | data[2 * i + 1]) + (data[2 * (i - colors_)] << 8 | data[2 * (i - colors_) + 1]);
      data[2 * i] = static_cast<unsigned char>(v >> 8);
      data[2 * i + 1] = static_cast<unsigned char>(v);
    }
    return;
  }
  // 1, 2 or 4 bits: values packed from the high bits of each byte.
  const unsigned mask = (1u << bpc_) - 1;
  auto get = [&](int64_t k) {
    int64_t bit = k * bpc_;
    // For 4-bit values, k = 3 starts at bit 12, so it lies in byte 1 with shift 0, the low half.
    int shift = 8 - bpc_ - static_cast<int>(bit % 8);
    return (data[bit / 8] >> shift) & mask;
  };
  auto set = [&](int64_t k, unsigned v) {
    int64_t bit = k * bpc_;
    int shift = 8 - bpc_ - static_cast<int>(bit % 8);
    unsigned char& b = data[bit / 8];
    // Clears only this value's bits, so its neighbours in the byte survive, and masks the sum: 12
    // + 7 = 19 is stored as 3 at 4 bits.
    b = static_cast<unsigned char>((b & ~(mask << shift)) | ((v & mask) << shift));
  };
  for (int64_t k = colors_; k < values_; ++k) set(k, get(k) + get(k - colors_));
}

}  // namespace tkr
