#pragma once
// Where a remote file lands in the target folder. Remote names are outside
// input: only a path below the target is ever built from them ("..",
// absolute paths, "\" and control characters cannot climb out), and the file
// is written under a "."-prefixed temporary name that becomes its own name
// only when the whole file has arrived.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rar/confined_output.h"

namespace tkr::monitor {

// The path below the target for a remote path: with keepStructure the whole
// remote path from the server's root, else its last component. Refused names
// give a ConfinedName whose ok() is false.
archive::ConfinedName LocalNameFor(const std::string& remotePath, bool keepStructure);

// target + "/" + the confined name (for logs and status texts).
std::string LocalPathFor(const std::string& target, const archive::ConfinedName& name);

// Why a confined write failed, in the program's words.
std::string OutputProblemText(archive::OutputProblem problem, const std::string& target);

// The most bytes one download may bring in (a remote file, a web document, a
// whole mail): a transfer that goes on past it, endless or hostile, is ended
// and fails. The general setting MAXDOWNLOADMB changes it for the process.
constexpr uint64_t kDefaultDownloadLimitMb = 1024;
void SetDownloadLimitMb(long long megabytes);  // 0 or less: the default
uint64_t DownloadLimitBytes();
// "larger than the download limit of N MB (MAXDOWNLOADMB)": why such a
// download failed.
std::string DownloadTooLargeText();

// A download into the target: `fetch` is given a sink for the bytes and
// returns "" on success or the reason it failed. On success the file is
// put in place (an existing file of that name replaced, or a unique name
// taken with uniqueNames) and its path returned in finalPath; on failure
// nothing is left behind. A download that grows past DownloadLimitBytes is
// ended and fails with DownloadTooLargeText.
std::string DownloadInto(const std::string& target, const archive::ConfinedName& name, bool uniqueNames,
                         const std::function<std::string(const std::function<bool(const char*, size_t)>& sink)>& fetch,
                         std::string& finalPath);

}  // namespace tkr::monitor
