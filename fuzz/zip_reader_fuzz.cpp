// Feeds arbitrary bytes to the zip reader as an archive file: listing, every
// info buffer, reading each entry to its end. Archives that open are also
// unpacked into a scratch folder, and nothing may appear beside that folder.
// The same bytes go through the UnRAR layer too (its own header walk parses
// the same kind of outside offsets and sizes), testing and unpacking.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/archive/zip_archive.h"
#include "documents/archive/zip_unpack.h"
#include "platform/rar/unrar.h"

namespace fs = std::filesystem;

namespace {

const std::string& Scratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/tkr-fuzz-zip-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    return std::string(tmpl);
  }();
  return dir;
}

// True when the archive opened (its end record and first entry were read).
bool List(const std::string& path) {
  bool opened = false;
  try {
    tkr::ZipArchiveReader reader(path);
    opened = true;
    std::vector<unsigned char> buffer(tkr::ZipArchiveReader::kBufferSize);
    size_t budget = 16u << 20;  // bytes read over all entries
    int entries = 0;
    do {
      tkr::ZipEntryInfo info;
      char name[64], comment[64];
      unsigned char extra[64];
      reader.GetCurrentFileInfo(&info, name, sizeof name, extra, sizeof extra, comment, sizeof comment);
      std::string whole;
      reader.CurrentFileInfo(&whole);
      try {
        reader.OpenCurrentFile();
        size_t n;
        do {
          n = reader.ReadCurrentFile(buffer.data(), buffer.size());
          budget -= std::min(budget, n);
        } while (n == buffer.size() && budget > 0);
        reader.CloseCurrentFile();
      } catch (const tkr::CZipException&) {
      }
    } while (++entries < 200 && budget > 0 && reader.GoToNextFile());
    reader.GlobalComment();
    reader.Close();
  } catch (const tkr::CZipException&) {
  } catch (const tkr::ArchiveFileException&) {
  }
  return opened;
}

void Rar(const std::string& path, const std::string& target) {
  char comment[256];
  tkr::RAROpenArchiveDataEx open;
  open.ArcName = path.c_str();
  open.OpenMode = tkr::RAR_OM_EXTRACT;
  open.CmtBuf = comment;
  open.CmtBufSize = sizeof comment;
  tkr::RarHandle h = tkr::RAROpenArchiveEx(&open);
  if (!h) return;
  tkr::RARSetUnpackLimit(h, 4u << 20);
  tkr::RARHeaderDataEx header;
  header.CmtBuf = nullptr;
  header.CmtBufSize = 0;
  for (int i = 0; i < 200 && tkr::RARReadHeaderEx(h, &header) == tkr::ERAR_SUCCESS; ++i) {
    tkr::RARProcessFile(h, (i & 1) ? tkr::RAR_TEST : tkr::RAR_EXTRACT, target.c_str(), nullptr);
  }
  tkr::RARCloseArchive(h);
}

void CheckNothingOutside() {
  for (const auto& entry : fs::directory_iterator(Scratch())) {
    if (entry.path().filename() != "target") {
      std::fprintf(stderr, "unpacked outside its folder: %s\n", entry.path().c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("zip", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const bool opened = List(path);

  // Unpacking touches the disk: only for bytes that may get that far.
  const std::string target = Scratch() + "/target";
  if (opened) {
    fs::create_directory(target);
    tkr::ZipUnpackOptions options;
    options.maxTotalBytes = 4u << 20;
    tkr::UnpackZipArchive(path, target, options);
    CheckNothingOutside();
    fs::remove_all(target);
  }
  if (size >= 7 && std::memcmp(data, "Rar!\x1a\x07", 6) == 0) {
    fs::create_directory(target);
    Rar(path, target);
    CheckNothingOutside();
    fs::remove_all(target);
  }
  close(fd);
  return 0;
}
