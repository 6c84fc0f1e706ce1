/*
 * Turns remote paths into names below a target folder and writes downloads there under a size
 * limit shared by the whole process. A caller first gets a ConfinedName from LocalNameFor and
 * passes it to DownloadInto even when it was refused, because DownloadInto checks it again and
 * returns the reason as text. DownloadInto opens the output, lets the caller's fetch push bytes
 * through a counting sink, and commits only when no step failed. An empty string means success
 * throughout.
 */
#include "monitor/remote/local_names.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace tkr::monitor {

archive::ConfinedName LocalNameFor(const std::string& remotePath, bool keepStructure) {
  if (keepStructure) {
    // The whole remote path, from the server's root, below the target.
    std::string relative = remotePath;
    while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
    // Only leading slashes are stripped, so "//pub/in/a.txt" arrives here as "pub/in/a.txt"; every
    // other check on the path is left to ConfineEntryName.
    return archive::ConfineEntryName(relative);
  }
  // Only the last component, with "\" counting as a separator too; a name
  // that ends in a separator names nothing.
  auto cut = remotePath.find_last_of("/\\");
  // "in\2024/a.pdf" gives "a.pdf", while "pub/" gives an empty name, which is refused below.
  std::string last = cut == std::string::npos ? remotePath : remotePath.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") {
    archive::ConfinedName refused;
    refused.problem = last == ".." ? archive::NameProblem::kParentReference : archive::NameProblem::kEmpty;
    return refused;
  }
  return archive::ConfineEntryName(last);
}

std::string LocalPathFor(const std::string& target, const archive::ConfinedName& name) {
  std::string base = target;
  if (!base.empty() && base.back() != '/') base += '/';
  return base + name.Relative();
}

std::string OutputProblemText(archive::OutputProblem problem, const std::string& target) {
  switch (problem) {
    case archive::OutputProblem::kNone: return {};
    case archive::OutputProblem::kBadName: return "the remote name is not a safe local name";
    case archive::OutputProblem::kTargetMissing: return "the target folder " + target + " cannot be opened";
    case archive::OutputProblem::kLinkInTheWay: return "a link or file stands where a folder is needed";
    case archive::OutputProblem::kCannotCreateFolder: return "a folder cannot be created in " + target;
    case archive::OutputProblem::kCannotCreateFile: return "the file cannot be created in " + target;
    case archive::OutputProblem::kWriteFailed: return "the file cannot be written in " + target;
    case archive::OutputProblem::kCannotPutInPlace: return "the finished file cannot be put in place in " + target;
  }
  return "the file cannot be written";
}

namespace {
// Atomic because the limit can be set on one thread while a download thread reads it. The start
// value is 1024 MB, or 1073741824 bytes.
std::atomic<uint64_t> g_downloadLimit{kDefaultDownloadLimitMb * 1024 * 1024};
}  // namespace

void SetDownloadLimitMb(long long megabytes) {
  // Beyond what 64 bits of bytes hold, the limit is simply the largest.
  constexpr long long kLargest = static_cast<long long>(UINT64_MAX / (1024 * 1024));
  // Clamping before the multiplication keeps it from wrapping: the largest value is 17592186044415
  // MB, which still fits in 64 bits as bytes.
  uint64_t mb = megabytes <= 0 ? kDefaultDownloadLimitMb : static_cast<uint64_t>(std::min(megabytes, kLargest));
  g_downloadLimit = mb * 1024 * 1024;
}

uint64_t DownloadLimitBytes() { return g_downloadLimit.load(); }

std::string DownloadTooLargeText() {
  return "larger than the download limit of " + std::to_string(DownloadLimitBytes() / (1024 * 1024)) +
         " MB (MAXDOWNLOADMB)";
}

std::string DownloadInto(const std::string& target, const archive::ConfinedName& name, bool uniqueNames,
                         const std::function<std::string(const std::function<bool(const char*, size_t)>& sink)>& fetch,
                         std::string& finalPath) {
  finalPath.clear();
  if (!name.ok()) return OutputProblemText(archive::OutputProblem::kBadName, target);
  archive::ConfinedFile file;
  archive::OutputProblem opened =
      file.Open(target, name, uniqueNames ? archive::ExistingFile::kUnique : archive::ExistingFile::kReplace);
  if (opened != archive::OutputProblem::kNone) return OutputProblemText(opened, target);
  bool writeFailed = false;
  bool tooLarge = false;
  // Read once, so a change of the setting does not alter the limit this transfer is counted
  // against.
  const uint64_t limit = DownloadLimitBytes();
  uint64_t written = 0;
  std::string error = fetch([&](const char* data, size_t size) {
    written += size;
    // Counted before the write, so the block that crosses the limit is never written; a file of
    // exactly the limit still passes.
    if (written > limit) {
      tooLarge = true;
      return false;
    }
    if (!file.Write(data, size)) {
      writeFailed = true;
      return false;
    }
    return true;
  });
  // The sink's own flags come before the fetch's error, since a fetch stopped by the sink may
  // report only a general failure, or none.
  if (tooLarge) return DownloadTooLargeText();
  if (writeFailed) return OutputProblemText(archive::OutputProblem::kWriteFailed, target);
  if (!error.empty()) return error;  // the file is discarded with `file`
  // The mode is set before the commit, so the file already has it when it appears under its final
  // name.
  file.SetMode(0644);
  archive::OutputProblem committed = file.Commit();
  if (committed != archive::OutputProblem::kNone) return OutputProblemText(committed, target);
  finalPath = file.FinalPath();
  return {};
}

}  // namespace tkr::monitor
