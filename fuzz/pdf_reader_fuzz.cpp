// Feeds arbitrary bytes to the own PDF reader: as a whole file through the
// page count, through the count of encrypted files (decryption and the scan
// that repairs damaged files), and straight into the parser.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/pdf/pdf_exception.h"
#include "documents/pdf/pdf_page_count.h"
#include "documents/pdf/pdf_parser.h"
#include "documents/pdf/pdf_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("tkr-pdf-fuzz", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0) return 0;
  if (ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  tkr::PdfDocumentReader reader;
  long count = reader.GetPageCount(path.c_str());
  if (count < 0) __builtin_trap();
  tkr::PdfEncryptedPageCount encrypted = tkr::CountEncryptedPages(path.c_str(), "");
  if (encrypted.pages < 0) __builtin_trap();

  try {
    tkr::PdfParser parser(nullptr, new tkr::PdfMemoryStream(data, size));
    for (int i = 0; i < 64; ++i) {
      tkr::PdfObject obj;
      parser.GetObj(obj);
      if (obj.IsEof()) break;
    }
  } catch (const tkr::CPdfException&) {
  }
  return 0;
}
