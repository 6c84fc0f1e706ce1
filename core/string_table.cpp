/*
 * Keeps the program's message texts in one in-memory table and hands out copies of them by number.
 * A request goes through LoadString to Table, which builds the map at the first request and
 * returns the same one afterwards; nothing changes it later, so threads read it without a lock.
 * Texts are stored raw: filling a %s or joining a message that is split over several ids is left
 * to the caller. An id without an entry gives an empty string, not an error, so a new id in the
 * header needs its text here as well.
 */
#include "core/string_table.h"

#include <unordered_map>

namespace tkr {

namespace {
// The map sits inside a function rather than at file scope so that it is built when first asked
// for. A static object in another source file can therefore load a message from its constructor,
// whatever order the files are initialised in. The language guards that first build: if two
// threads arrive together, one builds the map and the other waits.
const std::unordered_map<int, const char*>& Table() {
  // The values point to string literals, which last as long as the program, so the map holds no
  // copies of the texts. Blanks at the end of a text count: "Can't start " ends in one because the
  // program's name follows directly, while the misc.ini text ends in a colon and the caller adds
  // the blank. Long texts are adjacent literals joined with nothing between them, so where a split
  // falls between two words, one of the pieces must carry the blank. An id listed twice still
  // compiles, but one of its two texts is dropped.
  static const std::unordered_map<int, const char*> table = {
      {str::kAlreadyRunningQuestion,
       " is already running!, do you want to start another process (not recommended) ?"},
      {str::kCantSetWorkingFolder, "Can't change to the working folder "},
      {str::kCantHandOverFiles,
       "Another Tarnwick Rovadididi is running, and the files could not be handed over to it."},
      {str::kInstanceChannelFailed, "Other copies of the program cannot reach this one: "},
      {str::kCantOpenHelpFile, "Can't open the help file "},
      {str::kLogFileErrorCaption, "Log File Error"},
      {str::kErrorLogFileErrorCaption, "Error Log File Error"},
      {str::kMoveLogFileErrorCaption, "Move Log File Error"},
      {str::kFtpLogFileErrorCaption, "FTP Log File Error"},
      {str::kFtpErrorLogFileErrorCaption, "FTP Error Log File Error"},
      {str::kCantAppendPrintLog, "Can't open print.log for append"},
      {str::kCantAppendTkvLog, "Can't open tkv.log for append"},
      {str::kCantAppendEmailLog, "Can't open email.log for append"},
      {str::kCantWriteEmailLog, "Can't open email.log for writing"},
      {str::kCantAppendErrorLog, "Can't open error.log for append"},
      {str::kCantWriteErrorLog, "Can't open error.log for writing"},
      {str::kCantAppendMoveLog, "Can't open move.log for append"},
      {str::kCantWriteMoveLog, "Can't open move.log for writing"},
      {str::kCantAppendFtpLog, "Can't open ftp.log for append"},
      {str::kCantWriteFtpLog, "Can't open ftp.log for writing"},
      {str::kCantAppendFtpErrorLog, "Can't open ftp-error.log for append"},
      {str::kCantWriteFtpErrorLog, "Can't open ftp-error.log for writing"},
      {str::kRunningAsService, "Running as a service"},
      {str::kCantStoreSettingsPassword, "The settings password could not be stored; the lock is unchanged."},
      {str::kCantSavePasswordSettings, "The settings password file could not be saved: "},
      {str::kMonitorStoppedForService,
       "Monitor has been stopped so it doesn't interfere with the service at the same time\n\n"
       "NOTE: The service process will automatically start the monitor."},
      {str::kMonitorStopped, "Monitor Stopped"},
      {str::kMonitorStarted, "Monitor Started"},
      {str::kNoMonitorsSetup, "No monitors setup, go into options menu-->Directory Monitor Setup"},
      {str::kCantStartProgram, "Can't start "},
      {str::kNoTaskManager,
       "No task manager was found (looked for gnome-system-monitor, plasma-systemmonitor, ksysguard, "
       "mate-system-monitor, xfce4-taskmanager and lxtask)."},
      {str::kServiceIniReadError, "An error occured reading the TKVNTService.ini, click 'Cancel' to quit."},
      {str::kServiceIniTooLong, "Something is wrong with TKVNTService.ini file, too long!"},
      {str::kServiceIniUpdateError, "Error updating TKVNTService.ini file, error code: "},
      {str::kRunningConfigOnly, "Running in configuration mode only"},
      {str::kRunningConfigOnlyService, "Running in configuration mode only due to service already running"},
      {str::kPrinterSetTo, "Printer set to: "},
      {str::kNoPrinterPart1,
       "ERROR! No default printer!\n\nNo printers are installed or Windows isn't allowing access due to "
       "permissions issues!\nTo resolve this first quit application and restart by double clicking on "
       "\"Tarnwick"},
      {str::kNoPrinterPart2,
       "\" icon on desktop (it will run in elevated permissions mode), if you still get this later then try "
       "right mouse on the \"Tarnwick"},
      {str::kNoPrinterPart3, "\" icon and select \"Run as Adminsitrator\""},
      {str::kDropStopsMonitorCaption, "WARNING! Monitor & Scheduler have to be turned off"},
      {str::kDropStopsMonitor,
       "You can not print and monitor/schedule at the same time!\n\nBoth have been turned off automatically, "
       "press OK to continue"},
      {str::kDropNotAdded,
       "These dropped items were not added to the list (missing, or a path too long for the system):\n"},
      {str::kToolTipClose, "Close & Exit Tarnwick Rovadididi"},
      {str::kToolTipPrint, "Print documents selected as 'Yes' in the file list"},
      {str::kToolTipList,
       "Drag & Drop files into here or select the 'File' Menu-->Bulk Load Files\r\nfor extra file options right "
       "mouse on file in this list."},
      {str::kWorkersCaption, "Processing"},
      {str::kPrintWorkersStillRunning,
       "Print threads still processing/spooling, do you want to stop all print processing?"},
      {str::kMonitorWorkersStillRunning,
       "Print threads still processing/spooling from monitor, do you want to stop all monitor processing?"},
      {str::kOnlyANonService, "Only a non service can do this operation"},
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
      {str::kCantSaveDefaultAddonSetup, "Can't save to default_addon_setup.ini file."},
      {str::kCantSaveDefaultProcessingSetup, "Can't save to default_processing_setup.ini file."},
      {str::kCantSaveMiscSettings, "Can't save to misc.ini file in path:"},
      {str::kPleaseEnterInteger, "Please enter an integer."},
      {str::kRawPdfWarning,
       "This setting is for high end printers that support PDF natively, if you get garbage then your printer "
       "doesn't support PDF format on it's hardware."},
      {str::kRawTifWarning,
       "This setting is for high end printers that support TIFF natively, if you get garbage then your printer "
       "doesn't support TIFF format on it's hardware."},
      {str::kDefaultPrinterNextStart,
       "This setting will take effect the next time this program is started, please quit now and run again if you "
       "want to save your default printer before printing."},
      {str::kTypesLimitReached, "25 types limit reached!"},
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
      {str::kMoveDeleteErrorCaption, "Delete Source File Error"},
      {str::kMoveDeleteError,
       "File didn't delete, please check acrobat isn't open or other software isn't using it or TKR doesn't have "
       "permissions to remove it.\n\nFROM:"},
      {str::kMoveDeleteLogHint,
       "\n\nto log this instead of popup go into General options and turn on 'Log move file, rename & can't prrint "
       "errors to error log'"},
      {str::kMoveErrorCaption, "Move Error"},
      {str::kMoveDidntMove, "File didn't move\n\nFROM:"},
      {str::kMoveTo, "to"},
      {str::kMoveLogHint,
       "to log this instead of popup go into General options and turn on error log, note: this message will not "
       "show in NT service mode."},
      {str::kMoveRenameErrorCaption, "Rename Error"},
      {str::kMoveDidntRename, "File didn't rename, please check acrobat\n\nFROM:"},
      {str::kMoveRenameLogHint, "to log this instead of popup go into General options and turn on error log"},
      {str::kMoveLimitCaption, "Limit Reached!"},
      {str::kMoveLimit, "Sorry same name limit reached!,\nyou must delete some of the old versions to continue."},
      {str::kMoveRefusedParent, "The Move To folder is refused, a name in it leads out of the folder (\"..\"): "},
      {str::kSetupCantOpen, "Can't open"},
      {str::kSetupFileWord, "file"},
      {str::kErrorCaption, "Error"},
      {str::kScheduleNoJob, "No Jobfile or Scan Dir, Use must browse for one"},
      {str::kScheduleScanAndJob, "You can't scan a folder and load a .job file in the same schedule"},
      {str::kScheduleNoPrinter, "No Printer Name Set, Use must select one"},
      {str::kBackupComplete, "Backup Complete!\r\n\r\nBackup saved to file:"},
      {str::kRestoreComplete, "Restore complete!\r\nSettings will be loaded."},
      {str::kNoProInstall, "No Tarnwick Pro install found to migrate from!"},
      {57685, "Failed!"},  // printer list: a queue refused to remove its jobs
  };
  // A reference has to be returned here, not a copy: LoadString calls this function more than once
  // in a lookup and compares an iterator from one call with the end of another. Both must belong
  // to the same map, or the comparison is undefined.
  return table;
}
}  // namespace

// The result is the caller's own string and can be extended. A failed move, for example, is put
// together from two ids: 4504 gives "File didn't move", an empty line and "FROM:"; the caller adds
// a blank, the file and a line break, then 4505, which is "to", a blank and the target. For 1110
// the result still holds %s where the folder belongs, so the number of %s marks in a text must
// stay in step with the values its caller supplies.
std::string LoadString(int id) {
  // The lookup must cope with a missing id: at() would throw, possibly while some other error is
  // being reported, and operator[] does not exist on a const map.
  auto it = Table().find(id);
  // The end test comes first because reading the entry at the end position is undefined. No text
  // in the table is empty, so an empty result means an unknown id: 1001, for instance, lies in the
  // gap between 1000 and 1003 and gives "". A null text must not be entered, as a std::string
  // cannot be built from a null pointer.
  return it == Table().end() ? std::string() : std::string(it->second);
}

}  // namespace tkr
