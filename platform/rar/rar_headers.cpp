/*
 * Builds an Index of a RAR archive from its block headers alone, without unpacking. ReadIndex
 * matches the signature and hands the open file to one of two walkers, which check a header's CRC
 * before using its fields and then step over the data behind it. A damaged header ends the walk
 * but keeps the entries gathered so far. Both walkers fill the same FileMeta and flag bits, with
 * RAR 5 values translated to the RAR 4 numbering, so a caller need not care which format it was.
 */
#include "platform/rar/rar_headers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/core/regular_file.h"
#include "platform/rar/dos_time.h"

namespace tkr::rar {

namespace {

constexpr unsigned char kRar4Mark[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr unsigned char kRar5Mark[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
constexpr uint64_t kMaxRar5Header = 2 * 1024 * 1024;  // the format's own limit
// Longer comments are cut to this size, which also bounds the memory that a claimed size can
// request.
constexpr size_t kMaxComment = 256 * 1024;

// Owns the descriptor and reads by offset, so the walkers keep their own position. The length is
// taken once at opening and bounds each later read.
class File {
 public:
  explicit File(const std::string& path) {
    struct stat st {};
    fd_ = OpenRegularFile(path, &st);
    if (fd_ >= 0) length_ = static_cast<uint64_t>(st.st_size);
  }
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  uint64_t length() const { return length_; }
  // Reads exactly `size` bytes at `at`; false past the end or on an error.
  bool Read(uint64_t at, void* out, size_t size) const {
    // Written as a subtraction because at + size could wrap around. With a length of 100 and at =
    // 90, a size of 20 is refused since only 10 bytes remain.
    if (at > length_ || size > length_ - at) return false;
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
      ssize_t n = pread(fd_, p, size, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes here means the file became shorter after it was opened; without this exit the
      // loop would never end.
      if (n <= 0) return false;
      p += n;
      at += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_ = -1;
  uint64_t length_ = 0;
};

uint32_t Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Continues from 0, the start value of zlib's CRC-32. RAR 4 headers compare only its low 16 bits,
// RAR 5 headers all 32.
uint32_t Crc(const unsigned char* p, size_t n) { return static_cast<uint32_t>(crc32_z(0, p, n)); }

// Reads a RAR 5 variable-length integer from [p, end); false when cut short.
bool Vint(const unsigned char*& p, const unsigned char* end, uint64_t& out) {
  out = 0;
  // Each byte gives seven bits, lowest group first, and its top bit says that another follows:
  // 0x85 0x01 is 5 + (1 << 7) = 133. At most ten bytes are taken, and p is left behind the last
  // one read.
  for (int shift = 0; shift < 64 && p < end; shift += 7) {
    unsigned char b = *p++;
    out |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

int64_t UnixFromDosTime(uint32_t dos) {
  std::tm t = TmFromDosDateTime(dos);
  return static_cast<int64_t>(mktime(&t));
}

uint32_t DosTimeFromUnix(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm local{};
  // A cleared tm has year 0, meaning 1900, which DosDateTimeFromTm turns into 1980-01-01.
  if (!localtime_r(&t, &local)) local = std::tm{};  // counts as before 1980
  return DosDateTimeFromTm(local);
}

// Cuts the size before allocating, so an overlong comment is still a success with its first 256
// KiB. A read past the end of the file returns false.
bool ReadStoredData(const File& f, uint64_t at, uint64_t size, std::string& out) {
  if (size > kMaxComment) size = kMaxComment;
  out.assign(static_cast<size_t>(size), '\0');
  return f.Read(at, out.data(), out.size());
}

// A RAR 4 header starts with seven fixed bytes: a 16-bit checksum, the type, the flags and the
// size of the whole header. These are read first to learn the size, then the header is read again
// in full.
void WalkRar4(const File& f, Index& index) {
  uint64_t pos = sizeof kRar4Mark;
  bool sawMain = false;
  for (;;) {
    unsigned char base[7];
    if (pos == f.length()) break;  // no end block: the archive simply ends
    if (!f.Read(pos, base, sizeof base)) {
      index.broken = true;
      break;
    }
    const uint32_t type = base[2];
    const uint32_t flags = Get16(base + 3);
    const uint32_t size = Get16(base + 5);
    // A smaller size could not even cover the fixed bytes. Size 0 would also make size - 2 wrap
    // below and leave pos where it is.
    if (size < 7) {
      index.broken = true;
      break;
    }
    std::string h(size, '\0');
    auto* hp = reinterpret_cast<unsigned char*>(h.data());
    // The checksum starts at byte 2 because the first two bytes hold the checksum itself.
    if (!f.Read(pos, hp, size) || (Crc(hp + 2, size - 2) & 0xFFFF) != Get16(hp)) {
      index.broken = true;
      break;
    }
    uint64_t addSize = 0;
    // Blocks with this flag are followed by data whose length is at offset 7. For file and service
    // blocks the value is replaced below by the full 64-bit packed size.
    if ((flags & 0x8000) && size >= 11) addSize = Get32(hp + 7);
    if (type == 0x73) {
      sawMain = true;
      index.archiveFlags = flags & 0x1FF;
      if (flags & 0x0002) index.hasComment = true;  // comment kept with the main header (RAR 2)
      // sawMain is already set, so the index counts as intact but has no files.
      if (flags & 0x0080) break;  // the headers after this one are encrypted
    } else if (type == 0x74 || type == 0x7A) {
      if (size < 32) {
        index.broken = true;
        break;
      }
      FileMeta m;
      m.packSize = Get32(hp + 7);
      m.unpSize = Get32(hp + 11);
      m.hostOs = hp[15];
      m.crc = Get32(hp + 16);
      m.hasCrc = true;
      m.dosTime = Get32(hp + 20);
      m.mtime = UnixFromDosTime(m.dosTime);
      m.unpVer = hp[24];
      m.method = hp[25];
      const uint32_t nameSize = Get16(hp + 26);
      m.attributes = Get32(hp + 28);
      size_t nameAt = 32;
      // Large entries carry the upper halves of both sizes at offsets 32 and 36, which moves the
      // name to 40. An upper half of 1 with a lower half of 0 means 4 GiB.
      if (flags & 0x0100) {
        if (size < 40) {
          index.broken = true;
          break;
        }
        m.packSize |= static_cast<uint64_t>(Get32(hp + 32)) << 32;
        m.unpSize |= static_cast<uint64_t>(Get32(hp + 36)) << 32;
        nameAt = 40;
      }
      // Must come before the name is copied, since the length field is independent of the header's
      // size.
      if (nameAt + nameSize > size) {
        index.broken = true;
        break;
      }
      m.rawName.assign(h.data() + nameAt, nameSize);
      // Only the part before the first zero byte is the plain name; what may follow it is not used
      // here.
      if (size_t zero = m.rawName.find('\0'); zero != std::string::npos) m.rawName.resize(zero);
      addSize = m.packSize;
      if (type == 0x7A) {
        if (m.rawName == "CMT") {
          index.hasComment = true;
          index.comment.clear();
          // Nothing here unpacks, so only a stored comment (method 0x30) can be read; for others
          // hasComment is set while commentReadable stays false.
          index.commentReadable = m.method == 0x30 && ReadStoredData(f, pos + size, m.packSize, index.comment);
        }
      } else {
        // Bits 5 to 7 serve two purposes: all three set mark a folder, other values give the
        // dictionary as 64 KiB shifted left, so 6 means 4096 KiB.
        m.folder = (flags & 0x00E0) == 0x00E0;
        m.encrypted = flags & 0x0004;
        m.headerFlags = (flags & 0x07) | (flags & 0x10) | (m.folder ? 0x20 : 0);
        m.dictSize = m.folder ? 0 : (64u << ((flags >> 5) & 7));
        if (m.hostOs == 3) {
          const uint32_t type = m.attributes & 0170000;
          // For Unix hosts the attributes are a file mode. A type that is neither absent, a
          // regular file nor a folder counts as a link, so devices and pipes are covered too:
          // 0120777 has type 0120000, a symbolic link.
          m.link = type != 0 && type != 0100000 && type != 0040000;
          if (type == 0040000) m.folder = true;
        }
        index.files.push_back(std::move(m));
      }
    } else if (type == 0x7B) {
      break;
    }
    // Data cut short: the entry's own read reports it. (Sizes of up to 64
    // bits are compared by subtraction so that they cannot wrap around.)
    if (size > f.length() - pos || addSize > f.length() - pos - size) break;
    pos += size + addSize;
  }
  // Kept apart from broken: damage after a good main header leaves this false, and the files found
  // before it stay usable.
  if (!sawMain) index.mainBroken = true;
}

void WalkRar5(const File& f, Index& index) {
  uint64_t pos = sizeof kRar5Mark;
  bool sawMain = false;
  for (;;) {
    if (pos == f.length()) break;
    unsigned char start[14];
    // Fourteen bytes are the CRC's four plus the longest size field of ten. Near the end of the
    // file fewer may exist, but a header needs at least five.
    size_t got = static_cast<size_t>(std::min<uint64_t>(sizeof start, f.length() - pos));
    if (got < 5 || !f.Read(pos, start, got)) {
      index.broken = true;
      break;
    }
    const unsigned char* p = start + 4;
    uint64_t headerSize = 0;
    if (!Vint(p, start + got, headerSize) || headerSize == 0 || headerSize > kMaxRar5Header) {
      index.broken = true;
      break;
    }
    const size_t sizeLen = static_cast<size_t>(p - (start + 4));
    // The size field counts neither the CRC nor itself: a one-byte field holding 20 gives 4 + 1 +
    // 20 = 25 bytes.
    const uint64_t total = 4 + sizeLen + headerSize;
    if (total > f.length() - pos) {
      index.broken = true;
      break;
    }
    std::string h(static_cast<size_t>(total), '\0');
    auto* hp = reinterpret_cast<unsigned char*>(h.data());
    // The CRC covers the size field as well, hence the start at byte 4.
    if (!f.Read(pos, hp, h.size()) || Crc(hp + 4, h.size() - 4) != Get32(hp)) {
      index.broken = true;
      break;
    }
    const unsigned char* q = hp + 4 + sizeLen;
    const unsigned char* end = hp + h.size();
    uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
    bool ok = Vint(q, end, type) && Vint(q, end, flags);
    if (ok && (flags & 0x0001)) ok = Vint(q, end, extraSize);
    if (ok && (flags & 0x0002)) ok = Vint(q, end, dataSize);
    // The extra area fills the tail of the header. Its size is checked first so that the pointer
    // taken from the end cannot land before q.
    if (!ok || extraSize > static_cast<uint64_t>(end - q)) {
      index.broken = true;
      break;
    }
    const unsigned char* extra = end - extraSize;
    if (type == 1) {
      sawMain = true;
      uint64_t archiveFlags = 0, volume = 0;
      // Fields are read only up to extra, so a damaged field cannot run on into the extra records.
      if (!Vint(q, extra, archiveFlags)) {
        index.broken = true;
        break;
      }
      const bool hasVolumeNumber = archiveFlags & 0x0002;
      if (hasVolumeNumber) Vint(q, extra, volume);
      // Rewrites the flags as RAR 4 bits. A solid first volume without a volume number has 0x0005
      // and becomes 0x0001 | 0x0010 | 0x0008 | 0x0100 = 0x0119.
      unsigned r = 0;
      if (archiveFlags & 0x0001) r |= 0x0001 | 0x0010;  // volume; RAR 5 volumes always use new naming
      if (archiveFlags & 0x0004) r |= 0x0008;           // solid
      if (archiveFlags & 0x0008) r |= 0x0040;           // recovery record
      if (archiveFlags & 0x0010) r |= 0x0004;           // locked
      if ((archiveFlags & 0x0001) && (!hasVolumeNumber || volume == 0)) r |= 0x0100;
      index.archiveFlags = r;
    } else if (type == 4) {
      index.archiveFlags |= 0x0080;  // encrypted headers: nothing further is readable
      break;
    } else if (type == 2 || type == 3) {
      FileMeta m;
      uint64_t fileFlags = 0, unpSize = 0, attributes = 0, compression = 0, host = 0, nameLen = 0;
      ok = Vint(q, extra, fileFlags) && Vint(q, extra, unpSize) && Vint(q, extra, attributes);
      // The time and the CRC are present only when their flags are set, so they must be consumed
      // in this order for the following fields to line up.
      if (ok && (fileFlags & 0x0002)) {
        ok = extra - q >= 4;
        if (ok) m.mtime = Get32(q), q += 4;
      }
      if (ok && (fileFlags & 0x0004)) {
        ok = extra - q >= 4;
        if (ok) m.crc = Get32(q), m.hasCrc = true, q += 4;
      }
      ok = ok && Vint(q, extra, compression) && Vint(q, extra, host) && Vint(q, extra, nameLen) &&
           nameLen <= static_cast<uint64_t>(extra - q);
      if (!ok) {
        index.broken = true;
        break;
      }
      m.rawName.assign(reinterpret_cast<const char*>(q), static_cast<size_t>(nameLen));
      m.packSize = dataSize;
      m.unpSize = unpSize;
      m.attributes = static_cast<uint32_t>(attributes);
      // RAR 5 numbers Windows 0 and Unix 1; these become 2 and 3, which the mode checks here and
      // in the callers rely on.
      m.hostOs = host == 0 ? 2 : 3;
      m.unpVer = 50;
      // Bits 7 to 9 hold the method, so 3 becomes 0x33. Bits 10 to 13 hold the dictionary as a
      // shift of 128 KiB, so 5 becomes 4096 KiB.
      m.method = 0x30 + static_cast<uint32_t>((compression >> 7) & 7);
      m.dictSize = 128u << ((compression >> 10) & 15);
      m.folder = fileFlags & 0x0001;
      m.dosTime = DosTimeFromUnix(m.mtime);
      // Extra records: 1 encryption, 5 file system redirection (links).
      const unsigned char* x = extra;
      while (x < end) {
        uint64_t recSize = 0, recType = 0;
        const unsigned char* recStart = x;
        // A malformed record ends only this scan; the entry is kept with what was learned from the
        // records before it.
        if (!Vint(x, end, recSize) || recSize > static_cast<uint64_t>(end - x)) break;
        const unsigned char* recEnd = x + recSize;
        if (!Vint(x, recEnd, recType)) break;
        if (recType == 1) m.encrypted = true;
        if (recType == 5) {
          uint64_t redir = 0;
          Vint(x, recEnd, redir);
          m.redirType = static_cast<uint32_t>(redir);
          m.link = true;
        }
        // Goes to the record's stated end whatever was parsed, so unknown types and unread fields
        // are passed over.
        x = recEnd;
        if (x <= recStart) break;
      }
      if (type == 3) {
        if (m.rawName == "CMT") {
          index.hasComment = true;
          // The comment bit is set here because it is not among the flags translated from the RAR
          // 5 main header.
          index.archiveFlags |= 0x0002;
          index.comment.clear();
          index.commentReadable =
              m.method == 0x30 && !m.encrypted && ReadStoredData(f, pos + total, dataSize, index.comment);
        }
      } else {
        if (flags & 0x0008) m.headerFlags |= 0x01;  // continues from the previous volume
        if (flags & 0x0010) m.headerFlags |= 0x02;  // continues in the next volume
        if (m.encrypted) m.headerFlags |= 0x04;
        if (compression & 0x0040) m.headerFlags |= 0x10;
        if (m.folder) m.headerFlags |= 0x20;
        if (m.hostOs == 3) {
          const uint32_t t = m.attributes & 0170000;
          if (t != 0 && t != 0100000 && t != 0040000) m.link = true;
        }
        index.files.push_back(std::move(m));
      }
    } else if (type == 5) {
      break;
    }
    if (dataSize > f.length() - pos - total) break;  // data cut short: the entry's own read reports it
    pos += total + dataSize;
  }
  if (!sawMain) index.mainBroken = true;
}

}  // namespace

bool ReadIndex(const std::string& path, Index& index) {
  index = Index{};
  File f(path);
  if (!f.ok()) return false;
  unsigned char mark[8] = {};
  size_t got = static_cast<size_t>(std::min<uint64_t>(sizeof mark, f.length()));
  if (!f.Read(0, mark, got)) return false;
  // The two signatures differ in their seventh byte, so at most one can match. The length tests
  // keep a short file from matching on the zero bytes of mark.
  if (got >= sizeof kRar5Mark && std::memcmp(mark, kRar5Mark, sizeof kRar5Mark) == 0) {
    index.format = 5;
    WalkRar5(f, index);
  } else if (got >= sizeof kRar4Mark && std::memcmp(mark, kRar4Mark, sizeof kRar4Mark) == 0) {
    index.format = 4;
    WalkRar4(f, index);
  }
  // A file with neither signature also returns true, with format still 0, which lets the caller
  // tell "not a RAR archive" from "cannot be read".
  return true;
}

}  // namespace tkr::rar
