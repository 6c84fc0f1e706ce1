#pragma once
// The program's message texts, by string id. Every message a user can see is
// kept here once, so the texts stay exactly as the program words them.
#include <string>

namespace tkr {

// The text of a string id; "" for an unknown id.
std::string LoadString(int id);

// String ids. Keep them grouped by the subsystem that shows them.
namespace str {
enum : int {
  // Application shell
  kAlreadyRunningQuestion = 1000,
  kCantSetWorkingFolder = 1003,   // followed by the folder and the reason
  kCantHandOverFiles = 1004,
  kInstanceChannelFailed = 1005,  // followed by the reason
  kCantOpenHelpFile = 1006,       // followed by the path and the reason
  // Start-up, window shell and close of the main window
  kLogFileErrorCaption = 1020,
  kErrorLogFileErrorCaption = 1021,
  kMoveLogFileErrorCaption = 1022,
  kFtpLogFileErrorCaption = 1023,
  kFtpErrorLogFileErrorCaption = 1024,
  kCantAppendPrintLog = 1025,
  kCantAppendTkvLog = 1026,
  kCantAppendEmailLog = 1027,
  kCantWriteEmailLog = 1028,
  kCantAppendErrorLog = 1029,
  kCantWriteErrorLog = 1030,
  kCantAppendMoveLog = 1031,
  kCantWriteMoveLog = 1032,
  kCantAppendFtpLog = 1033,
  kCantWriteFtpLog = 1034,
  kCantAppendFtpErrorLog = 1035,
  kCantWriteFtpErrorLog = 1036,
  kRunningAsService = 1040,
  kRunningConfigOnly = 1041,
  kRunningConfigOnlyService = 1042,
  kPrinterSetTo = 1043,           // followed by the printer name
  kNoPrinterPart1 = 1044,         // then the edition word, part 2, the edition word, part 3
  kNoPrinterPart2 = 1045,
  kNoPrinterPart3 = 1046,
  kDropStopsMonitorCaption = 1050,
  kDropStopsMonitor = 1051,
  kDropNotAdded = 1052,           // followed by one path a line
  kToolTipClose = 1055,
  kToolTipPrint = 1056,
  kToolTipList = 1057,
  kWorkersCaption = 1060,
  kPrintWorkersStillRunning = 1061,
  kMonitorWorkersStillRunning = 1062,
  kOnlyANonService = 1063,
  // Main loop and debug trace
  kFirstStartMigrateQuestion = 1300,
  kFirstStartMigrateCaption = 1301,
  kDebugStartedCaption = 1302,
  kDebugStartedText = 1303,
  // Logs and shell helpers of the application shell
  kLogConvertCaption = 1100,
  kCantOpenPrintLogBak = 1101,
  kCantOpenPrintLog = 1102,
  kFolderInvalid = 1110,          // %s: the folder
  kFolderCreateQuestion = 1111,   // %s: the folder
  kFolderCannotCreate = 1112,     // %s: the folder
  // Settings lock and the service menu
  kCantStoreSettingsPassword = 1400,
  kCantSavePasswordSettings = 1401,  // followed by the reason
  kMonitorStoppedForService = 1410,
  kMonitorStopped = 1411,
  kMonitorStarted = 1412,
  kNoMonitorsSetup = 1413,
  kCantStartProgram = 1414,          // followed by the program and the reason
  kNoTaskManager = 1415,
  // Settings files
  kCantSaveGeneralSetup = 2000,
  kCantSaveDefaultAddonSetup = 2001,
  kCantSaveDefaultProcessingSetup = 2002,
  kCantSaveMiscSettings = 2003,  // followed by a blank and the settings folder
  // Option dialogs
  kPleaseEnterInteger = 2020,
  kRawPdfWarning = 2021,
  kRawTifWarning = 2022,
  kDefaultPrinterNextStart = 2023,
  kTypesLimitReached = 2024,
  // Service setup (the service runner's settings file)
  kServiceIniReadError = 2010,
  kServiceIniTooLong = 2011,
  kServiceIniUpdateError = 2012,  // followed by the reason
  // Document handlers: PDF print settings
  kCantSavePdfPrintSettings = 6300,  // %s: the file's path
  // Document handlers: zip archives (each text is followed by the archive or file path)
  kZipBadArchive = 6330,
  kZipCrcError = 6331,
  kZipBadParameter = 6332,
  kZipTooLarge = 6333,
  kZipDataError = 6334,
  kZipCantOpen = 6335,
  kZipCantCreate = 6336,
  kZipCantRead = 6337,
  kZipCantWrite = 6338,
  // Document handlers: unpacking archive entries (followed by the entry name)
  kUnpackBadName = 6340,
  kUnpackNotAFile = 6341,
  kUnpackLinkInTheWay = 6342,
  kUnpackTooLarge = 6343,
  kUnpackCantCreate = 6344,
  kUnpackCantWrite = 6345,
  kUnpackNoFolder = 6346,
  // Print engine: moving, copying and deleting a printed file
  kMoveDeleteErrorCaption = 4500,
  kMoveDeleteError = 4501,          // followed by " ", the file and kMoveDeleteLogHint
  kMoveDeleteLogHint = 4502,
  kMoveErrorCaption = 4503,         // followed by " " and the reason
  kMoveDidntMove = 4504,            // followed by " ", the file, "\n", kMoveTo, " ", the target
  kMoveTo = 4505,
  kMoveLogHint = 4506,
  kMoveRenameErrorCaption = 4507,
  kMoveDidntRename = 4508,          // followed like kMoveDidntMove
  kMoveRenameLogHint = 4509,
  kMoveLimitCaption = 4510,
  kMoveLimit = 4511,
  kMoveRefusedParent = 4512,        // followed by the target
  // Folder monitoring: the monitor settings file
  kSetupCantOpen = 57710,           // followed by " ", the path, " ", kSetupFileWord and "."
  kSetupFileWord = 57711,
  // Scheduler editor and the whole settings set
  kErrorCaption = 57706,
  kScheduleNoJob = 57745,
  kScheduleScanAndJob = 57746,
  kScheduleNoPrinter = 57747,
  kBackupComplete = 57670,          // followed by " " and the archive
  kRestoreComplete = 57671,
  kNoProInstall = 57640,
};
}  // namespace str

}  // namespace tkr
