#pragma once
// Unpacking a whole zip archive into a folder, safely: entry names are
// confined below the folder, links and special entries are refused, nothing is
// written through a link, no execute or set-id bit is given, and the total
// unpacked size is capped. A file appears under its final name only once its
// data and CRC-32 checked out.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rar/confined_output.h"

namespace tkr {

inline constexpr uint64_t kDefaultUnpackLimit = 4ull << 30;  // 4 GiB

struct ZipUnpackOptions {
  uint64_t maxTotalBytes = kDefaultUnpackLimit;
  // Lists unpack into a fresh folder and keep every entry (unique names); the
  // settings restore replaces the files it restores.
  archive::ExistingFile existing = archive::ExistingFile::kUnique;
};

struct ZipUnpackResult {
  bool ok = false;
  std::string error;               // in the program's words, when !ok
  std::vector<std::string> files;  // the unpacked files, in archive order
};

// Unpacks every entry of `archivePath` below `targetFolder` (which must
// exist), in central directory order. `onFile` is called with each file's path
// as soon as it is in place. Stops at the first entry that fails; the files
// unpacked before it stay.
ZipUnpackResult UnpackZipArchive(const std::string& archivePath, const std::string& targetFolder,
                                 const ZipUnpackOptions& options = {},
                                 const std::function<void(const std::string&)>& onFile = {});

}  // namespace tkr
