#pragma once
// A walk over the block headers of a RAR 4 or RAR 5 archive (the published
// formats), for what libarchive does not report: the archive flags, the
// archive comment, and each file's recorded CRC-32 and raw header fields.
// Every header's CRC is checked; every size is checked in 64 bits against the
// file's length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tkr::rar {

struct FileMeta {
  std::string rawName;
  uint64_t packSize = 0;
  uint64_t unpSize = 0;
  uint32_t crc = 0;
  bool hasCrc = false;
  uint32_t hostOs = 0;      // UnRAR's numbering: 0 MS-DOS, 2 Windows, 3 Unix
  uint32_t dosTime = 0;     // DOS date and time, local
  int64_t mtime = 0;        // seconds since 1970
  uint32_t unpVer = 0;
  uint32_t method = 0;      // 0x30 store ... 0x35 best
  uint32_t attributes = 0;
  uint32_t dictSize = 0;    // KiB
  uint32_t headerFlags = 0; // RHDF_* bits
  bool folder = false;
  bool link = false;        // a symbolic link, hard link or other redirection
  bool encrypted = false;
  uint32_t redirType = 0;
};

struct Index {
  int format = 0;             // 4 or 5; 0 when the file is not a RAR archive
  unsigned archiveFlags = 0;  // ROADF_* bits
  bool hasComment = false;
  bool commentReadable = false;
  std::string comment;
  std::vector<FileMeta> files;
  bool broken = false;        // a header after files[files.size()-1] is damaged
  bool mainBroken = false;    // the main archive header itself is damaged or missing
};

// Walks the archive; false when the file cannot be read at all (errno set).
bool ReadIndex(const std::string& path, Index& index);

}  // namespace tkr::rar
