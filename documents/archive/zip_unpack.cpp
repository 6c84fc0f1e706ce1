/*
 * Unpacks an archive in one pass over its central directory, taking each entry from name check to
 * finished file before the next is looked at. An entry has its name confined, its kind judged and
 * its claimed size compared with what is left of the limit, and only then is a file opened and
 * filled. The first refusal returns with an error text, and exceptions of the reader end in the
 * same result, so ok turns true only after the reader has closed.
 */
#include "documents/archive/zip_unpack.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <unordered_map>

#include "core/string_table.h"
#include "documents/archive/zip_archive.h"

namespace tkr {

namespace {

enum class EntryKind { kFile, kFolder, kOther };

// The high byte of versionMadeBy is the host system, 3 for Unix, where the upper 16 bits of the
// external attributes hold the file mode. Attributes 0xA1ED0000 give type 0xA000, a symbolic link,
// so kOther. A type of 0 says nothing and falls through to the name.
EntryKind KindOf(const ZipEntryInfo& info, const std::string& name) {
  const unsigned host = info.versionMadeBy >> 8;
  const unsigned type = (info.externalAttributes >> 16) & S_IFMT;
  if (host == 3 && type != 0 && type != S_IFREG && type != S_IFDIR) return EntryKind::kOther;
  // Tested after the special types, so a link whose name ends in a slash is still refused.
  if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return EntryKind::kFolder;
  if (host == 3 && type == S_IFDIR) return EntryKind::kFolder;
  return EntryKind::kFile;
}

std::string OutputError(archive::OutputProblem problem, const std::string& what) {
  switch (problem) {
    case archive::OutputProblem::kBadName: return LoadString(str::kUnpackBadName) + what;
    case archive::OutputProblem::kTargetMissing: return LoadString(str::kUnpackNoFolder) + what;
    case archive::OutputProblem::kLinkInTheWay: return LoadString(str::kUnpackLinkInTheWay) + what;
    case archive::OutputProblem::kWriteFailed: return LoadString(str::kUnpackCantWrite) + what;
    default: return LoadString(str::kUnpackCantCreate) + what;
  }
}

}  // namespace

ZipUnpackResult UnpackZipArchive(const std::string& archivePath, const std::string& targetFolder,
                                 const ZipUnpackOptions& options,
                                 const std::function<void(const std::string&)>& onFile) {
  ZipUnpackResult result;
  try {
    ZipArchiveReader reader(archivePath);
    uint64_t total = 0;
    std::unordered_map<std::string, int> lastNumber;  // numbered names taken so far, by entry name
    std::vector<unsigned char> buffer(ZipArchiveReader::kBufferSize);
    do {
      std::string name;
      const ZipEntryInfo info = reader.CurrentFileInfo(&name);
      const std::string shown = archive::PrintableName(name);
      const archive::ConfinedName confined = archive::ConfineEntryName(name);
      if (!confined.ok()) {
        result.error = LoadString(str::kUnpackBadName) + shown;
        return result;
      }
      const EntryKind kind = KindOf(info, name);
      if (kind == EntryKind::kOther) {
        result.error = LoadString(str::kUnpackNotAFile) + shown;
        return result;
      }
      if (kind == EntryKind::kFolder) {
        auto problem = archive::MakeConfinedFolder(targetFolder, confined);
        if (problem != archive::OutputProblem::kNone) {
          result.error = OutputError(problem, problem == archive::OutputProblem::kTargetMissing ? targetFolder : shown);
          return result;
        }
        // In a do-while loop this jumps to the condition, so the reader still moves to the next
        // entry.
        continue;
      }
      // What an entry claims is checked before a byte of it is written.
      if (info.uncompressedSize > options.maxTotalBytes - std::min(total, options.maxTotalBytes)) {
        // The min keeps the unsigned subtraction from wrapping. With a limit of 100 and 90 already
        // written, an entry claiming 10 passes and one claiming 11 stops here.
        result.error = LoadString(str::kUnpackTooLarge) + archivePath;
        return result;
      }
      archive::ConfinedFile file;
      auto problem = file.Open(targetFolder, confined, options.existing);
      if (problem != archive::OutputProblem::kNone) {
        result.error = OutputError(problem, problem == archive::OutputProblem::kTargetMissing ? targetFolder : shown);
        return result;
      }
      reader.OpenCurrentFile();
      for (;;) {
        size_t n = reader.ReadCurrentFile(buffer.data(), buffer.size());
        // Counts the bytes really delivered, whatever the header claimed, and before they are
        // written, so the block that crosses the limit never reaches the file.
        total += n;
        if (total > options.maxTotalBytes) {
          result.error = LoadString(str::kUnpackTooLarge) + archivePath;
          return result;
        }
        if (n > 0 && !file.Write(buffer.data(), n)) {
          result.error = LoadString(str::kUnpackCantWrite) + shown;
          return result;
        }
        // A short block marks the end. Data of exactly 16384 bytes takes a second read that
        // returns 0.
        if (n < buffer.size()) break;
      }
      // Must come before Commit: a CRC mismatch throws here, and the file never gets its final
      // name.
      reader.CloseCurrentFile();
      ZipArchiveReader::RestoreFileStatus(file, info);
      // The map creates a zero counter for a new name and hands the same counter back when the
      // name comes again.
      problem = file.Commit(&lastNumber[confined.Relative()]);
      if (problem != archive::OutputProblem::kNone) {
        result.error = OutputError(problem, shown);
        return result;
      }
      result.files.push_back(file.FinalPath());
      if (onFile) onFile(file.FinalPath());
    } while (reader.GoToNextFile());
    reader.Close();
    result.ok = true;
  } catch (const CZipException& e) {
    result.error = e.what();
  } catch (const ArchiveFileException& e) {
    result.error = e.what();
  } catch (const std::bad_alloc&) {
    result.error = LoadString(str::kZipDataError) + archivePath;
  }
  return result;
}

}  // namespace tkr
