#include "core/string_table.h"

#include <unordered_map>

namespace tkr {

namespace {
const std::unordered_map<int, const char*>& Table() {
  static const std::unordered_map<int, const char*> table = {
      {str::kAlreadyRunningQuestion,
       " is already running!, do you want to start another process (not recommended) ?"},
      {str::kTooManyArguments,
       "Too many command line arguments: only the first 255 are used. Arguments left out: "},
      {str::kArgumentTooLong,
       "A command line argument longer than 511 characters was left out: "},
      {str::kCantSetWorkingFolder, "Can't change to the working folder "},
      {str::kCantHandOverFiles,
       "Another Tarnwick Rovadididi is running, and the files could not be handed over to it."},
      {str::kInstanceChannelFailed, "Other copies of the program cannot reach this one: "},
      {str::kCantOpenHelpFile, "Can't open the help file "},
      {str::kFirstStartMigrateQuestion,
       "Do you want to migrate/copy all settings from Tarnwick Pro to Rovadididi?"},
      {str::kFirstStartMigrateCaption, "Migrate/Copy Settings Files"},
      {str::kDebugStartedCaption, "Debug session started"},
      {str::kDebugStartedText,
       "Debug started, Please send debug.txt to support@morrowfen.com when finished printing by closing "
       "application.\n\nThank You."},
      {str::kLogConvertCaption, "Log File Convert Error"},
      {str::kCantOpenPrintLogBak, "Can't open print.log.bak"},
      {str::kCantOpenPrintLog, "Can't open print.log"},
      {str::kFolderInvalid, "The folder:\n\n%s\n\nis invalid. Please reenter."},
      {str::kFolderCreateQuestion, "The folder:\n\n%s\n\ndoes not exist. Do you want the folder to be created?"},
      {str::kFolderCannotCreate, "The folder:\n\n%s\n\ncan not be created. Please double check."},
      {str::kCantSaveGeneralSetup, "Can't save to general_setup.ini file."},
      {str::kCantSavePdfPrintSettings, "Can't save %s file."},
      {str::kZipBadArchive, "Not a zip archive, or a damaged one: "},
      {str::kZipCrcError, "CRC error (the unpacked data is damaged) in zip archive: "},
      {str::kZipBadParameter, "Zip archive used out of order or with a bad value: "},
      {str::kZipTooLarge, "Too large for a zip archive (4 GB or 65535 entries at most): "},
      {str::kZipDataError, "Damaged compressed data in zip archive: "},
      {str::kZipCantOpen, "Can't open zip archive file: "},
      {str::kZipCantCreate, "Can't create zip archive file: "},
      {str::kZipCantRead, "Can't read zip archive file: "},
      {str::kZipCantWrite, "Can't write zip archive file: "},
      {str::kUnpackBadName, "Archive entry refused, its name would leave the unpack folder: "},
      {str::kUnpackNotAFile, "Archive entry refused, links and special files are not unpacked: "},
      {str::kUnpackLinkInTheWay, "Archive entry refused, a link or file stands where its folder belongs: "},
      {str::kUnpackTooLarge, "Archive refused, its content is larger than the unpack limit: "},
      {str::kUnpackCantCreate, "Can't create unpacked file: "},
      {str::kUnpackCantWrite, "Can't write unpacked file: "},
      {str::kUnpackNoFolder, "Can't open the unpack folder: "},
  };
  return table;
}
}  // namespace

std::string LoadString(int id) {
  auto it = Table().find(id);
  return it == Table().end() ? std::string() : std::string(it->second);
}

}  // namespace tkr
