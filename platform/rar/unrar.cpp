/*
 * Provides UnRAR-style calls on top of libarchive. Two views of the archive run side by side: the
 * Index made by our own header walk, and libarchive's reader, which delivers the data; they are
 * paired purely by position, one index entry for each header. A caller opens the archive, then
 * alternates RARReadHeaderEx and RARProcessFile until an end or error code, and closes it.
 * Unpacked bytes pass through the limit check, the callback and a ConfinedFile, which gets its
 * final name only after the CRC matched.
 */
#include "platform/rar/unrar.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/rar/confined_output.h"
#include "platform/rar/rar_headers.h"

namespace tkr {

// State behind one handle. next must advance with each header taken from reader, or entries would
// get another file's CRC and sizes. unpacked adds up over all entries processed through the
// handle, so limit bounds the whole archive and not a single file.
struct RarArchive {
  std::string path;
  unsigned mode = RAR_OM_LIST;
  rar::Index index;
  struct archive* reader = nullptr;
  size_t next = 0;           // the file header libarchive gives next
  size_t current = 0;
  bool headerRead = false;   // a header was read and its data not yet passed
  bool regularFile = true;   // libarchive's own view of the current entry
  std::string entryName;
  archive::ConfinedName confined;
  UNRARCALLBACK callback = nullptr;
  intptr_t userData = 0;
  uint64_t limit = 4ull << 30;
  uint64_t unpacked = 0;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(64 * 1024);
};

namespace {

// Cuts the text if needed and always ends it with a zero byte; size must be at least 1, since size
// - 1 would wrap.
void CopyText(char* out, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// libarchive's failure, in UnRAR's codes.
int MapError(struct archive* a) {
  const int err = archive_errno(a);
  const char* text = archive_error_string(a);
  const std::string what = text ? text : "";
  if (err == ENOMEM) return ERAR_NO_MEMORY;
  // The first letter is left out so that both "Encrypted" and "encryption" match. The text is
  // looked at before EIO, as it says more than the number.
  if (what.find("ncrypt") != std::string::npos) return ERAR_MISSING_PASSWORD;
  if (what.find("nsupported") != std::string::npos) return ERAR_UNKNOWN_FORMAT;
  if (err == EIO) return ERAR_EREAD;
  return ERAR_BAD_DATA;
}

int SkipData(RarArchive* h) {
  // Warnings count as success; only results below ARCHIVE_WARN are errors.
  return archive_read_data_skip(h->reader) < ARCHIVE_WARN ? MapError(h->reader) : ERAR_SUCCESS;
}

unsigned ModeOf(const rar::FileMeta& m) {
  unsigned mode = 0666;
  // Keeps read and write bits only, so 0755 becomes 0644. A Unix entry without recorded permission
  // bits stays at 0666.
  if (m.hostOs == 3 && (m.attributes & 07777)) mode = m.attributes & 0666;
  if (m.hostOs != 3 && (m.attributes & 0x01)) mode &= ~0222u;  // DOS read-only
  return mode;
}

}  // namespace

RarHandle RAROpenArchiveEx(RAROpenArchiveDataEx* data) {
  if (!data) return nullptr;
  data->OpenResult = ERAR_SUCCESS;
  data->CmtSize = 0;
  data->CmtState = 0;
  data->Flags = 0;
  if (!data->ArcName || !*data->ArcName) {
    data->OpenResult = ERAR_EOPEN;
    return nullptr;
  }
  RarArchive* h = new (std::nothrow) RarArchive;
  if (!h) {
    data->OpenResult = ERAR_NO_MEMORY;
    return nullptr;
  }
  h->path = data->ArcName;
  h->mode = data->OpenMode;
  h->callback = data->Callback;
  h->userData = data->UserData;
  // Frees the reader, if there is one already, and the handle, so a failed open leaves the caller
  // nothing to close.
  auto fail = [&](int code) -> RarHandle {
    data->OpenResult = code;
    if (h->reader) archive_read_free(h->reader);
    delete h;
    return nullptr;
  };
  if (!rar::ReadIndex(h->path, h->index)) return fail(ERAR_EOPEN);
  if (h->index.format == 0) return fail(ERAR_BAD_ARCHIVE);
  if (h->index.mainBroken) return fail(ERAR_BAD_DATA);
  data->Flags = h->index.archiveFlags | (h->index.hasComment ? ROADF_COMMENT : 0);

  if (data->CmtBuf && data->CmtBufSize > 0) {
    data->CmtBuf[0] = '\0';
    if (h->index.hasComment && !h->index.commentReadable) {
      data->CmtState = ERAR_UNKNOWN_FORMAT;
    } else if (h->index.hasComment) {
      const std::string& c = h->index.comment;
      // One byte is reserved for the terminator, and CmtSize counts it. A 10-byte comment in an
      // 8-byte buffer gives 7 bytes of text, CmtSize 8 and ERAR_SMALL_BUF; state 1 means it fitted
      // whole.
      size_t n = std::min<size_t>(c.size(), data->CmtBufSize - 1);
      std::memcpy(data->CmtBuf, c.data(), n);
      data->CmtBuf[n] = '\0';
      data->CmtSize = static_cast<unsigned>(n + 1);
      data->CmtState = n < c.size() ? ERAR_SMALL_BUF : 1;
    }
  }

  h->reader = archive_read_new();
  if (!h->reader) return fail(ERAR_NO_MEMORY);
  archive_read_support_format_rar(h->reader);
  archive_read_support_format_rar5(h->reader);
  if (archive_read_open_filename(h->reader, h->path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    int err = archive_errno(h->reader);
    return fail(err == ENOENT || err == EACCES ? ERAR_EOPEN : ERAR_BAD_ARCHIVE);
  }
  return h;
}

int RARCloseArchive(RarHandle h) {
  if (!h) return ERAR_ECLOSE;
  // The handle is deleted even when libarchive reports an error, so it must not be used again
  // after either result.
  int rc = archive_read_free(h->reader) == ARCHIVE_OK ? ERAR_SUCCESS : ERAR_ECLOSE;
  delete h;
  return rc;
}

void RARSetCallback(RarHandle h, UNRARCALLBACK callback, intptr_t userData) {
  if (!h) return;
  h->callback = callback;
  h->userData = userData;
}

void RARSetUnpackLimit(RarHandle h, uint64_t bytes) {
  // Counts what was already unpacked: a limit below that total leaves no room for further data.
  if (h) h->limit = bytes;
}

int RARReadHeaderEx(RarHandle h, RARHeaderDataEx* hd) {
  if (!h || !hd) return ERAR_UNKNOWN;
  char* cmtBuf = hd->CmtBuf;
  unsigned cmtBufSize = hd->CmtBufSize;
  // Clears the results of an earlier call; the comment buffer fields belong to the caller and are
  // therefore carried across.
  std::memset(hd, 0, sizeof *hd);
  hd->CmtBuf = cmtBuf;
  hd->CmtBufSize = cmtBufSize;
  // The caller read a header and did not process it, so its data is passed over first. The flag is
  // cleared beforehand so that a failed skip is not tried twice.
  if (h->headerRead) {
    h->headerRead = false;
    if (int rc = SkipData(h)) return rc;
  }
  if (h->index.archiveFlags & ROADF_ENCHEADERS) return ERAR_MISSING_PASSWORD;
  struct archive_entry* entry = nullptr;
  int r = archive_read_next_header(h->reader, &entry);
  // libarchive may see a plain end where our walk met a damaged header. Once the known files are
  // used up, that is reported as bad data instead of a normal end.
  if (r == ARCHIVE_EOF) return h->index.broken && h->next >= h->index.files.size() ? ERAR_BAD_DATA
                                                                                  : ERAR_END_ARCHIVE;
  if (r < ARCHIVE_WARN) return MapError(h->reader);
  // Our own walk must know this entry too: it holds the recorded CRC-32.
  if (h->next >= h->index.files.size()) return ERAR_BAD_DATA;
  // Advances before the checks below, so an entry rejected with ERAR_SMALL_BUF does not upset the
  // pairing. headerRead then stays false, and RARProcessFile refuses that entry.
  h->current = h->next++;
  const rar::FileMeta& m = h->index.files[h->current];
  const char* name = archive_entry_pathname_utf8(entry);
  if (!name) name = archive_entry_pathname(entry);
  h->entryName = name ? name : m.rawName;
  h->confined = archive::ConfineEntryName(h->entryName);
  h->regularFile = archive_entry_filetype(entry) == AE_IFREG || archive_entry_filetype(entry) == AE_IFDIR;
  // An entry with a refused name is still listed, in printable form; the refusal itself comes when
  // it is extracted.
  const std::string shown = h->confined.ok() ? h->confined.Relative() : archive::PrintableName(h->entryName);
  if (shown.size() >= sizeof hd->FileName || h->path.size() >= sizeof hd->ArcName) return ERAR_SMALL_BUF;
  CopyText(hd->ArcName, sizeof hd->ArcName, h->path);
  CopyText(hd->FileName, sizeof hd->FileName, shown);
  hd->Flags = m.headerFlags;
  // Sizes are split into 32-bit halves: 5 GiB is 0x140000000, giving 0x40000000 here and 1 in the
  // high half.
  hd->PackSize = static_cast<unsigned>(m.packSize & 0xFFFFFFFF);
  hd->PackSizeHigh = static_cast<unsigned>(m.packSize >> 32);
  hd->UnpSize = static_cast<unsigned>(m.unpSize & 0xFFFFFFFF);
  hd->UnpSizeHigh = static_cast<unsigned>(m.unpSize >> 32);
  hd->HostOS = m.hostOs;
  hd->FileCRC = m.crc;
  hd->FileTime = m.dosTime;
  hd->UnpVer = m.unpVer;
  hd->Method = m.method;
  hd->FileAttr = m.attributes;
  hd->DictSize = m.dictSize;
  hd->RedirType = m.redirType;
  h->headerRead = true;
  return ERAR_SUCCESS;
}

int RARReadHeader(RarHandle h, RARHeaderData* hd) {
  if (!hd) return ERAR_UNKNOWN;
  RARHeaderDataEx ex;
  // Only these two fields need a value, because RARReadHeaderEx keeps them and clears the rest.
  ex.CmtBuf = nullptr;
  ex.CmtBufSize = 0;
  int rc = RARReadHeaderEx(h, &ex);
  char* cmtBuf = hd->CmtBuf;
  unsigned cmtBufSize = hd->CmtBufSize;
  std::memset(hd, 0, sizeof *hd);
  hd->CmtBuf = cmtBuf;
  hd->CmtBufSize = cmtBufSize;
  if (rc != ERAR_SUCCESS) return rc;
  std::memcpy(hd->ArcName, ex.ArcName, sizeof hd->ArcName);
  std::memcpy(hd->FileName, ex.FileName, sizeof hd->FileName);
  hd->Flags = ex.Flags;
  // This older structure has no high halves, so a size of 4 GiB or more is shown as the largest
  // 32-bit value rather than its misleading low half.
  hd->PackSize = ex.PackSizeHigh ? 0xFFFFFFFFu : ex.PackSize;
  hd->UnpSize = ex.UnpSizeHigh ? 0xFFFFFFFFu : ex.UnpSize;
  hd->HostOS = ex.HostOS;
  hd->FileCRC = ex.FileCRC;
  hd->FileTime = ex.FileTime;
  hd->UnpVer = ex.UnpVer;
  hd->Method = ex.Method;
  hd->FileAttr = ex.FileAttr;
  return ERAR_SUCCESS;
}

int RARProcessFile(RarHandle h, int operation, const char* destPath, const char* destName) {
  if (!h || !h->headerRead) return ERAR_UNKNOWN;
  // One header allows one call; a second one without reading the next header gets ERAR_UNKNOWN.
  h->headerRead = false;
  const rar::FileMeta& m = h->index.files[h->current];
  if (operation == RAR_SKIP || h->mode == RAR_OM_LIST) return SkipData(h);
  if (operation != RAR_TEST && operation != RAR_EXTRACT) {
    SkipData(h);
    return ERAR_UNKNOWN;
  }
  // Passes over the entry's data so that the next header can still be read. The reason for the
  // refusal is returned even if skipping fails.
  auto refuse = [&](int code) {
    SkipData(h);
    return code;
  };
  if (m.encrypted) return refuse(ERAR_MISSING_PASSWORD);
  // The reader was opened on a single file, so an entry continued from or into another volume is
  // not attempted.
  if (m.headerFlags & (RHDF_SPLITBEFORE | RHDF_SPLITAFTER)) return refuse(ERAR_EOPEN);
  const bool extract = operation == RAR_EXTRACT;
  const std::string target = destPath && *destPath ? destPath : ".";

  // With destName the caller chose the path; only its last part is created,
  // and never through a link.
  std::string folder = target;
  archive::ConfinedName name = h->confined;
  if (destName && *destName) {
    std::string full = destName;
    size_t slash = full.find_last_of('/');
    // "out/a.txt" gives folder "out", "/a.txt" gives "/" and a bare "a.txt" gives "."; destPath
    // plays no part once destName is set.
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    name = archive::ConfineEntryName(slash == std::string::npos ? full : full.substr(slash + 1));
    // The last part carries no trailing separator, so the folder mark has to come from the header.
    name.folder = m.folder;
  }
  if (extract) {
    // Refused before anything is created: links, special files, names that
    // would leave the folder, and entries that claim more than the limit.
    if (m.link || !h->regularFile || !name.ok()) return refuse(ERAR_ECREATE);
    if (m.folder) {
      if (archive::MakeConfinedFolder(folder, name) != archive::OutputProblem::kNone) return refuse(ERAR_ECREATE);
      return SkipData(h);
    }
  } else if (m.folder) {
    return SkipData(h);
  }
  // The limit holds for testing too: it bounds the work as well as the disk.
  if (m.unpSize > h->limit - std::min(h->unpacked, h->limit)) return refuse(ERAR_ECREATE);

  // Stays unopened when testing. When extracting, its destructor discards the unfinished file on
  // each early return below.
  archive::ConfinedFile file;
  if (extract && file.Open(folder, name, archive::ExistingFile::kReplace) != archive::OutputProblem::kNone)
    return refuse(ERAR_ECREATE);
  uint32_t crc = 0;
  for (;;) {
    la_ssize_t n = archive_read_data(h->reader, h->buffer.data(), h->buffer.size());
    if (n < 0) return MapError(h->reader);
    if (n == 0) break;
    crc = static_cast<uint32_t>(crc32_z(crc, h->buffer.data(), static_cast<size_t>(n)));
    h->unpacked += static_cast<uint64_t>(n);
    // Checked again on the real bytes, because the recorded size can be smaller than what the data
    // unpacks to. It comes before the callback and the write, so neither sees the excess.
    if (h->unpacked > h->limit) return refuse(ERAR_ECREATE);
    if (h->callback &&
        h->callback(UCM_PROCESSDATA, h->userData, reinterpret_cast<intptr_t>(h->buffer.data()), n) == -1)
      return refuse(ERAR_UNKNOWN);
    if (extract && !file.Write(h->buffer.data(), static_cast<size_t>(n))) return refuse(ERAR_EWRITE);
  }
  // Must stay ahead of Commit, so that a file with the wrong content never replaces an existing
  // one. Entries without a recorded CRC pass unchecked.
  if (m.hasCrc && crc != m.crc) return ERAR_BAD_DATA;
  if (!extract) return ERAR_SUCCESS;
  file.SetMode(ModeOf(m));
  file.SetModificationTime(m.mtime);
  auto problem = file.Commit();
  if (problem == archive::OutputProblem::kWriteFailed) return ERAR_ECLOSE;
  if (problem != archive::OutputProblem::kNone) return ERAR_ECREATE;
  return ERAR_SUCCESS;
}

}  // namespace tkr
