#pragma once
// Byte streams of the program's own PDF reader: a window on the file, a window
// on another stream, a byte block in memory, and the FlateDecode decoder with
// the PNG and TIFF predictors. Streams are shared by reference count.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "documents/pdf/pdf_object.h"

namespace tkr {

class PdfStream {
 public:
  PdfStream() = default;
  PdfStream(const PdfStream&) = delete;
  PdfStream& operator=(const PdfStream&) = delete;

  virtual void IncRef() { ++refs_; }
  virtual void DecRef() {
    if (--refs_ == 0) delete this;
  }
  virtual void Reset() = 0;
  virtual void Close() {}
  virtual int GetChar() = 0;
  virtual int GetRawChar();
  virtual int LookChar() = 0;
  virtual PdfDict* GetDict() = 0;
  // The dictionary as an object that shares it (null when there is none).
  virtual PdfObject GetDictObject() { return PdfObject::MakeNull(); }
  virtual int64_t GetPos() = 0;
  // origin SEEK_SET: an absolute file position; SEEK_END: that many bytes
  // before the end of the file.
  virtual void SetPos(int64_t pos, int origin) = 0;
  virtual int64_t GetStart() = 0;
  virtual void MoveStart(int64_t delta) = 0;
  // 0 when the window is not limited.
  virtual int64_t GetLength() = 0;
  // A new stream (one reference) on a part of the same file, or null.
  virtual PdfStream* MakeSubStream(int64_t start, int64_t length, const PdfObject& dict) = 0;
  virtual ~PdfStream() = default;

  // The stream to read in place of this one: this stream itself when there is
  // no filter, a new decoder that holds one reference of this stream, or null
  // when the filter entry cannot be decoded. Raises "Stream filter not
  // supported" for filters other than FlateDecode.
  PdfStream* AddFilters(PdfDict* dict);
  // Takes over one reference of `str` when it returns a decoder.
  static PdfStream* MakeFilter(const std::string& name, PdfStream* str, const PdfObject& params);

 private:
  int refs_ = 1;
};

// Holds one reference of a stream for the length of a scope.
class PdfStreamRef {
 public:
  PdfStreamRef() = default;
  explicit PdfStreamRef(PdfStream* adopted) : s_(adopted) {}
  PdfStreamRef(const PdfStreamRef&) = delete;
  PdfStreamRef& operator=(const PdfStreamRef&) = delete;
  ~PdfStreamRef() { reset(); }
  void reset(PdfStream* adopted = nullptr) {
    if (s_) s_->DecRef();
    s_ = adopted;
  }
  PdfStream* release() {
    PdfStream* s = s_;
    s_ = nullptr;
    return s;
  }
  PdfStream* get() const { return s_; }
  PdfStream* operator->() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  PdfStream* s_ = nullptr;
};

class PdfFileStream : public PdfStream {
 public:
  // `length` 0 means the window runs to the end of the file. The FILE is
  // borrowed; `fileSize` is its size, which every window is clamped to.
  PdfFileStream(FILE* file, int64_t fileSize, int64_t start, int64_t length, const PdfObject& dict);

  void Reset() override;
  int GetChar() override;
  int LookChar() override;
  PdfDict* GetDict() override { return dict_.IsDict() ? dict_.GetDict() : nullptr; }
  PdfObject GetDictObject() override { return dict_; }
  int64_t GetPos() override { return bufPos_ + bufIdx_; }
  void SetPos(int64_t pos, int origin) override;
  int64_t GetStart() override { return start_; }
  void MoveStart(int64_t delta) override;
  int64_t GetLength() override { return length_; }
  PdfStream* MakeSubStream(int64_t start, int64_t length, const PdfObject& dict) override;
  int64_t FileSize() const { return fileSize_; }
  // Up to `size` bytes of the file from `pos` (for scans over the whole
  // file, a block at a time); the count read, 0 at the end.
  size_t ReadAt(int64_t pos, unsigned char* out, size_t size) const;

 private:
  bool FillBuffer();

  FILE* file_;
  int64_t fileSize_;
  int64_t start_;
  int64_t length_;
  int64_t bufPos_ = 0;
  // One read per block: a count reads the header block, the tail and a few
  // objects, each a few hundred bytes to a few KB.
  unsigned char buf_[4096];
  int bufIdx_ = 0;
  int bufEnd_ = 0;
  PdfObject dict_;
};

class PdfEmbedStream : public PdfStream {
 public:
  // `other` is borrowed: it must outlive the window.
  PdfEmbedStream(PdfStream* other, const PdfObject& dict, bool limited, int64_t length);

  void Reset() override {}
  int GetChar() override;
  int LookChar() override;
  PdfDict* GetDict() override { return dict_.IsDict() ? dict_.GetDict() : nullptr; }
  PdfObject GetDictObject() override { return dict_; }
  int64_t GetPos() override { return other_->GetPos(); }
  void SetPos(int64_t, int) override {}
  int64_t GetStart() override { return 0; }
  void MoveStart(int64_t) override {}
  int64_t GetLength() override { return 0; }
  PdfStream* MakeSubStream(int64_t, int64_t, const PdfObject&) override { return nullptr; }

 private:
  PdfStream* other_;
  PdfObject dict_;
  bool limited_;
  int64_t remaining_;
};

// Bytes held in memory (the header and objects of an object stream that was
// read whole), or none: the data of a stream whose Length is 0.
class PdfMemoryStream : public PdfStream {
 public:
  PdfMemoryStream(const unsigned char* data, size_t size, const PdfObject& dict = PdfObject::MakeNull())
      : data_(data), size_(size), dict_(dict) {}
  // Bytes the stream owns (a decrypted stream's data).
  PdfMemoryStream(std::vector<unsigned char> owned, const PdfObject& dict)
      : owned_(std::move(owned)), data_(owned_.data()), size_(owned_.size()), dict_(dict) {}

  void Reset() override { pos_ = 0; }
  int GetChar() override { return pos_ < size_ ? data_[pos_++] : -1; }
  int LookChar() override { return pos_ < size_ ? data_[pos_] : -1; }
  PdfDict* GetDict() override { return dict_.IsDict() ? dict_.GetDict() : nullptr; }
  PdfObject GetDictObject() override { return dict_; }
  int64_t GetPos() override { return static_cast<int64_t>(pos_); }
  void SetPos(int64_t, int) override {}
  int64_t GetStart() override { return 0; }
  void MoveStart(int64_t) override {}
  int64_t GetLength() override { return static_cast<int64_t>(size_); }
  PdfStream* MakeSubStream(int64_t, int64_t, const PdfObject&) override { return nullptr; }

 private:
  std::vector<unsigned char> owned_;
  const unsigned char* data_;  // borrowed, or owned_
  size_t size_;
  size_t pos_ = 0;
  PdfObject dict_;
};

class PdfFlateStream;

class PdfStreamPredictor {
 public:
  // Null when the parameters are not usable (see IsUsable).
  static std::unique_ptr<PdfStreamPredictor> Make(PdfFlateStream* source, int predictor, int64_t columns,
                                                  int64_t colors, int64_t bitsPerComponent);
  int GetChar();
  int LookChar();

 private:
  PdfStreamPredictor(PdfFlateStream* source, int predictor, int columns, int colors, int bpc);
  bool NextRow();
  void UndoTiff();

  PdfFlateStream* source_;
  int predictor_;
  int colors_;
  int bpc_;
  int64_t values_;  // per row
  int pixBytes_;
  int64_t rowBytes_;
  std::vector<unsigned char> row_;
  std::vector<unsigned char> prev_;
  int64_t pos_;
  bool ended_ = false;
};

class PdfFlateStream : public PdfStream {
 public:
  // Takes over one reference of `source`. Raises nothing; check Usable().
  PdfFlateStream(PdfStream* source, int predictor, int64_t columns, int64_t colors, int64_t bitsPerComponent);
  ~PdfFlateStream() override;

  // False when the predictor parameters were refused.
  bool Usable() const { return usable_; }

  void Reset() override {}
  int GetChar() override;
  int GetRawChar() override;
  int LookChar() override;
  PdfDict* GetDict() override { return source_->GetDict(); }
  PdfObject GetDictObject() override { return source_->GetDictObject(); }
  int64_t GetPos() override { return source_->GetPos(); }
  void SetPos(int64_t, int) override {}
  int64_t GetStart() override { return source_->GetStart(); }
  void MoveStart(int64_t delta) override { source_->MoveStart(delta); }
  int64_t GetLength() override { return source_->GetLength(); }
  PdfStream* MakeSubStream(int64_t, int64_t, const PdfObject&) override { return nullptr; }

  int LookRawChar();

 private:
  bool FillOutput();

  PdfStreamRef source_;
  std::vector<unsigned char> encoded_;
  z_stream zs_{};
  bool zsOpen_ = false;
  bool finished_ = false;
  unsigned char out_[1024];
  int outIdx_ = 0;
  int outEnd_ = 0;
  std::unique_ptr<PdfStreamPredictor> predictor_;
  bool usable_ = true;
};

}  // namespace tkr
