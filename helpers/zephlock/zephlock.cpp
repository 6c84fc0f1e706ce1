// Zephlock.so: unpacks 7-Zip archives into a folder (on libarchive).
//
// Entry names are outside input. Each is confined below the output folder
// (no "..", no absolute names, no drive letters; folders entered one at a
// time without following links), links and special entries are refused, no
// execute or set-id bit is given, and the bytes of one archive are capped. A
// file appears under its name only once it is complete; a taken name gets a
// number ("a-1.pdf").
#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rar/confined_output.h"

namespace {

constexpr uint64_t kMaxTotalBytes = 4ull << 30;
constexpr size_t kBlock = 64 * 1024;

std::atomic<int> g_status{0};

struct Reader {
  archive* a = archive_read_new();
  ~Reader() { archive_read_free(a); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int Extract7zip(const char* archivePath, char* folder) {
  using namespace tkr::archive;
  g_status = 0;
  if (!archivePath || !folder || !*archivePath || !*folder) return 0;
  const std::string target(folder);
  Reader r;
  archive_read_support_format_7zip(r.a);
  archive_read_support_filter_all(r.a);
  if (archive_read_open_filename(r.a, archivePath, kBlock) != ARCHIVE_OK) return 0;

  const uint64_t limit = kMaxTotalBytes;
  uint64_t total = 0;
  int files = 0;
  std::unordered_map<std::string, int> lastNumber;
  std::vector<char> buffer(kBlock);
  for (;;) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(r.a, &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return files > 0 ? -files : -1;
    const char* raw = archive_entry_pathname(entry);
    const ConfinedName name = ConfineEntryName(raw ? raw : "");
    if (!name.ok()) return files > 0 ? -files : -1;
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFDIR || name.folder) {
      if (MakeConfinedFolder(target, name) != OutputProblem::kNone) return files > 0 ? -files : -1;
      continue;
    }
    if (type != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry))
      return files > 0 ? -files : -1;
    if (archive_entry_size_is_set(entry)) {
      auto claimed = static_cast<uint64_t>(archive_entry_size(entry));
      if (claimed > limit - total) return files > 0 ? -files : -1;
    }
    ConfinedFile out;
    if (out.Open(target, name, ExistingFile::kUnique) != OutputProblem::kNone) return files > 0 ? -files : -1;
    for (;;) {
      la_ssize_t n = archive_read_data(r.a, buffer.data(), buffer.size());
      if (n < 0) return files > 0 ? -files : -1;
      if (n == 0) break;
      total += static_cast<uint64_t>(n);
      if (total > limit || !out.Write(buffer.data(), static_cast<size_t>(n))) return files > 0 ? -files : -1;
    }
    out.SetMode(archive_entry_perm(entry));
    if (archive_entry_mtime_is_set(entry)) out.SetModificationTime(archive_entry_mtime(entry));
    if (out.Commit(&lastNumber[name.Relative()]) != OutputProblem::kNone) return files > 0 ? -files : -1;
    g_status = ++files;
  }
  return files;
}

extern "C" __attribute__((visibility("default"))) int GetProcessingStatus() { return g_status; }
