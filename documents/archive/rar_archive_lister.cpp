/*
 * Turns UnRAR result codes and archive flag bits into short texts on standard output. The methods
 * keep no state and don't call each other, so the caller picks the one that fits the step it has
 * just done. What a method prints it also flushes, so the text shows at once even when output is
 * buffered. Codes without a text of their own print nothing.
 */
#include "documents/archive/rar_archive_lister.h"

#include <cstdio>

#include "platform/rar/unrar.h"

namespace tkr {

void RarArchiveLister::PrintOpenError(int code, const std::string& archivePath) const {
  const char* path = archivePath.c_str();
  switch (code) {
    case ERAR_NO_MEMORY: std::printf("\nNot enough memory"); break;
    case ERAR_BAD_DATA: std::printf("\n%s: archive header broken", path); break;
    case ERAR_BAD_ARCHIVE: std::printf("\n%s is not RAR archive", path); break;
    case ERAR_EOPEN: std::printf("\nCannot open %s", path); break;
    case ERAR_UNKNOWN: std::printf("Unknown error"); break;
    // A code not listed returns before the flush and leaves the console as it was.
    default: return;
  }
  std::fflush(stdout);
}

void RarArchiveLister::PrintArchiveInfo(unsigned flags, const std::string& archivePath) const {
  // Tests one flag bit; several bits can be set together, so each line asks for its own.
  auto yes = [&](unsigned bit) { return (flags & bit) ? "yes" : "no"; };
  std::printf("\nArchive %s\n", archivePath.c_str());
  std::printf("\nVolume:\t\t%s", yes(ROADF_VOLUME));
  std::printf("\nComment:\t%s", yes(ROADF_COMMENT));
  std::printf("\nLocked:\t\t%s", yes(ROADF_LOCK));
  std::printf("\nSolid:\t\t%s", yes(ROADF_SOLID));
  std::printf("\nNew naming:\t%s", yes(ROADF_NEWNUMBERING));
  std::printf("\nAuthenticity:\t%s", yes(ROADF_SIGNED));
  std::printf("\nRecovery:\t%s", yes(ROADF_RECOVERY));
  std::printf("\nEncr.headers:\t%s", yes(ROADF_ENCHEADERS));
  // Archives made before RAR 3.0 don't carry this flag, so a clear bit can't be read as a plain
  // no.
  std::printf("\nFirst volume:\t%s", (flags & ROADF_FIRSTVOLUME) ? "yes" : "no or older than 3.0");
  std::printf("\n---------------------------\n");
  std::fflush(stdout);
}

void RarArchiveLister::PrintComment(const std::string& comment) const {
  // The comment comes from the archive: control characters (terminal escape
  // sequences) are not passed to the console.
  std::string shown = comment;
  for (char& c : shown) {
    auto u = static_cast<unsigned char>(c);
    // The unsigned copy matters: where char is signed, a UTF-8 byte such as 0xC3 would be negative
    // and count as below 0x20. ESC (0x1B) becomes '?', so a colour sequence shows as "?[31m".
    if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7F) c = '?';
  }
  std::printf("\nComment:\n%s\n", shown.c_str());
  std::fflush(stdout);
}

void RarArchiveLister::PrintProcessError(int code) const {
  const char* text = nullptr;
  switch (code) {
    case ERAR_BAD_DATA: text = "CRC error"; break;
    case ERAR_BAD_ARCHIVE: text = "Bad volume"; break;
    case ERAR_UNKNOWN_FORMAT: text = "Unknown archive format"; break;
    case ERAR_EOPEN: text = "Volume open error"; break;
    case ERAR_ECREATE: text = "File create error"; break;
    case ERAR_ECLOSE: text = "File close error"; break;
    case ERAR_EREAD: text = "Read error"; break;
    case ERAR_EWRITE: text = "Write error"; break;
    case ERAR_UNKNOWN: text = "Unknown error"; break;
    case ERAR_MISSING_PASSWORD: text = "Password for encrypted file is not specified"; break;
    default: return;
  }
  // No line break is added, so the text continues the line being printed. The default case has
  // returned already, so text is not null here.
  std::printf("%s", text);
  std::fflush(stdout);
}

}  // namespace tkr
