/*
 * Reads and writes ZIP archives without ZIP64, with zlib doing the raw deflate work. The reader
 * finds the end record, works out where the central directory lies and steps through its entries;
 * an entry is opened, read until 0 comes back, and closed, and the close is where its CRC is
 * checked. The writer goes forward only: it puts out a local header with empty sizes, compresses
 * the data, patches the sizes in and queues the central header. Its Close writes the queued
 * directory, without which the archive has no index. Both sides share the base's descriptor, path
 * and set of zlib blocks.
 */
#include "documents/archive/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/string_table.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {

// Signatures as the little-endian readers below return them: the bytes 50 4B 03 04 on disk, "PK"
// and then 3 and 4, give 0x04034B50.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
// Sizes of the fixed parts only; name, extra field and comment follow them with lengths of their
// own.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
// The largest size or offset a header field of 32 bits can hold, and so the limit for entries and
// offsets.
constexpr uint64_t kMax32 = 0xFFFFFFFFull;
// zlib's version text as the archive classes were first built against; zlib
// only compares its first digit.
constexpr const char* kZlibVersionText = "1.1.3";

uint32_t Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const unsigned char* p) {
  // Each byte is widened to unsigned before the shift; a byte of 0x80 or more shifted by 24 as an
  // int would run into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Keeps the low 16 bits and drops the rest silently, so callers check lengths and counts first.
void Put16(std::vector<unsigned char>& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<unsigned char>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
// Overwrites four bytes in place, for header fields whose value is known only after the header was
// built.
void Set32(unsigned char* p, uint32_t x) {
  p[0] = x & 0xFF;
  p[1] = (x >> 8) & 0xFF;
  p[2] = (x >> 16) & 0xFF;
  p[3] = (x >> 24) & 0xFF;
}

// A running CRC-32 that starts from 0. crc32_z takes a size_t length, so a large block needs no
// splitting here.
uint32_t UpdateCrc(uint32_t crc, const void* data, size_t size) {
  return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

std::string ZipErrorText(int code) {
  switch (code) {
    case zip_code::kBadArchive: return LoadString(str::kZipBadArchive);
    case zip_code::kCrcError: return LoadString(str::kZipCrcError);
    case zip_code::kBadParameter: return LoadString(str::kZipBadParameter);
    case zip_code::kTooLarge: return LoadString(str::kZipTooLarge);
    // zlib's own codes have no text of their own and share the general data error; the exact code
    // stays in the exception.
    default: return LoadString(str::kZipDataError);
  }
}

}  // namespace

// ---------------------------------------------------------------- exceptions

CZipException::CZipException(int code, std::string archivePath)
    : std::runtime_error(ZipErrorText(code) + archivePath),
      code_(code),
      cause_(CauseFromCode(code)),
      path_(std::move(archivePath)) {}

// Maps zlib and ZIP codes to one small cause number, with 1 for a code that isn't listed.
int CZipException::CauseFromCode(int code) {
  switch (code) {
    case Z_STREAM_END: return 2;
    case Z_NEED_DICT: return 3;
    case Z_ERRNO: return 4;
    case Z_STREAM_ERROR: return 5;
    case Z_DATA_ERROR: return 6;
    case Z_MEM_ERROR: return 7;
    case Z_BUF_ERROR: return 8;
    case Z_VERSION_ERROR: return 9;
    case zip_code::kBadParameter: return 10;
    case zip_code::kBadArchive: return 11;
    case zip_code::kCrcError: return 12;
    default: return 1;
  }
}

// The system's error text is added in brackets only when err isn't 0.
ArchiveFileException::ArchiveFileException(const std::string& what, int err, std::string path)
    : std::runtime_error(what + path + (err ? std::string(" (") + std::strerror(err) + ")" : "")),
      errno_(err),
      path_(std::move(path)) {}

ZipFileInfo::ZipFileInfo() {
  time_t now = time(nullptr);
  localtime_r(&now, &modified);
}

// ---------------------------------------------------------------- base

ZipArchiveFile::~ZipArchiveFile() {
  CloseFile();
  // Frees what zlib still holds, for instance after an exception. The derived destructors have
  // already ended their streams by then, so blocks released there are out of the set and aren't
  // freed twice.
  for (void* block : zlibBlocks_) std::free(block);
}

voidpf ZipArchiveFile::Alloc(voidpf self, uInt items, uInt size) {
  auto* owner = static_cast<ZipArchiveFile*>(self);
  size_t bytes = static_cast<size_t>(items) * size;
  // malloc(0) may return null, which zlib would take for a lack of memory, so at least one byte is
  // asked for.
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) return Z_NULL;
  if (owner->trackMemory_) {
    try {
      owner->zlibBlocks_.insert(block);
    } catch (const std::bad_alloc&) {
      // An exception must not pass through zlib's C code, so a failed insert gives the block back
      // and reports a lack of memory the way zlib expects.
      std::free(block);
      return Z_NULL;
    }
  }
  return block;
}

void ZipArchiveFile::Free(voidpf self, voidpf block) {
  auto* owner = static_cast<ZipArchiveFile*>(self);
  // Erasing a block that was never tracked does nothing, so this works for both settings of
  // trackMemory_.
  owner->zlibBlocks_.erase(block);
  std::free(block);
}

void ZipArchiveFile::UseTrackedMemory(z_stream& stream) {
  stream.zalloc = &ZipArchiveFile::Alloc;
  stream.zfree = &ZipArchiveFile::Free;
  // zlib hands this pointer back to Alloc and Free, so the object must stay at its address while a
  // stream is in use.
  stream.opaque = this;
}

// The path is named only while the archive is open; after CloseFile the message ends without one.
void ZipArchiveFile::Throw(int code) const { throw CZipException(code, IsOpen() ? path_ : std::string()); }

void ZipArchiveFile::ThrowFile(const char* what, int err) const { throw ArchiveFileException(what, err, path_); }

void ZipArchiveFile::CloseFile() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// ---------------------------------------------------------------- reader

struct ZipArchiveReader::ReadState {
  unsigned char buffer[kBufferSize];
  z_stream stream{};
  uint64_t nextCompressed = 0;  // file position of the next compressed byte
  bool initialised = false;
  bool streamEnded = false;
  uint32_t crc = 0;
  uint32_t expectedCrc = 0;
  uint64_t compressedLeft = 0;
  uint64_t uncompressedLeft = 0;
  uint32_t method = 0;
};

ZipArchiveReader::ZipArchiveReader(const std::string& path) {
  path_ = path;
  // A FIFO or folder named like an archive is refused without hanging.
  struct stat st {};
  fd_ = OpenRegularFile(path, &st);
  if (fd_ < 0) ThrowFile(LoadString(str::kZipCantOpen).c_str(), errno);
  fileLength_ = static_cast<uint64_t>(st.st_size);

  // The end record is searched backwards in overlapping windows of 1028 bytes
  // over at most the last 65535 bytes; the hit nearest the end wins.
  const uint64_t maxBack = std::min<uint64_t>(fileLength_, 65535);
  bool found = false;
  unsigned char window[1028];
  for (uint64_t k = 1; !found; ++k) {
    // For a file of 5000 bytes the first window covers 3972 to 5000 and the second 2948 to 3976.
    // The 4 shared bytes catch a signature that lies across the edge of two windows.
    uint64_t back = std::min<uint64_t>(4 + 1024 * k, maxBack);
    size_t length = static_cast<size_t>(std::min<uint64_t>(1028, back));
    uint64_t start = fileLength_ - back;
    // A file under 4 bytes can't hold a signature, and the start index below would wrap around.
    if (length >= 4) {
      ReadAt(start, window, length);
      for (size_t i = length - 4 + 1; i-- > 0;) {
        if (Get32(window + i) == kEndSignature) {
          endRecordPosition_ = start + i;
          found = true;
          break;
        }
      }
    }
    // The window that reaches the limit is the last one; without this stop a file with no end
    // record would be searched forever.
    if (back == maxBack) break;
  }
  if (!found) Throw(zip_code::kBadArchive);

  unsigned char end[kEndRecordSize];
  ReadAt(endRecordPosition_, end, sizeof end);
  uint32_t disk = Get16(end + 4);
  uint32_t centralDisk = Get16(end + 6);
  uint32_t entriesHere = Get16(end + 8);
  entryCount_ = Get16(end + 10);
  centralSize_ = Get32(end + 12);
  centralOffset_ = Get32(end + 16);
  commentLength_ = Get16(end + 20);
  // Archives split over several disks are refused, since every offset is taken to lie in this one
  // file.
  if (disk != 0 || centralDisk != 0 || entriesHere != entryCount_) Throw(zip_code::kBadArchive);
  const uint64_t centralEnd = static_cast<uint64_t>(centralOffset_) + centralSize_;
  if (endRecordPosition_ < centralEnd) Throw(zip_code::kBadArchive);
  // Bytes put before the archive, such as a self-extractor, shift all recorded offsets. With the
  // end record at 5500, a directory offset of 5000 and a size of 300, the shift is 200, and an
  // entry recorded at 0 starts at 200. The check above keeps the subtraction from wrapping.
  archiveOffset_ = endRecordPosition_ - centralEnd;
  GoToFirstFile();
}

ZipArchiveReader::~ZipArchiveReader() {
  if (open_ && open_->initialised) inflateEnd(&open_->stream);
  open_.reset();
}

void ZipArchiveReader::ReadAt(uint64_t offset, void* buffer, size_t size) {
  // Compared by subtraction, because offset + size could overflow. A range that leaves the file
  // counts as a damaged archive, not as a short read.
  if (offset > fileLength_ || size > fileLength_ - offset) Throw(zip_code::kBadArchive);
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // pread leaves the file position alone, so directory reads and entry data can alternate
    // freely.
    ssize_t n = pread(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFile(LoadString(str::kZipCantRead).c_str(), errno);
    }
    if (n == 0) Throw(zip_code::kBadArchive);  // the file shrank under us
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
}

void ZipArchiveReader::ReadCentralHeader() {
  // Stays false until the whole header has passed its checks, so after a failure the reader has no
  // current entry and won't go on with half-read fields.
  currentValid_ = false;
  const uint64_t at = currentPosition_ + archiveOffset_;
  unsigned char h[kCentralHeaderSize];
  ReadAt(at, h, sizeof h);
  if (Get32(h) != kCentralSignature) Throw(zip_code::kBadArchive);
  ZipEntryInfo info;
  info.versionMadeBy = Get16(h + 4);
  info.versionNeeded = Get16(h + 6);
  info.flag = Get16(h + 8);
  info.compressionMethod = Get16(h + 10);
  info.dosDate = Get32(h + 12);
  info.crc = Get32(h + 16);
  info.compressedSize = Get32(h + 20);
  info.uncompressedSize = Get32(h + 24);
  info.nameLength = Get16(h + 28);
  info.extraLength = Get16(h + 30);
  info.commentLength = Get16(h + 32);
  info.diskNumberStart = Get16(h + 34);
  info.internalAttributes = Get16(h + 36);
  info.externalAttributes = Get32(h + 38);
  // A central header must end before the end record.
  const uint64_t headerEnd = at + kCentralHeaderSize + info.nameLength + info.extraLength + info.commentLength;
  if (headerEnd > endRecordPosition_) Throw(zip_code::kBadArchive);
  info.modified = TmFromDosDateTime(info.dosDate);
  current_ = info;
  currentLocalOffset_ = Get32(h + 42);
  currentValid_ = true;
}

void ZipArchiveReader::GoToFirstFile() {
  if (!IsOpen()) Throw(zip_code::kBadParameter);
  currentIndex_ = 0;
  currentPosition_ = centralOffset_;
  ReadCentralHeader();
}

bool ZipArchiveReader::GoToNextFile() {
  // With 3 entries, index 2 is the last: 2 + 1 reaches the count and the step is refused without
  // touching the current entry.
  if (!IsOpen() || !currentValid_ || currentIndex_ + 1 >= entryCount_) return false;
  // The next header starts right behind this one's variable parts, so the step needs the old
  // lengths and must come before ReadCentralHeader replaces them.
  currentPosition_ += kCentralHeaderSize + current_.nameLength + current_.extraLength + current_.commentLength;
  ++currentIndex_;
  ReadCentralHeader();
  return true;
}

void ZipArchiveReader::GetCurrentFileInfo(ZipEntryInfo* info, char* name, size_t nameSize, void* extra,
                                          size_t extraSize, char* comment, size_t commentSize) {
  if (!IsOpen() || !currentValid_) Throw(zip_code::kBadParameter);
  // Reads the header again, so the lengths used below come from the file as it is now. Any output
  // the caller passes as null is left out.
  ReadCentralHeader();
  const uint64_t at = currentPosition_ + archiveOffset_ + kCentralHeaderSize;
  if (info) *info = current_;
  if (name && nameSize > 0) {
    size_t n = std::min<size_t>(current_.nameLength, nameSize);
    ReadAt(at, name, n);
    // A name that fills the buffer is cut and gets no terminator; the caller needs nameLength + 1
    // bytes for a complete C string.
    if (n < nameSize) name[n] = '\0';
  }
  if (extra && extraSize > 0) {
    size_t n = std::min<size_t>(current_.extraLength, extraSize);
    ReadAt(at + current_.nameLength, extra, n);
  }
  if (comment && commentSize > 0) {
    size_t n = std::min<size_t>(current_.commentLength, commentSize);
    ReadAt(at + current_.nameLength + current_.extraLength, comment, n);
    if (n < commentSize) comment[n] = '\0';
  }
}

ZipEntryInfo ZipArchiveReader::CurrentFileInfo(std::string* name) {
  ZipEntryInfo info;
  GetCurrentFileInfo(&info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (name) {
    // The extra byte makes room for the terminator, which the resize below takes off again. Zero
    // bytes inside the name are kept.
    std::string buffer(info.nameLength + 1, '\0');
    GetCurrentFileInfo(nullptr, buffer.data(), buffer.size(), nullptr, 0, nullptr, 0);
    buffer.resize(info.nameLength);
    *name = std::move(buffer);
  }
  return info;
}

std::string ZipArchiveReader::GlobalComment() {
  std::string out(commentLength_, '\0');
  const uint64_t at = endRecordPosition_ + kEndRecordSize;
  // A comment cut short by the end of the file gives what is there.
  uint64_t available = fileLength_ > at ? fileLength_ - at : 0;
  out.resize(static_cast<size_t>(std::min<uint64_t>(available, commentLength_)));
  if (!out.empty()) ReadAt(at, out.data(), out.size());
  return out;
}

void ZipArchiveReader::OpenCurrentFile() {
  if (!IsOpen() || !currentValid_) Throw(zip_code::kBadParameter);
  // Closing the entry before this one can throw its CRC or size error from here, and then the new
  // entry isn't opened.
  if (open_) CloseCurrentFile();
  const uint64_t local = static_cast<uint64_t>(currentLocalOffset_) + archiveOffset_;
  unsigned char h[kLocalHeaderSize];
  ReadAt(local, h, sizeof h);
  if (Get32(h) != kLocalSignature) Throw(zip_code::kBadArchive);
  const uint32_t method = Get16(h + 8);
  if (method != current_.compressionMethod || (method != 0 && method != Z_DEFLATED)) Throw(zip_code::kBadArchive);
  // Flag bit 3 says that CRC and sizes follow the data, so the local header needn't hold them.
  // Only without it must both headers agree; the central values are used either way.
  if (!(current_.flag & 8)) {
    if (Get32(h + 14) != current_.crc || Get32(h + 18) != current_.compressedSize ||
        Get32(h + 22) != current_.uncompressedSize)
      Throw(zip_code::kBadArchive);
  }
  if (Get16(h + 26) != current_.nameLength) Throw(zip_code::kBadArchive);
  // The local extra field may differ in length from the central one, so the start of the data must
  // be worked out from this header.
  const uint32_t localExtra = Get16(h + 28);
  const uint64_t dataStart = local + kLocalHeaderSize + current_.nameLength + localExtra;
  // The data must lie before the central directory.
  const uint64_t centralStart = static_cast<uint64_t>(centralOffset_) + archiveOffset_;
  if (dataStart + current_.compressedSize > centralStart) Throw(zip_code::kBadArchive);
  if (method == 0 && current_.compressedSize != current_.uncompressedSize) Throw(zip_code::kBadArchive);

  auto state = std::make_unique<ReadState>();
  state->expectedCrc = current_.crc;
  state->method = method;
  state->nextCompressed = dataStart;
  state->compressedLeft = current_.compressedSize;
  state->uncompressedLeft = current_.uncompressedSize;
  if (method == Z_DEFLATED) {
    UseTrackedMemory(state->stream);
    // Negative window bits select raw deflate, since ZIP data has no zlib header or checksum
    // around it.
    int rc = inflateInit2_(&state->stream, -MAX_WBITS, kZlibVersionText, static_cast<int>(sizeof(z_stream)));
    if (rc != Z_OK) Throw(rc);
    state->initialised = true;
  }
  // Set only once everything has succeeded. The stream lives on the heap because zlib's state
  // points back to it; moving the owning pointer leaves its address unchanged.
  open_ = std::move(state);
}

// Fills the buffer as far as the entry allows. Fewer bytes than asked for, or 0, mean the end of
// the entry; sizes and CRC are judged in CloseCurrentFile.
size_t ZipArchiveReader::ReadCurrentFile(void* buffer, size_t size) {
  if (!open_) Throw(zip_code::kBadParameter);
  if (size == 0 || buffer == nullptr) return 0;
  ReadState& s = *open_;
  auto* out = static_cast<unsigned char*>(buffer);
  // Capped by the recorded size, so a stream that would unpack to more can't pass it here, and by
  // what zlib's 32-bit counters can hold.
  const size_t want = static_cast<size_t>(std::min<uint64_t>({size, s.uncompressedLeft, UINT_MAX}));
  size_t produced = 0;
  while (produced < want) {
    // Refills only when zlib has used up its input, since next_in still points into this buffer.
    if (s.stream.avail_in == 0 && s.compressedLeft > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(kBufferSize, s.compressedLeft));
      ReadAt(s.nextCompressed, s.buffer, n);
      s.nextCompressed += n;
      s.compressedLeft -= n;
      s.stream.next_in = s.buffer;
      s.stream.avail_in = static_cast<uInt>(n);
    }
    if (s.method == Z_DEFLATED) {
      s.stream.next_out = out + produced;
      s.stream.avail_out = static_cast<uInt>(want - produced);
      const uLong before = s.stream.total_out;
      int rc = inflate(&s.stream, Z_SYNC_FLUSH);
      const size_t got = static_cast<size_t>(s.stream.total_out - before);
      s.crc = UpdateCrc(s.crc, out + produced, got);
      produced += got;
      s.uncompressedLeft -= got;
      if (rc == Z_STREAM_END) {
        // The stream may end before the recorded size is reached; what was produced is returned,
        // and closing the entry then reports the damage.
        s.streamEnded = true;
        return produced;
      }
      if (rc != Z_OK && rc != Z_NEED_DICT) Throw(rc);
      // All input is used up and nothing came out, so another round could make no progress.
      if (got == 0 && s.stream.avail_in == 0 && s.compressedLeft == 0) Throw(zip_code::kBadArchive);
    } else {
      size_t n = std::min<size_t>(s.stream.avail_in, want - produced);
      if (n == 0) Throw(zip_code::kBadArchive);
      std::memcpy(out + produced, s.stream.next_in, n);
      s.crc = UpdateCrc(s.crc, out + produced, n);
      s.stream.next_in += n;
      s.stream.avail_in -= static_cast<uInt>(n);
      produced += n;
      s.uncompressedLeft -= n;
    }
  }
  return produced;
}

// Ends the entry and gives its verdict. An entry read only in part, with its stream not yet ended,
// closes without error, because its CRC can't be known.
void ZipArchiveReader::CloseCurrentFile() {
  if (!open_) return;
  ReadState& s = *open_;
  int error = 0;
  if (s.uncompressedLeft == 0) {
    // Data that goes on past the size the entry records is damage (or a
    // bomb that understates its size), not something to cut off silently.
    if (s.method == Z_DEFLATED && !s.streamEnded) {
      // The last read can stop exactly at the recorded size before zlib has seen the end mark. One
      // spare byte of output lets it finish: if that byte gets filled, the data is longer than
      // recorded.
      unsigned char probe;
      for (;;) {
        if (s.stream.avail_in == 0 && s.compressedLeft > 0) {
          size_t n = static_cast<size_t>(std::min<uint64_t>(kBufferSize, s.compressedLeft));
          try {
            ReadAt(s.nextCompressed, s.buffer, n);
          } catch (...) {
            // Noted rather than thrown, so that the stream is still released below.
            error = zip_code::kBadArchive;
            break;
          }
          s.nextCompressed += n;
          s.compressedLeft -= n;
          s.stream.next_in = s.buffer;
          s.stream.avail_in = static_cast<uInt>(n);
        }
        s.stream.next_out = &probe;
        s.stream.avail_out = 1;
        int rc = inflate(&s.stream, Z_SYNC_FLUSH);
        if (s.stream.avail_out == 0) {
          error = zip_code::kBadArchive;
          break;
        }
        // Stops at the stream's end, on a zlib error or when the input is used up. Otherwise zlib
        // took input without giving output and gets more.
        if (rc != Z_OK || (s.stream.avail_in == 0 && s.compressedLeft == 0)) break;
      }
    }
    if (!error && s.crc != s.expectedCrc) error = zip_code::kCrcError;
  } else if (s.streamEnded) {
    error = zip_code::kBadArchive;  // the data ended before the size the entry records
  }
  // The state is released before the error is thrown, so the reader can still move on to another
  // entry.
  if (s.initialised) inflateEnd(&s.stream);
  open_.reset();
  if (error) Throw(error);
}

void ZipArchiveReader::Close() {
  if (!IsOpen()) return;
  try {
    CloseCurrentFile();
  } catch (...) {
    // A CRC error in the open entry must not keep the file open, so the descriptor is closed
    // before the error goes on to the caller.
    currentValid_ = false;
    CloseFile();
    throw;
  }
  currentValid_ = false;
  CloseFile();
}

unsigned ZipArchiveReader::ModeFromEntry(const ZipEntryInfo& info) {
  unsigned mode = 0666;
  const unsigned host = info.versionMadeBy >> 8;
  const unsigned unixMode = info.externalAttributes >> 16;
  // Host 3 is Unix, with the mode in the upper 16 bits. The mask drops execute, set-user and file
  // type bits: 0100755 becomes 0644, and with the DOS read-only bit 0444.
  if (host == 3 && unixMode != 0) mode = unixMode & 0666;
  if (info.externalAttributes & 0x01) mode &= ~0222u;  // DOS read-only
  return mode;
}

int64_t ZipArchiveReader::TimeFromEntry(const ZipEntryInfo& info) {
  std::tm t = info.modified;
  // DOS times are local and don't say whether summer time applied, so mktime is left to decide.
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

void ZipArchiveReader::RestoreFileStatus(archive::ConfinedFile& file, const ZipEntryInfo& info) {
  file.SetModificationTime(TimeFromEntry(info));
  file.SetMode(ModeFromEntry(info));
}

// ---------------------------------------------------------------- writer

ZipArchiveWriter::ZipArchiveWriter(const std::string& path) {
  path_ = path;
  // The settings backup holds the settings set: readable by its owner only.
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) ThrowFile(LoadString(str::kZipCantCreate).c_str(), errno);
}

ZipArchiveWriter::~ZipArchiveWriter() {
  // Releases only the compressor. Nothing is finished or written here, so Close must have been
  // called for a readable archive.
  if (streamInitialised_) deflateEnd(&stream_);
}

void ZipArchiveWriter::WriteAll(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    ssize_t n = write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFile(LoadString(str::kZipCantWrite).c_str(), errno);
    }
    p += n;
    size -= static_cast<size_t>(n);
    // Counted per partial write, so position_ matches the bytes really written; the header offsets
    // are taken from it.
    position_ += static_cast<uint64_t>(n);
  }
}

void ZipArchiveWriter::FlushOutput() {
  // avail_out is the unused rest of the buffer: of 100 bytes with 30 free, 70 are written.
  // Afterwards the whole buffer is free again.
  size_t used = output_.size() - stream_.avail_out;
  if (used) WriteAll(output_.data(), used);
  stream_.next_out = output_.data();
  stream_.avail_out = static_cast<uInt>(output_.size());
}

void ZipArchiveWriter::OpenNewFile(const std::string& name, const ZipFileInfo& info, int level,
                                   const std::string& comment, const void* localExtra, size_t localExtraSize,
                                   const void* globalExtra, size_t globalExtraSize, int method) {
  if (!IsOpen()) Throw(zip_code::kBadParameter);
  // Only deflate is written. Level -1 is zlib's default and 1 to 9 are allowed; 0 would mean no
  // compression and is refused.
  if (method != Z_DEFLATED || level == 0 || level < -1 || level > 9) Throw(zip_code::kBadParameter);
  // Entries lie one after another in the file, so the open one is completed before the new offset
  // is taken.
  if (entryOpen_) FinishEntry();
  const std::string entryName = name.empty() ? std::string("-") : name;
  if (entryName.size() > 0xFFFF || comment.size() > 0xFFFF || localExtraSize > 0xFFFF || globalExtraSize > 0xFFFF)
    Throw(zip_code::kBadParameter);
  if ((localExtraSize && !localExtra) || (globalExtraSize && !globalExtra)) Throw(zip_code::kBadParameter);
  // The end record counts entries in 16 bits and headers hold offsets in 32, so the 65536th entry
  // or a start past 4 GiB is refused before anything of it is written.
  if (entries_ >= 0xFFFF || position_ > kMax32) Throw(zip_code::kTooLarge);

  const uint32_t dos = info.dosDate ? info.dosDate : DosDateTimeFromTm(info.modified);
  uint32_t flag = 0;
  // Bits 1 and 2 tell readers how hard the data was compressed: 2 for maximum, 4 for fast, 6 for
  // fastest, 0 for normal. They don't affect unpacking.
  if (level == 8 || level == 9) flag = 2;
  if (level == 2) flag = 4;
  if (level == 1) flag = 6;
  localHeaderOffset_ = position_;

  centralHeader_.clear();
  Put32(centralHeader_, kCentralSignature);
  // Host 0 is DOS, so ModeFromEntry takes only the read-only bit from such an entry.
  Put16(centralHeader_, 0);   // made by
  Put16(centralHeader_, 20);  // version needed
  Put16(centralHeader_, flag);
  Put16(centralHeader_, static_cast<uint32_t>(method));
  Put32(centralHeader_, dos);
  Put32(centralHeader_, 0);  // CRC-32, patched when the entry is finished
  Put32(centralHeader_, 0);
  Put32(centralHeader_, 0);
  Put16(centralHeader_, static_cast<uint32_t>(entryName.size()));
  Put16(centralHeader_, static_cast<uint32_t>(globalExtraSize));
  Put16(centralHeader_, static_cast<uint32_t>(comment.size()));
  Put16(centralHeader_, 0);  // disk number start
  Put16(centralHeader_, info.internalAttributes & 0xFFFF);
  Put32(centralHeader_, info.externalAttributes);
  Put32(centralHeader_, static_cast<uint32_t>(localHeaderOffset_));
  centralHeader_.insert(centralHeader_.end(), entryName.begin(), entryName.end());
  if (globalExtraSize) {
    const auto* g = static_cast<const unsigned char*>(globalExtra);
    centralHeader_.insert(centralHeader_.end(), g, g + globalExtraSize);
  }
  centralHeader_.insert(centralHeader_.end(), comment.begin(), comment.end());

  std::vector<unsigned char> local;
  Put32(local, kLocalSignature);
  Put16(local, 20);
  Put16(local, flag);
  Put16(local, static_cast<uint32_t>(method));
  Put32(local, dos);
  // CRC and both sizes aren't known yet; FinishEntry writes over these 12 bytes at offset 14 of
  // the header.
  Put32(local, 0);
  Put32(local, 0);
  Put32(local, 0);
  Put16(local, static_cast<uint32_t>(entryName.size()));
  Put16(local, static_cast<uint32_t>(localExtraSize));
  local.insert(local.end(), entryName.begin(), entryName.end());
  if (localExtraSize) {
    const auto* l = static_cast<const unsigned char*>(localExtra);
    local.insert(local.end(), l, l + localExtraSize);
  }
  WriteAll(local.data(), local.size());

  stream_ = z_stream{};
  UseTrackedMemory(stream_);
  int rc = deflateInit2_(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, kZlibVersionText,
                         static_cast<int>(sizeof(z_stream)));
  if (rc != Z_OK) Throw(rc);
  streamInitialised_ = true;
  output_.assign(kBufferSize, 0);
  stream_.next_out = output_.data();
  stream_.avail_out = static_cast<uInt>(output_.size());
  crc_ = 0;
  entryOpen_ = true;
}

void ZipArchiveWriter::WriteInFile(const void* data, size_t size) {
  if (!entryOpen_) Throw(zip_code::kBadParameter);
  if (size == 0) return;
  if (!data) Throw(zip_code::kBadParameter);
  crc_ = UpdateCrc(crc_, data, size);
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    // avail_in is a 32-bit counter, so larger data is passed on in pieces of 1 GiB.
    const size_t chunk = std::min<size_t>(size, 1u << 30);
    stream_.next_in = const_cast<unsigned char*>(p);
    stream_.avail_in = static_cast<uInt>(chunk);
    while (stream_.avail_in > 0) {
      // deflate can't go on without room for output and would report Z_BUF_ERROR, which is thrown
      // below, so a full buffer is written out first.
      if (stream_.avail_out == 0) FlushOutput();
      int rc = deflate(&stream_, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_NEED_DICT) Throw(rc);
    }
    p += chunk;
    size -= chunk;
  }
  // No ZIP64: an entry of 4 GiB or more cannot be recorded.
  if (stream_.total_in > kMax32 || stream_.total_out > kMax32) Throw(zip_code::kTooLarge);
}

void ZipArchiveWriter::FinishEntry() {
  for (;;) {
    if (stream_.avail_out == 0) FlushOutput();
    // Z_OK means that more output is waiting than the buffer could take; it is flushed and the
    // call repeated until Z_STREAM_END.
    int rc = deflate(&stream_, Z_FINISH);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_NEED_DICT) Throw(rc);
  }
  FlushOutput();
  // The totals are copied before deflateEnd, and the flags cleared before the size check, so a
  // throw there doesn't leave a stream to be ended twice.
  const uint64_t compressed = stream_.total_out;
  const uint64_t uncompressed = stream_.total_in;
  deflateEnd(&stream_);
  streamInitialised_ = false;
  entryOpen_ = false;
  if (compressed > kMax32 || uncompressed > kMax32) Throw(zip_code::kTooLarge);
  // Offsets 16, 20 and 24 are the CRC, compressed and uncompressed size in the central header,
  // which joins the directory only now that it is complete.
  Set32(centralHeader_.data() + 16, crc_);
  Set32(centralHeader_.data() + 20, static_cast<uint32_t>(compressed));
  Set32(centralHeader_.data() + 24, static_cast<uint32_t>(uncompressed));
  central_.insert(central_.end(), centralHeader_.begin(), centralHeader_.end());
  unsigned char patch[12];
  Set32(patch, crc_);
  Set32(patch + 4, static_cast<uint32_t>(compressed));
  Set32(patch + 8, static_cast<uint32_t>(uncompressed));
  // pwrite doesn't move the file position, so the next header or the directory still goes to the
  // end of the file.
  const off_t at = static_cast<off_t>(localHeaderOffset_ + 14);
  if (pwrite(fd_, patch, sizeof patch, at) != static_cast<ssize_t>(sizeof patch))
    ThrowFile(LoadString(str::kZipCantWrite).c_str(), errno);
  ++entries_;
}

void ZipArchiveWriter::Close(const std::string& archiveComment) {
  if (!IsOpen()) return;
  // Checked before anything changes, so the caller can try again with a shorter comment.
  if (archiveComment.size() > 0xFFFF) Throw(zip_code::kBadParameter);
  if (entryOpen_) FinishEntry();
  // The directory starts where the last entry ended, so this must be taken after FinishEntry and
  // before the directory is written.
  const uint64_t centralOffset = position_;
  if (centralOffset > kMax32 || central_.size() > kMax32) Throw(zip_code::kTooLarge);
  if (!central_.empty()) WriteAll(central_.data(), central_.size());
  std::vector<unsigned char> end;
  Put32(end, kEndSignature);
  Put16(end, 0);
  Put16(end, 0);
  // Written twice, for this disk and in total; the reader refuses an archive where the two differ.
  Put16(end, entries_);
  Put16(end, entries_);
  Put32(end, static_cast<uint32_t>(central_.size()));
  Put32(end, static_cast<uint32_t>(centralOffset));
  Put16(end, static_cast<uint32_t>(archiveComment.size()));
  end.insert(end.end(), archiveComment.begin(), archiveComment.end());
  WriteAll(end.data(), end.size());
  // EINVAL means the target can't be synced at all, such as a pipe, and doesn't count as a failed
  // write.
  const bool synced = fsync(fd_) == 0 || errno == EINVAL;
  const int syncErr = errno;
  const bool closed = close(fd_) == 0;
  const int closeErr = errno;
  // Cleared before either error is thrown, so the destructor doesn't close the descriptor a second
  // time.
  fd_ = -1;
  if (!synced) throw ArchiveFileException(LoadString(str::kZipCantWrite), syncErr, path_);
  if (!closed) throw ArchiveFileException(LoadString(str::kZipCantWrite), closeErr, path_);
}

bool ZipArchiveWriter::ReadFileStatus(ZipFileInfo& info, int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  localtime_r(&st.st_mtime, &info.modified);
  // 0 makes OpenNewFile work out the DOS date from the modified time set above.
  info.dosDate = 0;
  // DOS attribute bits add up: a writable file gives 0x20, a read-only one 0x21 and a writable
  // folder 0x30.
  uint32_t dos = 0x20;  // archive
  if (S_ISDIR(st.st_mode)) dos |= 0x10;
  if (!(st.st_mode & S_IWUSR)) dos |= 0x01;  // read-only
  info.externalAttributes = dos;
  return true;
}

bool ZipArchiveWriter::ReadFileStatus(ZipFileInfo& info, const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO would wait until someone opened it for writing.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool ok = ReadFileStatus(info, fd);
  close(fd);
  return ok;
}

}  // namespace tkr
