#pragma once
// GeneralSetup: the general settings record of the main program and its file
// "general_setup.ini" in the settings folder (94 keys in a fixed order).
//
// Every other part of the program reads these fields in place; whoever
// changes one calls SaveGeneralSetup. Flags are ints 0 or 1. Eight keys name
// the off state of a flag that is on by default (DONTCLOSEACROBAT, ...): the
// field holds the "on" sense and the file carries the key only when it is
// off. EXTRACTZIP on means archives are NOT extracted, DELETEZIPFILES on
// means extracted archives are NOT deleted.
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_file.h"

namespace tkr {

class GeneralSetup {
 public:
  GeneralSetup();

  // Assigns the defaults (except the kept values), then reads the file.
  // 0 when read, -2 when it cannot be opened (the defaults stay). No message,
  // except for a stored open password this run cannot decrypt: that is
  // reported (LastError too), and kept so that a save writes it back.
  int LoadGeneralSetup();
  // Rewrites the file. 0 when written, and also when settings writes are off;
  // -1 when it cannot be written (the message "Can't save to
  // general_setup.ini file." is shown unless in service mode). The thread
  // counts are clamped first, in memory too.
  int SaveGeneralSetup();

  // The file's path (settings folder + "general_setup.ini").
  static std::string FilePath();

  // False while the record does not hold what its file says: before the
  // first load, and after a load that found the file but could not read it.
  // A save then refuses to overwrite the file.
  bool Loaded() const { return loaded_; }

  // Keeps the two flags of the spooler-check type list in step with its text.
  void SetDontCheckTypesList(std::string text);

  // --- the values, in file order (key in the comment) ---
  int showPromptContinueAfterLoadingJobFiles = 0;  // SHOWPROMPTCONTINUEAFTERLOADINGJOBFILES
  int useAdobePrintTo = 0;                         // USEADOBEPRINTTO
  int noPdfPages = 0;                              // NOPDFPAGES
  int closeAcrobat = 1;                            // DONTCLOSEACROBAT (written when 0)
  int closeAcrobatList = 1;                        // DONTCLOSEACROBATLIST (written when 0)
  int closeAcrobatPrs = 1;                         // DONTCLOSEACROBATPRS (written when 0)
  int removeItem = 0;                              // REMOVEITEM
  int pageMask = 0;                                // PAGEMASK
  int pause1Before = 0;                            // PAUSE1BEFORE (kept by a load)
  int pause1After = 0;                             // PAUSE1AFTER
  int closeOfficePasswordBox = 20;                 // CLOSEOFFICEPASSWORDBOX (kept)
  int pauseMove = 0;                               // PAUSEMOVE
  std::string tempFolder = "Temp";                 // TEMPFOLDER (kept)
  int closeAcrobatEveryFile = 0;                   // CLOSEACROBATEVERYFILE
  int printChangeDelayAllowance = 0;               // PRINTCHANGEDELAYALLOWANCE
  int showPrinterAttention = 0;                    // SHOWPRINTERATTENTION
  int errorLog = 0;                                // ERRORLOG (on after every load in service mode)
  int generateReports = 0;                         // GENERATEREPORTS
  int useXpPhoto = 1;                              // NOXPPHOTO (written when 0)
  int waitBat = 0;                                 // WAITBAT
  int waitSpoolClearBeforePrint = 0;               // WAITSPOOLCLEARBEFOREPRINT
  int quietMode = 0;                               // QUIETMODE
  int waitForPrinter = 0;                          // WAITFORPRINTER
  int noShareViolationCheck = 0;                   // NOSHAREVIOLATIONCHECK
  int clearPrintLog = 0;                           // CLEARPRINTLOG
  int clearErrorLog = 0;                           // CLEARERRORLOG
  int clearEmailLog = 0;                           // CLEAREMAILLOG
  int clearMoveLog = 0;                            // CLEARMOVELOG
  int clearFtpLog = 0;                             // CLEARFTPLOG
  int clearFtpErrorLog = 0;                        // CLEARFTPERRORLOG
  int clearTkrLog = 0;                             // CLEARTKRLOG
  int copiesPrompt = 0;                            // COPIESPROMPT (kept)
  int useInternalPostscript = 1;                   // DONTUSEINTERNALPOSTSCRIPT (written when 0)
  int useInternalTif = 0;                          // USEINTERNALTIF
  int useInternalPdf = 0;                          // USEINTERNALPDF
  int useInternalSpl = 0;                          // USEINTERNALSPL
  int useInternalZpl = 0;                          // USEINTERNALZPL
  int useInternalHpgl = 0;                         // USEINTERNALHPGL
  int useInternalEpl = 0;                          // USEINTERNALEPL
  int useInternalPcl = 1;                          // DONTUSEINTERNALPCL (written when 0)
  int useInternalTxt = 0;                          // USEINTERNALTXT
  int useRawFileTitle = 0;                         // USERAWFILETITLE
  int checkPrinterIsValid = 0;                     // CHECKPRINTERISVALID
  int useInternalPrn = 1;                          // DONTUSEINTERNALPRN (written when 0)
  int hpClickOk = 0;                               // HPCLICKOK
  int defaultPrinter = 0;                          // DEFAULTPRINTER
  int dontCheckSpoolerForPrint = 0;                // DONTCHECKSPOOLERFORPRINT
  int removeMonitoredList = 1;                     // DONTREMOVEMONITOREDLIST (written when 0)
  int generateAndPrintList = 0;                    // GENERATEANDPRINTLIST
  int extraMoveRetry = 0;                          // EXTRAMOVERETRY
  int timeAllow = 14000;                           // TIMEALLOW (written when at least 5000)
  int socketPort = 2000;                           // SOCKETPORT (written when not 2000)
  // SOCKETALLOW: the network log viewers let in, IPv4 addresses or ranges
  // ("192.168.1.20, 10.0.0.0/24"); empty lets in the loopback addresses only.
  std::string socketAllow;                         // SOCKETALLOW (written when not empty)
  std::string screen = "Default Size";             // SCREEN
  int startupRectTop = 0;                          // STARTUPRECT top (kept)
  int startupRectBottom = 0;                       // STARTUPRECT bottom (kept)
  int startupRectLeft = 0;                         // STARTUPRECT left (kept)
  int startupRectRight = 0;                        // STARTUPRECT right (kept)
  int noSplash = 0;                                // NOSPLASH
  int loadColPos = 0;                              // LOADCOLPOS
  int printCopies = 1;                             // PRINTCOPIES
  int printCopiesRepeat = 1;                       // PRINTCOPIESREPEAT
  std::string setupIni;                            // SETUPINI
  std::string moveToDlg;                           // MOVETODLG (kept)
  int alwaysMoveTo = 0;                            // ALWAYSMOVETO
  int logFontSize = 7;                             // LOGFONTSIZE
  int printPriority = 0;                           // PRINTPRIORITY (kept)
  int decreasePrintPriority = 0;                   // DECREASEPRINTPRIORITY (kept)
  int snapshotRestore = 0;                         // SNAPSHOTRESTORE
  int snapshotPromptUser = 0;                      // SNAPSHOTPROMPTUSER
  int onErrorPrintOneMoreTime = 0;                 // ONERRORPRINTONEMORETIME
  int onErrorHangPrintOneMoreTime = 0;             // ONERRORHANGPRINTONEMORETIME
  int hangTimer = 5;                               // HANGTIMER (at least 2 when read)
  int extractZip = 0;                              // EXTRACTZIP (on: do NOT extract)
  int deleteZipFiles = 0;                          // DELETEZIPFILES (on: do NOT delete)
  std::string unzipFolder;                         // UNZIPFOLDER
  int dontAddExtractedFilesToList = 0;             // DONTADDEXTRACTEDFILESTOLIST
  int dontCreateTempZipSubfolder = 0;              // DONTCREATETEMPZIPSUBFOLDER
  int dontRetryPdf = 0;                            // DONTRETRYPDF
  int alwaysAppend = 0;                            // ALWAYSAPPEND
  int dontPrintPdfIfZeroCount = 0;                 // DONTPRINTPDFIFZEROCOUNT
  int cleanPdf = 0;                                // CLEANPDF
  int forceAdobePrintPdf = 0;                      // FORCEADOBEPRINTPDF
  int dontPrintToDefaultPdf = 0;                   // DONTPRINTTODEFAULTPDF
  int dontUseIntPrintingPdf = 0;                   // DONTUSEINTPRINTINGPDF
  int dontPdfAutoRotate = 0;                       // DONTPDFAUTOROTATE
  int rotateAntiClock = 0;                         // ROTATEANTICLOCK
  unsigned char pdfRenderer = 0;                   // PDFRENDERER
  int pdfFitToPaper = 0;                           // PDFFITTOPAPER
  int dontPdfShrinkLarge = 0;                      // DONTPDFSHRINKLARGE
  std::string useOpenPassword;                     // USEOPENPASSWORD (plain here, protected in the file)
  int dontExtractPortfolioPdf = 0;                 // DONTEXTRACTPORTFOLIOPDF
  int renamePortfolio = 0;                         // RENAMEPORTFOLIO
  int doExtractPdfAttachments = 0;                 // DOEXTRACTPDFATTACHMENTS
  std::string dontCheckTypesList;                  // DONTCHECKTYPESLIST: "%d|%d|" + "TYPE|"...
  int dontCheckTypesAll = 0;                       //   its first number (all types)
  int dontCheckTypesOnlyListed = 0;                //   its second number (only the listed types)
  int multiThreadingDisabled = 0;                  // RUVODEVOZEDARORORUVIDEDIROZAZOZ
  int rovadididiThreads = 8;                       // ROVADIDIDITHREADS (1..64)
  int rovadididiThreadsMon = 4;                    // ROVADIDIDITHREADSMON (1..32)
  // The largest download (a remote file, a web document, a whole mail) in
  // MB; 0 takes the built-in limit. Written only when set.
  int maxDownloadMb = 0;                           // MAXDOWNLOADMB

  static constexpr int kMaxPrintThreads = 64;
  static constexpr int kMaxMonitorThreads = 32;

  // Why the last load or save failed ("" when it did not).
  const std::string& LastError() const { return lastError_; }

 private:
  void AssignDefaults(bool includingKept);
  void ClampThreadCounts();

  bool loaded_ = false;
  std::string lastError_;
  settings::KeptSecret keptOpenPassword_;
};

}  // namespace tkr
