/*
 * Unpacks zip, RAR and 7-Zip archives, portfolio items and PDF attachments to disk and hands the
 * results to the list through the hooks. An archive goes through Enter, the choice of options,
 * ExtractionFolder, the unpacking itself and Leave, which must follow every successful Enter.
 * Insertion can lead back into the same object for an archive found inside another, so depth_ and
 * used_ are shared by the nested calls and bound them together. The PDF methods use neither; they
 * first search the raw bytes for a key, and load the helper library only when it may be there.
 */
#include "filelist/archive_rows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "documents/archive/helper_bridges.h"
#include "documents/archive/zip_unpack.h"
#include "documents/pdf/pdf_page_count.h"
#include "platform/core/ascii_case.h"
#include "platform/rar/confined_output.h"
#include "platform/rar/unrar.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {

namespace fs = std::filesystem;

std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Keeps the closing separator, so a file name or further folder can be appended directly. A bare
// name gives "./".
std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string("./") : path.substr(0, cut + 1);
}

// False only when the PDF's own bytes show that no dictionary of it has the
// key `key`: the file is small enough to read whole, keeps no objects in
// compressed object streams (where keys are not plain bytes) and spells no
// name with "#" escapes, and the key does not occur. Anything else, a file
// that cannot be read among it, is left to the attachment library. Asking
// that library parses the whole file, which for a folder of small PDFs cost
// more than listing them.
bool PdfMayHoldKey(const std::string& pdf, std::string_view key) {
  struct stat st {};
  const int fd = OpenRegularFile(pdf, &st);
  // True is the cautious answer here and below: it only costs a call of the library, while a wrong
  // false would lose the items.
  if (fd < 0) return true;
  if (st.st_size > static_cast<off_t>(kPdfWholeReadLimit)) {
    ::close(fd);
    return true;
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t have = 0;
  // pread may deliver less than was asked, so the loop goes on from the bytes already held. An
  // error or an early end leaves `have` short, and the check after the loop then answers true
  // instead of searching a partial copy.
  while (have < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  ::close(fd);
  if (have != bytes.size()) return true;
  const std::string_view text(bytes);
  return text.find("ObjStm") != std::string_view::npos || PdfBytesMayHoldName(text, key);
}

// The search resumes at the same position after an erase, so longer runs shrink fully: "a///b"
// becomes "a//b", then "a/b".
std::string CollapseSlashes(std::string path) {
  for (size_t pos = 0; (pos = path.find("//", pos)) != std::string::npos;) path.erase(pos, 1);
  return path;
}

// Missing parents are made too, and a folder that already exists counts as success. `error` is set
// only on failure.
bool MakeFolders(const std::string& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    error = "The folder " + folder + " cannot be created: " + (ec ? ec.message() : "not a folder") + ".";
    return false;
  }
  return true;
}

// Uses lstat, so a link counts as 0 and not as the size of its target; a path that cannot be
// examined is 0 as well.
uint64_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

// The files below a folder, without following links: what one 7-Zip archive wrote.
uint64_t TreeSize(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) total += it->file_size(ec);
  return total;
}

// The texts are clauses that end a message of the form "archive: entry: reason", so they start in
// lower case and have no full stop.
std::string RarError(int code) {
  switch (code) {
    case ERAR_MISSING_PASSWORD: return "the archive is encrypted";
    case ERAR_BAD_DATA: return "its data is damaged";
    case ERAR_BAD_ARCHIVE:
    case ERAR_UNKNOWN_FORMAT: return "it is not a RAR archive this program can read";
    case ERAR_EOPEN: return "it cannot be opened (or it continues in another volume)";
    case ERAR_ECREATE: return "a file cannot be created, its name is refused or the size limit is reached";
    case ERAR_EWRITE: return "a file cannot be written";
    default: return "error " + std::to_string(code);
  }
}

}  // namespace

// Options given with the row are parsed with the general settings passed along; without them the
// settings apply as they are.
ZipOptions ArchiveRows::OptionsFor(const InsertColumns& columns) const {
  return columns.zipOptions.empty() ? settings_.zip : ParseZipOptions(columns.zipOptions, settings_.zip);
}

// depth_ counts the archives now open: with a limit of 4, calls at depths 0 to 3 enter and a fifth
// nested one is refused. A refusal leaves depth_ unchanged, so the caller must return without
// Leave. Only the outermost archive resets used_; resetting it for inner ones would give each a
// fresh cap.
bool ArchiveRows::Enter(const std::string& archive) {
  if (depth_ >= kMaxArchiveDepth) {
    Status("Archive inside too many archives, added as a file: " + archive);
    Trace("Archive nested too deeply, not unpacked: " + archive + "\r\n");
    return false;
  }
  if (depth_++ == 0) used_ = 0;
  return true;
}

void ArchiveRows::Leave() { --depth_; }

// Charges the size found on disk, so it has to be called after the file is written.
void ArchiveRows::Spend(const std::string& path) { used_ += SizeOf(path); }

// Works on a copy, because the caller passes the same columns again for the next file and needs
// its printerUsed intact.
void ArchiveRows::Insert(const std::string& file, int selected, const InsertColumns& columns) {
  if (!hooks_.insert) return;
  InsertColumns c = columns;
  c.printerUsed.clear();
  hooks_.insert(file, selected, c);
}

// The result ends in "/" so that entry names can be appended, and is empty on failure. Each call
// that makes a subfolder makes a new one, so call it once per archive and keep the result.
std::string ArchiveRows::ExtractionFolder(const std::string& archive, const ZipOptions& zip, std::string& error) {
  ArchiveFileName = FileNameOf(archive);
  if (ArchiveFileName.size() > 255) ArchiveFileName.resize(255);
  std::string base = FolderOf(archive);
  bool subfolder = true;
  // A configured folder replaces the archive's own. noSubfolder counts only together with it;
  // files unpacked beside the archive get a subfolder regardless.
  if (!zip.folder.empty()) {
    base = zip.folder + "/";
    if (zip.noSubfolder) subfolder = false;
  }
  // A configured folder may already end in "/", which the line above would double.
  base = CollapseSlashes(base);
  if (!MakeFolders(base, error)) return {};
  if (!subfolder) {
    ExtractSubfolder.clear();
    return base;
  }
  // The unique part comes from mkdtemp, so no other process can take the
  // folder between the choice of its name and its creation.
  std::string title = ArchiveFileName.substr(0, 200);
  // The cut to 200 bytes leaves room for the 9 bytes of " - XXXXXX", 209 in all, below the usual
  // limit of 255 for one name.
  std::string pattern = base + title + " - XXXXXX";
  // mkdtemp writes the chosen name into its argument, so it needs a writable, NUL-terminated
  // buffer.
  std::vector<char> bytes(pattern.begin(), pattern.end());
  bytes.push_back('\0');
  if (!::mkdtemp(bytes.data())) {
    error = "The folder for " + archive + " cannot be created in " + base + ": " + std::strerror(errno) + ".";
    return {};
  }
  // mkdtemp creates the folder with mode 0700. This gives it the mode an ordinary mkdir would:
  // with umask 022 it becomes 0755.
  const mode_t mask = archive::CurrentUmask();
  ::chmod(bytes.data(), 0777 & ~mask);
  std::string folder(bytes.data());
  ExtractSubfolder = FileNameOf(folder);
  return folder + "/";
}

int ArchiveRows::ExtractZipArchive(const std::string& archive, int selected, const InsertColumns& columns) {
  if (!Enter(archive)) return 0;
  const ZipOptions zip = OptionsFor(columns);
  std::string error;
  int result = -1;
  const std::string folder = ExtractionFolder(archive, zip, error);
  if (!folder.empty()) {
    ZipUnpackOptions options;
    // Only what the outer archives left over: with a cap of 4 GiB and 1 GiB already used, an inner
    // archive gets 3 GiB.
    options.maxTotalBytes = Budget();
    ZipUnpackResult r = UnpackZipArchive(archive, folder, options, [&](const std::string& file) {
      // Charged before the insertion, since inserting the file can unpack it as an archive in
      // turn, and that reads the budget again. Files are charged under extractOnly too, though
      // they get no row.
      Spend(file);
      if (!zip.extractOnly) Insert(file, selected, columns);
    });
    if (r.ok) result = 1;
    else error = r.error;
  }
  // A folder that could not be made and a failed unpacking both arrive here, each with its reason
  // in `error`.
  if (result < 0) {
    Status("The archive cannot be unpacked: " + error);
    Trace("ExtractZipArchive failed: " + error + "\r\n");
  }
  Leave();
  return result;
}

// Expects `folder` to end in "/". Rows are added entry by entry, so those before a failing entry
// are already on the list when -1 is returned.
int ArchiveRows::ExtractRarIntoList(const std::string& archivePath, const std::string& folder, int selected,
                                    const InsertColumns& columns, const ZipOptions& zip, std::string& error) {
  RAROpenArchiveDataEx open;
  open.ArcName = archivePath.c_str();
  open.OpenMode = RAR_OM_EXTRACT;
  RarHandle rar = RAROpenArchiveEx(&open);
  if (!rar) {
    error = archivePath + ": " + RarError(static_cast<int>(open.OpenResult));
    return -1;
  }
  RARSetUnpackLimit(rar, Budget());
  int result = 1;
  RARHeaderDataEx header {};
  for (;;) {
    int rc = RARReadHeaderEx(rar, &header);
    if (rc == ERAR_END_ARCHIVE) break;
    // Reading a header and processing its entry must alternate. The entry is processed only after
    // a good header, so the one check below catches a failure of either step.
    if (rc == ERAR_SUCCESS) rc = RARProcessFile(rar, RAR_EXTRACT, folder.c_str(), nullptr);
    if (rc != ERAR_SUCCESS) {
      error = archivePath + ": " + archive::PrintableName(header.FileName) + ": " + RarError(rc);
      result = -1;
      break;
    }
    // Folder entries are created on disk but take no row and no budget.
    if (header.Flags & RHDF_DIRECTORY) continue;
    const std::string file = folder + header.FileName;
    Spend(file);
    if (!zip.extractOnly) Insert(file, selected, columns);
  }
  RARCloseArchive(rar);
  return result;
}

int ArchiveRows::ExtractRarArchive(const std::string& archive, int selected, const InsertColumns& columns) {
  if (!Enter(archive)) return 0;
  const ZipOptions zip = OptionsFor(columns);
  std::string error;
  int result = -1;
  const std::string folder = ExtractionFolder(archive, zip, error);
  if (!folder.empty()) result = ExtractRarIntoList(archive, folder, selected, columns, zip, error);
  if (result < 0) {
    Status("The archive cannot be unpacked: " + error);
    Trace("ExtractRarArchive failed: " + error + "\r\n");
  }
  Leave();
  return result;
}

int ArchiveRows::ExtractForList(ArchiveKind kind, const std::string& archive, int selected,
                                const InsertColumns& columns) {
  switch (kind) {
    case ArchiveKind::kZip: return ExtractZipArchive(archive, selected, columns);
    case ArchiveKind::kRar: return ExtractRarArchive(archive, selected, columns);
    case ArchiveKind::kSevenZip: {
      const int result = Extract7zArchive(archive, selected, columns);
      // Extract7zArchive gives -1 both for a missing library and for a failed entry;
      // libraryMissing_ tells them apart, and only the first becomes 0.
      return result == -1 && libraryMissing_ ? 0 : result;
    }
  }
  return 0;
}

int ArchiveRows::Extract7zArchive(const std::string& archive, int selected, const InsertColumns& columns) {
  ZephlockModule bridge(settings_.zephlockPath.empty() ? ZephlockModule::DefaultPath() : settings_.zephlockPath);
  // Settled before Enter, so the early return below needs no Leave.
  libraryMissing_ = !bridge.Loaded() || !bridge.Extract7zip;
  if (libraryMissing_) {
    Status("7-Zip archives cannot be unpacked, the helper library is not available: " + archive);
    Trace("Zephlock not loaded: " + bridge.LoadError() + "\r\n");
    return -1;
  }
  if (!Enter(archive)) return 0;
  const ZipOptions zip = OptionsFor(columns);
  std::string error;
  const std::string folder = ExtractionFolder(archive, zip, error);
  HelperPathBuffer source(archive), target(folder);
  int result = -1;
  if (folder.empty()) {
    Status("The archive cannot be unpacked: " + error);
  } else if (!source.fits || !target.fits) {
    Status("The archive cannot be unpacked, its path is too long: " + archive);
  } else {
    result = bridge.Extract7zip(source.bytes, target.bytes);
    // A negative result is included: files written before the failure are still counted and
    // listed. The helper names no single files, so the whole folder is measured and scanned once
    // afterwards.
    if (result != 0) {
      used_ += TreeSize(folder);
      if (!zip.extractOnly && hooks_.scanTemporary) hooks_.scanTemporary(folder, selected);
    }
    if (result < 0) {
      Status("The archive cannot be unpacked, an entry is damaged or refused: " + archive);
      // Any negative code becomes -1, the one value ExtractForList compares with.
      result = -1;
    }
  }
  Leave();
  return result;
}

int ArchiveRows::InsertPortfolioFolder(const std::string& pdf, int row, const InsertColumns& columns) {
  if (settings_.dontExtractPortfolio) return 0;
  // A portfolio's catalog has a /Collection.
  if (!PdfMayHoldKey(pdf, "Collection")) return 0;
  const std::shared_ptr<SatchelryModule> shared =
      SharedSatchelry(settings_.satchelryPath.empty() ? SatchelryModule::DefaultPath() : settings_.satchelryPath);
  SatchelryModule& bridge = *shared;
  if (!bridge.Loaded() || !bridge.GetFileCount || !bridge.ExtractPortfolioItem || !bridge.GetFilenames ||
      !bridge.Rename)
    return 0;
  HelperPathBuffer source(pdf);
  if (!source.fits) return 0;
  const int n = bridge.GetFileCount(source.bytes, "");
  if (n < 1) return 0;
  // The library numbers the items from 1.
  for (int i = 1; i <= n; ++i) {
    std::string folder;
    // The search starts at index 1, so a bare name or a file directly under "/" leaves `folder`
    // empty. Otherwise "/x/a.pdf" gives "/x/a.pdf (PORTFOLIO)/".
    if (pdf.find('/', 1) != std::string::npos) {
      folder = pdf + " (PORTFOLIO)/";
      ::mkdir(folder.c_str(), 0777);
    }
    if (settings_.renamePortfolio) {
      // The portfolio number keeps rising across calls, while the attachment number starts over
      // with each item, so the next attachment extracted gets 1.
      AttachmentRenameCounter = 0;
      bridge.Rename(1, ++PortfolioRenameCounter);
    } else {
      bridge.Rename(0, 0);
    }
    HelperPathBuffer out(folder);
    if (!out.fits) return 0;
    bridge.ExtractPortfolioItem(source.bytes, out.bytes, "", i);
    // Asked for after each extraction and copied at once, before another call to the library.
    const char* written = bridge.GetFilenames();
    const std::string name = written ? written : "";
    // A PDF whose single item is a .joboptions file is not treated as a portfolio: the file is
    // removed, and 0 is returned. rmdir removes the folder only if nothing else is in it.
    if (n == 1 && AsciiLower(name).find(".joboptions") != std::string::npos) {
      ::unlink(name.c_str());
      if (!folder.empty()) ::rmdir(folder.c_str());
      return 0;
    }
    // One failed item does not end the loop; the ones after it are still tried.
    if (name.empty()) {
      Status("A portfolio item cannot be written: " + pdf);
      continue;
    }
    Insert(name, 1, columns);
  }
  if (hooks_.setRowStatus) hooks_.setRowStatus(row, "Portfolio");
  if (hooks_.logPrintedFile) hooks_.logPrintedFile(pdf);
  return n;
}

int ArchiveRows::ExtractPdfPortfolio(const std::string& pdf, int row, const InsertColumns& columns) {
  (void)row;
  if (!settings_.extractAttachments) return 0;
  // Only an annotation of the subtype /FileAttachment holds an attachment.
  if (!PdfMayHoldKey(pdf, "FileAttachment")) return 0;
  const std::shared_ptr<SatchelryModule> shared =
      SharedSatchelry(settings_.satchelryPath.empty() ? SatchelryModule::DefaultPath() : settings_.satchelryPath);
  SatchelryModule& bridge = *shared;
  if (!bridge.Loaded() || !bridge.GetFileCountAnnot || !bridge.ExtractPortfolioAnnotItem || !bridge.GetFilenames ||
      !bridge.Rename)
    return 0;
  Trace("Satchelry.dll Loaded ok\r\n");
  Trace("GetFileCountAnnot\r\n");
  HelperPathBuffer source(pdf);
  if (!source.fits) return 0;
  Status("Getting attachments count");
  const int n = bridge.GetFileCountAnnot(source.bytes, "");
  Status("");
  Trace("GetFileCountAnnot count: " + std::to_string(n) + "\r\n");
  if (n < 1) return 0;
  Status("Getting attachments count " + std::to_string(n));
  for (int i = 1; i <= n; ++i) {
    std::string folder;
    if (pdf.find('/', 1) != std::string::npos) {
      folder = pdf + " (PORTFOLIO)/";
      const size_t dot = pdf.rfind('.'), slash = pdf.rfind('/');
      // For a PDF that itself came out of a portfolio, `folder` becomes a path with a file name
      // prefix. "/x/a.pdf (PORTFOLIO)/b.pdf" gives "/x/a.pdf (PORTFOLIO)/b.pdf (PORTFOLIO)/b-".
      // The dot must lie after the last slash, or it would belong to a folder's name and not be
      // the extension.
      if (settings_.renamePortfolio && pdf.find("(PORTFOLIO)/") != std::string::npos && dot != std::string::npos &&
          slash != std::string::npos && dot > slash) {
        const std::string dir = pdf + " (PORTFOLIO)";
        ::mkdir(dir.c_str(), 0777);
        folder = dir + pdf.substr(slash, dot - slash) + "-";
      }
      Trace("mkdir: '" + folder + "'\r\n");
      if (!settings_.renamePortfolio) ::mkdir(folder.c_str(), 0777);
    }
    if (settings_.renamePortfolio) bridge.Rename(1, ++AttachmentRenameCounter);
    else bridge.Rename(0, 0);
    HelperPathBuffer out(folder);
    if (!out.fits) return 0;
    Trace("ExtractPortfolioAnnotItem: " + pdf + "\r\n");
    bridge.ExtractPortfolioAnnotItem(source.bytes, out.bytes, "", i);
    Trace("ExtractPortfolioAnnotItem called ok\r\n");
    const char* written = bridge.GetFilenames();
    const std::string name = written ? written : "";
    Trace("ExtractPortfolioAnnotItem extractFilename: " + name + "\r\n");
    // A single .joboptions attachment is dropped in the same way as a single portfolio item.
    if (n == 1 && AsciiLower(name).find(".joboptions") != std::string::npos) {
      Trace("removed: " + name + "\r\n");
      ::unlink(name.c_str());
      if (!folder.empty()) ::rmdir(folder.c_str());
      return 0;
    }
    if (name.empty()) {
      Status("An attachment cannot be written: " + pdf);
      continue;
    }
    Trace("InsertItemsIntoList: " + name + "\r\n");
    Insert(name, 1, columns);
    // Must follow the insertion, because the hook marks the row last added for this path.
    if (hooks_.setFileStatus) hooks_.setFileStatus(name, "PDF Attachment");
  }
  if (hooks_.logPrintedFile) hooks_.logPrintedFile(pdf);
  return n;
}

}  // namespace tkr
