#pragma once
// Unpacking archive entries without letting an entry name decide where bytes
// land. Names from an archive are outside input: a name may only describe a
// path below the target folder. Folders on the way are created and entered one
// at a time without following symbolic links, and every file is written under
// a temporary name and put in place only when it is complete, so a refused or
// damaged entry leaves nothing behind. Unpacked files never get execute or
// set-id bits.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tkr::archive {

// The process's umask, read without changing it.
mode_t CurrentUmask();

// An entry name as it may be shown in a message: control characters become "?".
std::string PrintableName(std::string_view name);

// Why an entry name was refused.
enum class NameProblem {
  kNone,
  kEmpty,             // nothing left after removing "." components
  kAbsolute,          // starts with "/" or "\"
  kDriveLetter,       // "C:..."
  kParentReference,   // a ".." component
  kControlCharacter,  // bytes below 0x20 or 0x7F
  kTooLong,           // a component over 255 bytes or the whole over 4000
};

struct ConfinedName {
  NameProblem problem = NameProblem::kNone;
  std::vector<std::string> parts;  // the path below the target, one component each
  bool folder = false;             // the name ended in a separator
  bool ok() const { return problem == NameProblem::kNone; }
  std::string Relative() const;    // parts joined with "/"
};

// Confines an archive entry name. Both "/" and "\" separate components (archives
// made on Windows use either); empty and "." components are dropped; a leading
// "." of a component becomes "_" so that nothing unpacks as a hidden file.
ConfinedName ConfineEntryName(std::string_view raw);

// Why writing an entry failed.
enum class OutputProblem {
  kNone,
  kBadName,          // see ConfinedName::problem
  kTargetMissing,    // the target folder cannot be opened
  kLinkInTheWay,     // a symbolic link (or another non-folder) where a folder is needed
  kCannotCreateFolder,
  kCannotCreateFile,
  kWriteFailed,
  kCannotPutInPlace, // the final rename failed (for example a folder of that name exists)
};

// What to do when the final name is already taken.
enum class ExistingFile {
  kReplace,  // replace it atomically (a link there is replaced, never followed)
  kUnique,   // pick "name-1.ext", "name-2.ext", ...
};

// Creates the folders of `name` below `target` (for folder entries).
OutputProblem MakeConfinedFolder(const std::string& target, const ConfinedName& name, int* err = nullptr);

// One file being unpacked: written as a file without a name in its final
// folder (a hidden temporary name where the file system has no such files),
// then put in place by Commit. A process killed meanwhile leaves nothing, or
// a hidden name that the next Open in that folder removes.
class ConfinedFile {
 public:
  ConfinedFile() = default;
  ~ConfinedFile();  // discards an uncommitted file
  ConfinedFile(const ConfinedFile&) = delete;
  ConfinedFile& operator=(const ConfinedFile&) = delete;

  OutputProblem Open(const std::string& target, const ConfinedName& name, ExistingFile existing);
  bool Write(const void* data, size_t size);
  // Permission bits (execute and set-id bits and what the umask forbids are
  // dropped) and the modification time; applied before Commit.
  void SetMode(mode_t mode);
  void SetModificationTime(int64_t seconds);
  // Moves the finished file to its final name; the path it got is FinalPath().
  // For a taken name (kUnique) the numbers are tried from 1, or from after
  // `*lastNumber` when given, which then receives the number taken: an archive
  // with thousands of entries of one name must not retry every number before
  // each new one.
  OutputProblem Commit(int* lastNumber = nullptr);
  void Discard();

  const std::string& FinalPath() const { return finalPath_; }
  int Error() const { return err_; }

 private:
  // Links the unnamed file into the folder under `name`; 0 or -1 (errno).
  int LinkUnnamed(const char* name);
  OutputProblem CommitUnnamed(int* lastNumber);

  int dirFd_ = -1;
  int fd_ = -1;
  bool unnamed_ = false;  // made with O_TMPFILE: no name until Commit
  std::string folderPath_;  // with a trailing "/"
  std::string fileName_;
  std::string tempName_;
  std::string finalPath_;
  ExistingFile existing_ = ExistingFile::kUnique;
  int err_ = 0;
};

}  // namespace tkr::archive
