#pragma once
// The program's own zip classes (PKWARE's APPNOTE format): a reader that lists
// and reads stored and deflated entries, and a writer that creates an archive
// entry by entry. Single disk, no encryption, no ZIP64, at most 65535 entries.
// Every error is thrown: CZipException for the archive's content, and
// ArchiveFileException when the archive file itself cannot be opened, read or
// written.
//
// Sizes and offsets read from an archive are outside input: every position is
// computed in 64 bits and checked against the file's length before it is used.
#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/rar/confined_output.h"
#include "platform/rar/dos_time.h"

namespace tkr {

// Internal error codes (zlib's results and the archive's own).
namespace zip_code {
inline constexpr int kBadParameter = -102;  // bad argument, or no current / open entry
inline constexpr int kBadArchive = -103;    // not a zip archive, or a damaged one
inline constexpr int kTooLarge = -104;      // beyond what an archive without ZIP64 can hold
inline constexpr int kCrcError = -105;
}  // namespace zip_code

class CZipException : public std::runtime_error {
 public:
  CZipException(int code, std::string archivePath);
  int Cause() const { return cause_; }
  int Code() const { return code_; }
  const std::string& ArchivePath() const { return path_; }
  // The cause for an internal code: zlib's results 1..-6 give 2..9, -102 gives
  // 10, -103 gives 11, -105 gives 12, anything else 1.
  static int CauseFromCode(int code);

 private:
  int code_;
  int cause_;
  std::string path_;
};

class ArchiveFileException : public std::runtime_error {
 public:
  ArchiveFileException(const std::string& what, int err, std::string path);
  int Errno() const { return errno_; }
  const std::string& Path() const { return path_; }

 private:
  int errno_;
  std::string path_;
};

// A central header's fields.
struct ZipEntryInfo {
  uint32_t versionMadeBy = 0;
  uint32_t versionNeeded = 0;
  uint32_t flag = 0;
  uint32_t compressionMethod = 0;
  uint32_t dosDate = 0;  // time in the low 16 bits, date in the high 16 bits
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint32_t nameLength = 0;
  uint32_t extraLength = 0;
  uint32_t commentLength = 0;
  uint32_t diskNumberStart = 0;
  uint32_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  std::tm modified{};  // local time from the DOS date and time
};

// Describes an entry to be written. Built with the current time.
struct ZipFileInfo {
  ZipFileInfo();
  std::tm modified{};       // local time
  uint32_t dosDate = 0;     // 0: computed from `modified`
  uint32_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
};

// The common base: the archive file and the blocks zlib has allocated through
// the object, released with it even when an entry was interrupted.
class ZipArchiveFile {
 public:
  virtual ~ZipArchiveFile();
  ZipArchiveFile(const ZipArchiveFile&) = delete;
  ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;

 protected:
  ZipArchiveFile() = default;
  void UseTrackedMemory(z_stream& stream);
  [[noreturn]] void Throw(int code) const;
  [[noreturn]] void ThrowFile(const char* what, int err) const;
  bool IsOpen() const { return fd_ >= 0; }
  void CloseFile();

  int fd_ = -1;
  std::string path_;

 private:
  static voidpf Alloc(voidpf self, uInt items, uInt size);
  static void Free(voidpf self, voidpf block);
  bool trackMemory_ = true;
  std::unordered_set<void*> zlibBlocks_;
};

class ZipArchiveReader : public ZipArchiveFile {
 public:
  static constexpr size_t kBufferSize = 16384;

  explicit ZipArchiveReader(const std::string& path);
  ~ZipArchiveReader() override;

  void GoToFirstFile();
  bool GoToNextFile();
  // Fills what is asked for; any pointer may be null. The name and comment get
  // a terminating zero only when shorter than their buffer.
  void GetCurrentFileInfo(ZipEntryInfo* info, char* name, size_t nameSize, void* extra,
                          size_t extraSize, char* comment, size_t commentSize);
  // The current entry's info and name in one call.
  ZipEntryInfo CurrentFileInfo(std::string* name = nullptr);
  void OpenCurrentFile();
  // Up to `size` bytes of the open entry's data; 0 at its end.
  size_t ReadCurrentFile(void* buffer, size_t size);
  // Closes the open entry; when all its bytes were read, checks that the data
  // ended where the entry says and that the CRC-32 matches (-105 otherwise).
  void CloseCurrentFile();
  void Close();

  uint32_t EntryCount() const { return entryCount_; }
  uint64_t ArchiveOffset() const { return archiveOffset_; }
  std::string GlobalComment();

  // Gives an extracted file the entry's modification time and permission bits:
  // the Unix mode of an archive made on Unix, read-only for the DOS read-only
  // attribute; never execute or set-id bits. The file stays open: its Commit
  // puts it in place only after this.
  static void RestoreFileStatus(archive::ConfinedFile& file, const ZipEntryInfo& info);
  // The permission bits an extracted file gets from the entry.
  static unsigned ModeFromEntry(const ZipEntryInfo& info);
  static int64_t TimeFromEntry(const ZipEntryInfo& info);

 private:
  struct ReadState;
  void ReadAt(uint64_t offset, void* buffer, size_t size);
  void ReadCentralHeader();

  uint64_t fileLength_ = 0;
  uint32_t entryCount_ = 0;
  uint32_t commentLength_ = 0;
  uint64_t archiveOffset_ = 0;
  uint32_t currentIndex_ = 0;
  uint64_t currentPosition_ = 0;  // without the archive offset
  bool currentValid_ = false;
  uint64_t endRecordPosition_ = 0;
  uint32_t centralSize_ = 0;
  uint32_t centralOffset_ = 0;
  ZipEntryInfo current_{};
  uint32_t currentLocalOffset_ = 0;
  std::unique_ptr<ReadState> open_;
};

class ZipArchiveWriter : public ZipArchiveFile {
 public:
  static constexpr size_t kBufferSize = 16384;

  explicit ZipArchiveWriter(const std::string& path);
  ~ZipArchiveWriter() override;

  void OpenNewFile(const std::string& name, const ZipFileInfo& info, int level,
                   const std::string& comment = std::string(), const void* localExtra = nullptr,
                   size_t localExtraSize = 0, const void* globalExtra = nullptr,
                   size_t globalExtraSize = 0, int method = Z_DEFLATED);
  void WriteInFile(const void* data, size_t size);
  void Close(const std::string& archiveComment = std::string());

  // The file's last-write time and its attributes (DOS read-only when the
  // owner may not write) into `info`; false when the file cannot be examined.
  static bool ReadFileStatus(ZipFileInfo& info, int fd);
  static bool ReadFileStatus(ZipFileInfo& info, const std::string& path);

 private:
  void FinishEntry();
  void WriteAll(const void* data, size_t size);
  void FlushOutput();

  std::vector<unsigned char> central_;  // the central directory, built in memory
  z_stream stream_{};
  bool streamInitialised_ = false;
  uint64_t localHeaderOffset_ = 0;
  std::vector<unsigned char> centralHeader_;
  std::vector<unsigned char> output_;
  uint32_t crc_ = 0;
  uint64_t position_ = 0;
  bool entryOpen_ = false;
  uint32_t entries_ = 0;
};

}  // namespace tkr
