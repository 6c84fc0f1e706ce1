#pragma once
// The UnRAR library's calls, as our own layer: listing and unpacking RAR 4 and
// RAR 5 archives with libarchive doing the decompression. Calls, structures
// and result codes follow UnRAR's published interface; Windows types are
// replaced by plain ones and names are UTF-8.
//
// Entry names are outside input: an entry unpacks only below its destination
// folder (no "..", no absolute names, no drive letters, no links followed),
// links and special files are refused, no execute or set-id bit is given, and
// the bytes unpacked from one archive are capped. A file is put in place only
// once its data and its CRC-32 checked out. An existing file of the same name
// is replaced (atomically; a link there is replaced, never followed).
#include <cstdint>

namespace tkr {

// Result codes.
inline constexpr int ERAR_SUCCESS = 0;
inline constexpr int ERAR_END_ARCHIVE = 10;
inline constexpr int ERAR_NO_MEMORY = 11;
inline constexpr int ERAR_BAD_DATA = 12;
inline constexpr int ERAR_BAD_ARCHIVE = 13;
inline constexpr int ERAR_UNKNOWN_FORMAT = 14;
inline constexpr int ERAR_EOPEN = 15;
inline constexpr int ERAR_ECREATE = 16;
inline constexpr int ERAR_ECLOSE = 17;
inline constexpr int ERAR_EREAD = 18;
inline constexpr int ERAR_EWRITE = 19;
inline constexpr int ERAR_SMALL_BUF = 20;
inline constexpr int ERAR_UNKNOWN = 21;
inline constexpr int ERAR_MISSING_PASSWORD = 22;

// Open modes.
inline constexpr unsigned RAR_OM_LIST = 0;
inline constexpr unsigned RAR_OM_EXTRACT = 1;

// RARProcessFile operations.
inline constexpr int RAR_SKIP = 0;
inline constexpr int RAR_TEST = 1;
inline constexpr int RAR_EXTRACT = 2;

// Archive flags (RAROpenArchiveDataEx::Flags).
inline constexpr unsigned ROADF_VOLUME = 0x0001;
inline constexpr unsigned ROADF_COMMENT = 0x0002;
inline constexpr unsigned ROADF_LOCK = 0x0004;
inline constexpr unsigned ROADF_SOLID = 0x0008;
inline constexpr unsigned ROADF_NEWNUMBERING = 0x0010;
inline constexpr unsigned ROADF_SIGNED = 0x0020;
inline constexpr unsigned ROADF_RECOVERY = 0x0040;
inline constexpr unsigned ROADF_ENCHEADERS = 0x0080;
inline constexpr unsigned ROADF_FIRSTVOLUME = 0x0100;

// Entry flags (RARHeaderData::Flags).
inline constexpr unsigned RHDF_SPLITBEFORE = 0x01;
inline constexpr unsigned RHDF_SPLITAFTER = 0x02;
inline constexpr unsigned RHDF_ENCRYPTED = 0x04;
inline constexpr unsigned RHDF_SOLID = 0x10;
inline constexpr unsigned RHDF_DIRECTORY = 0x20;

// Callback messages. Only UCM_PROCESSDATA is ever sent: the layer cannot
// decrypt (an encrypted entry fails with ERAR_MISSING_PASSWORD) nor join
// volumes (an entry continued in another volume fails with ERAR_EOPEN).
enum UNRARCALLBACK_MESSAGES { UCM_CHANGEVOLUME = 0, UCM_PROCESSDATA = 1, UCM_NEEDPASSWORD = 2 };
// UCM_PROCESSDATA: p1 points to the unpacked bytes, p2 is their count; a
// result of -1 stops the entry (RARProcessFile then gives ERAR_UNKNOWN).
using UNRARCALLBACK = int (*)(unsigned msg, intptr_t userData, intptr_t p1, intptr_t p2);

struct RAROpenArchiveDataEx {
  const char* ArcName = nullptr;
  unsigned OpenMode = RAR_OM_LIST;
  unsigned OpenResult = 0;
  char* CmtBuf = nullptr;      // receives the archive comment, zero-terminated
  unsigned CmtBufSize = 0;
  unsigned CmtSize = 0;        // bytes placed in CmtBuf, the zero included
  unsigned CmtState = 0;       // 0 none, 1 read, ERAR_SMALL_BUF cut short, ERAR_UNKNOWN_FORMAT unreadable
  unsigned Flags = 0;          // ROADF_*
  UNRARCALLBACK Callback = nullptr;
  intptr_t UserData = 0;
};

struct RARHeaderData {
  char ArcName[1024];
  char FileName[1024];  // the name the entry unpacks under, below the destination
  unsigned Flags;
  unsigned PackSize;
  unsigned UnpSize;
  unsigned HostOS;
  unsigned FileCRC;
  unsigned FileTime;  // DOS date and time
  unsigned UnpVer;
  unsigned Method;
  unsigned FileAttr;
  char* CmtBuf;
  unsigned CmtBufSize;
  unsigned CmtSize;
  unsigned CmtState;
};

struct RARHeaderDataEx {
  char ArcName[1024];
  char FileName[1024];
  unsigned Flags;
  unsigned PackSize;
  unsigned PackSizeHigh;
  unsigned UnpSize;
  unsigned UnpSizeHigh;
  unsigned HostOS;
  unsigned FileCRC;
  unsigned FileTime;
  unsigned UnpVer;
  unsigned Method;
  unsigned FileAttr;
  char* CmtBuf;
  unsigned CmtBufSize;
  unsigned CmtSize;
  unsigned CmtState;
  unsigned DictSize;  // KiB
  unsigned RedirType;
};

struct RarArchive;
using RarHandle = RarArchive*;

// Null on failure, with the reason in data->OpenResult.
RarHandle RAROpenArchiveEx(RAROpenArchiveDataEx* data);
int RARCloseArchive(RarHandle archive);
// The next entry's header; ERAR_END_ARCHIVE after the last one.
int RARReadHeader(RarHandle archive, RARHeaderData* header);
int RARReadHeaderEx(RarHandle archive, RARHeaderDataEx* header);
// Skips, tests or unpacks the entry whose header was read last. destPath is
// the destination folder (the working folder when null or empty); destName,
// when given, is the full path for this one file instead.
int RARProcessFile(RarHandle archive, int operation, const char* destPath, const char* destName);
void RARSetCallback(RarHandle archive, UNRARCALLBACK callback, intptr_t userData);

// The most bytes one archive may unpack or test (default 4 GiB); entries that
// claim or produce more fail with ERAR_ECREATE.
void RARSetUnpackLimit(RarHandle archive, uint64_t bytes);

}  // namespace tkr
