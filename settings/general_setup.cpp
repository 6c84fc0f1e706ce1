/*
 * Moves the general settings between the record and its file through one table, whose rows tie a
 * key to a field, a default and a writing rule. A load first assigns defaults, then lets the lines
 * found override them; a save walks the same table, so row order is file order. A key absent from
 * the file therefore means the default or, for a kept row, the value already in memory. The
 * loaded_ flag links both directions: a save goes ahead only after a load that succeeded or found
 * no file.
 */
#include "settings/general_setup.h"

#include <algorithm>
#include <optional>

#include "core/mode_flags.h"
#include "core/program.h"
#include "core/string_table.h"
#include "core/settings_folder.h"
#include "platform/secrets/secrets.h"
#include "core/message_box.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

// Selects how a line is read and written. For the two flag kinds and Byte the mere presence of the
// key carries the setting; InvertedFlag stores the opposite of the field.
enum class Kind { Flag, InvertedFlag, Int, Text, Byte, Secret, TypesList, Rect };

// The save compares these values for Int rows, and tests Always for text and list rows. For the
// other kinds the Kind alone settles whether a line is written.
enum class WriteWhen { On, Off, NotZero, Positive, Always, AtLeast5000, Not2000, NotEmpty, ScreenKeepsRect };

// One table entry. The member pointer that fits the kind must be set, because load and save use it
// without a check; Rect has none and works on the four startupRect fields directly.
struct Row {
  const char* key;
  Kind kind;
  WriteWhen when;
  // A kept field is not reset by a load, so it changes only when the file has a line for it.
  bool kept = false;
  int GeneralSetup::*intField = nullptr;
  std::string GeneralSetup::*textField = nullptr;
  unsigned char GeneralSetup::*byteField = nullptr;
  int defaultInt = 0;
  const char* defaultText = "";
  // A number or text line without a value: this value, or (unset) the value
  // stays as it is.
  std::optional<int> intWhenMissing = std::nullopt;
  const char* textWhenMissing = nullptr;
};

using G = GeneralSetup;

Row FlagRow(const char* key, int G::*f, bool kept = false) {
  return Row{key, Kind::Flag, WriteWhen::On, kept, f};
}
// The trailing 1 is defaultInt: the field is on until the key appears in the file.
Row InvRow(const char* key, int G::*f) { return Row{key, Kind::InvertedFlag, WriteWhen::Off, false, f, nullptr, nullptr, 1}; }
// `def` applies when the key is absent, `missing` when the key is there without a value. For
// PAUSE1AFTER that gives 0 and 2.
Row IntRow(const char* key, int G::*f, int def, WriteWhen when, bool kept = false,
           std::optional<int> missing = std::nullopt) {
  return Row{key, Kind::Int, when, kept, f, nullptr, nullptr, def, "", missing};
}
// `missing` must not be null: the load builds a std::string from it when the line has no value.
Row TextRow(const char* key, std::string G::*f, const char* def, WriteWhen when, bool kept = false,
            const char* missing = "") {
  return Row{key, Kind::Text, when, kept, nullptr, f, nullptr, 0, def, std::nullopt, missing};
}

// Built once, on first use, and constant afterwards, so the iterators and references taken by load
// and save stay valid. A new setting needs a row here, placed where its line belongs in the file.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      FlagRow("SHOWPROMPTCONTINUEAFTERLOADINGJOBFILES", &G::showPromptContinueAfterLoadingJobFiles),
      FlagRow("USEADOBEPRINTTO", &G::useAdobePrintTo),
      FlagRow("NOPDFPAGES", &G::noPdfPages),
      InvRow("DONTCLOSEACROBAT", &G::closeAcrobat),
      InvRow("DONTCLOSEACROBATLIST", &G::closeAcrobatList),
      InvRow("DONTCLOSEACROBATPRS", &G::closeAcrobatPrs),
      FlagRow("REMOVEITEM", &G::removeItem),
      FlagRow("PAGEMASK", &G::pageMask),
      IntRow("PAUSE1BEFORE", &G::pause1Before, 0, WriteWhen::NotZero, true, 0),
      IntRow("PAUSE1AFTER", &G::pause1After, 0, WriteWhen::NotZero, false, 2),
      IntRow("CLOSEOFFICEPASSWORDBOX", &G::closeOfficePasswordBox, 20, WriteWhen::Always, true, 20),
      IntRow("PAUSEMOVE", &G::pauseMove, 0, WriteWhen::NotZero, false, 0),
      TextRow("TEMPFOLDER", &G::tempFolder, "Temp", WriteWhen::Always, true, "Temp"),
      FlagRow("CLOSEACROBATEVERYFILE", &G::closeAcrobatEveryFile),
      IntRow("PRINTCHANGEDELAYALLOWANCE", &G::printChangeDelayAllowance, 0, WriteWhen::NotZero, false, 0),
      FlagRow("SHOWPRINTERATTENTION", &G::showPrinterAttention),
      FlagRow("ERRORLOG", &G::errorLog),
      FlagRow("GENERATEREPORTS", &G::generateReports),
      InvRow("NOXPPHOTO", &G::useXpPhoto),
      FlagRow("WAITBAT", &G::waitBat),
      FlagRow("WAITSPOOLCLEARBEFOREPRINT", &G::waitSpoolClearBeforePrint),
      FlagRow("QUIETMODE", &G::quietMode),
      FlagRow("WAITFORPRINTER", &G::waitForPrinter),
      FlagRow("NOSHAREVIOLATIONCHECK", &G::noShareViolationCheck),
      FlagRow("CLEARPRINTLOG", &G::clearPrintLog),
      FlagRow("CLEARERRORLOG", &G::clearErrorLog),
      FlagRow("CLEAREMAILLOG", &G::clearEmailLog),
      FlagRow("CLEARMOVELOG", &G::clearMoveLog),
      FlagRow("CLEARFTPLOG", &G::clearFtpLog),
      FlagRow("CLEARFTPERRORLOG", &G::clearFtpErrorLog),
      FlagRow("CLEARTKRLOG", &G::clearTkrLog),
      FlagRow("COPIESPROMPT", &G::copiesPrompt, true),
      InvRow("DONTUSEINTERNALPOSTSCRIPT", &G::useInternalPostscript),
      FlagRow("USEINTERNALTIF", &G::useInternalTif),
      FlagRow("USEINTERNALPDF", &G::useInternalPdf),
      FlagRow("USEINTERNALSPL", &G::useInternalSpl),
      FlagRow("USEINTERNALZPL", &G::useInternalZpl),
      FlagRow("USEINTERNALHPGL", &G::useInternalHpgl),
      FlagRow("USEINTERNALEPL", &G::useInternalEpl),
      InvRow("DONTUSEINTERNALPCL", &G::useInternalPcl),
      FlagRow("USEINTERNALTXT", &G::useInternalTxt),
      FlagRow("USERAWFILETITLE", &G::useRawFileTitle),
      FlagRow("CHECKPRINTERISVALID", &G::checkPrinterIsValid),
      InvRow("DONTUSEINTERNALPRN", &G::useInternalPrn),
      FlagRow("HPCLICKOK", &G::hpClickOk),
      FlagRow("DEFAULTPRINTER", &G::defaultPrinter),
      FlagRow("DONTCHECKSPOOLERFORPRINT", &G::dontCheckSpoolerForPrint),
      InvRow("DONTREMOVEMONITOREDLIST", &G::removeMonitoredList),
      FlagRow("GENERATEANDPRINTLIST", &G::generateAndPrintList),
      IntRow("EXTRAMOVERETRY", &G::extraMoveRetry, 0, WriteWhen::Positive),
      IntRow("TIMEALLOW", &G::timeAllow, 14000, WriteWhen::AtLeast5000),
      IntRow("SOCKETPORT", &G::socketPort, 2000, WriteWhen::Not2000),
      TextRow("SOCKETALLOW", &G::socketAllow, "", WriteWhen::NotEmpty),
      TextRow("SCREEN", &G::screen, "Default Size", WriteWhen::Always),
      Row{"STARTUPRECT", Kind::Rect, WriteWhen::ScreenKeepsRect, true},
      FlagRow("NOSPLASH", &G::noSplash),
      FlagRow("LOADCOLPOS", &G::loadColPos),
      IntRow("PRINTCOPIES", &G::printCopies, 1, WriteWhen::NotZero),
      IntRow("PRINTCOPIESREPEAT", &G::printCopiesRepeat, 1, WriteWhen::NotZero),
      TextRow("SETUPINI", &G::setupIni, "", WriteWhen::NotEmpty),
      TextRow("MOVETODLG", &G::moveToDlg, "", WriteWhen::NotEmpty, true),
      IntRow("ALWAYSMOVETO", &G::alwaysMoveTo, 0, WriteWhen::NotZero),
      IntRow("LOGFONTSIZE", &G::logFontSize, 7, WriteWhen::NotZero),
      IntRow("PRINTPRIORITY", &G::printPriority, 0, WriteWhen::Positive, true),
      FlagRow("DECREASEPRINTPRIORITY", &G::decreasePrintPriority, true),
      FlagRow("SNAPSHOTRESTORE", &G::snapshotRestore),
      FlagRow("SNAPSHOTPROMPTUSER", &G::snapshotPromptUser),
      FlagRow("ONERRORPRINTONEMORETIME", &G::onErrorPrintOneMoreTime),
      FlagRow("ONERRORHANGPRINTONEMORETIME", &G::onErrorHangPrintOneMoreTime),
      IntRow("HANGTIMER", &G::hangTimer, 5, WriteWhen::NotZero),
      FlagRow("EXTRACTZIP", &G::extractZip),
      FlagRow("DELETEZIPFILES", &G::deleteZipFiles),
      TextRow("UNZIPFOLDER", &G::unzipFolder, "", WriteWhen::NotEmpty),
      FlagRow("DONTADDEXTRACTEDFILESTOLIST", &G::dontAddExtractedFilesToList),
      FlagRow("DONTCREATETEMPZIPSUBFOLDER", &G::dontCreateTempZipSubfolder),
      FlagRow("DONTRETRYPDF", &G::dontRetryPdf),
      FlagRow("ALWAYSAPPEND", &G::alwaysAppend),
      FlagRow("DONTPRINTPDFIFZEROCOUNT", &G::dontPrintPdfIfZeroCount),
      FlagRow("CLEANPDF", &G::cleanPdf),
      FlagRow("FORCEADOBEPRINTPDF", &G::forceAdobePrintPdf),
      FlagRow("DONTPRINTTODEFAULTPDF", &G::dontPrintToDefaultPdf),
      FlagRow("DONTUSEINTPRINTINGPDF", &G::dontUseIntPrintingPdf),
      FlagRow("DONTPDFAUTOROTATE", &G::dontPdfAutoRotate),
      FlagRow("ROTATEANTICLOCK", &G::rotateAntiClock),
      Row{"PDFRENDERER", Kind::Byte, WriteWhen::On, false, nullptr, nullptr, &G::pdfRenderer},
      FlagRow("PDFFITTOPAPER", &G::pdfFitToPaper),
      FlagRow("DONTPDFSHRINKLARGE", &G::dontPdfShrinkLarge),
      Row{"USEOPENPASSWORD", Kind::Secret, WriteWhen::NotEmpty, false, nullptr, &G::useOpenPassword},
      FlagRow("DONTEXTRACTPORTFOLIOPDF", &G::dontExtractPortfolioPdf),
      FlagRow("RENAMEPORTFOLIO", &G::renamePortfolio),
      FlagRow("DOEXTRACTPDFATTACHMENTS", &G::doExtractPdfAttachments),
      Row{"DONTCHECKTYPESLIST", Kind::TypesList, WriteWhen::NotEmpty, false, nullptr, &G::dontCheckTypesList},
      FlagRow("RUVODEVOZEDARORORUVIDEDIROZAZOZ", &G::multiThreadingDisabled),
      IntRow("ROVADIDIDITHREADS", &G::rovadididiThreads, 8, WriteWhen::Always),
      IntRow("ROVADIDIDITHREADSMON", &G::rovadididiThreadsMon, 4, WriteWhen::Always),
      IntRow("MAXDOWNLOADMB", &G::maxDownloadMb, 0, WriteWhen::Positive),
  };
  return rows;
}

// The open passwords are tried one by one, so each one alone may reach an
// error text: the masking of logs and traces must know every one of them.
void RememberOpenPasswords(std::string_view joined) {
  // For "a|b" the passes hand over "a" and "b", then start becomes 4, past the size of 3, and the
  // loop ends. The `<=` lets the piece after a last bar through too, even when it is empty.
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t bar = joined.find('|', start);
    if (bar == std::string_view::npos) bar = joined.size();
    secrets::RememberSecret(joined.substr(start, bar - start));
    start = bar + 1;
  }
}

// A position past the end or a character that is no digit counts as 0, so an empty or short list
// text is fine.
int DigitAt(const std::string& text, std::size_t i) {
  return i < text.size() && text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0;
}

}  // namespace

GeneralSetup::GeneralSetup() { AssignDefaults(true); }

std::string GeneralSetup::FilePath() { return SettingsFile("general_setup.ini"); }

// The flags sit at fixed positions 0 and 2, which fits one-digit numbers: "1|0|TXT|" sets
// dontCheckTypesAll to 1 and dontCheckTypesOnlyListed to 0. Assigning the text field directly
// would leave both flags stale.
void GeneralSetup::SetDontCheckTypesList(std::string text) {
  dontCheckTypesList = std::move(text);
  dontCheckTypesAll = DigitAt(dontCheckTypesList, 0);
  dontCheckTypesOnlyListed = DigitAt(dontCheckTypesList, 2);
}

// The constructor resets every row; a load passes false and spares the kept ones.
void GeneralSetup::AssignDefaults(bool includingKept) {
  for (const Row& row : Rows()) {
    if (row.kept && !includingKept) continue;
    if (row.kind == Kind::Rect) {
      startupRectTop = startupRectBottom = startupRectLeft = startupRectRight = 0;
    } else if (row.intField) {
      this->*row.intField = row.defaultInt;
    } else if (row.byteField) {
      this->*row.byteField = 0;
    } else if (row.textField) {
      this->*row.textField = row.defaultText;
    }
  }
  // These two have no row of their own and must be reset together with the list text they come
  // from.
  dontCheckTypesAll = 0;
  dontCheckTypesOnlyListed = 0;
}

void GeneralSetup::ClampThreadCounts() {
  // The upper limit is applied first, then the lower: 100 becomes 64, and 0 or -5 becomes 1.
  rovadididiThreads = std::max(std::min(rovadididiThreads, kMaxPrintThreads), 1);
  rovadididiThreadsMon = std::max(std::min(rovadididiThreadsMon, kMaxMonitorThreads), 1);
}

int GeneralSetup::LoadGeneralSetup() {
  // Must come before the read, since the file leaves out many settings that are at their default.
  AssignDefaults(false);
  keptOpenPassword_ = {};
  lastError_.clear();
  settings::SettingsText text = settings::ReadSettingsFile(FilePath(), settings::kLineLimitSmall);
  // A missing and an unreadable file both return -2; Loaded() tells them apart, being true only
  // for the missing one.
  if (!text.Read()) {
    // A missing file is a first start: the defaults are what it would say.
    loaded_ = text.status == settings::ReadStatus::Missing;
    lastError_ = text.error;
    return -2;
  }
  for (const std::string& raw : text.lines) {
    settings::SettingsLine line = settings::ParseLine(raw);
    if (line.key.empty()) continue;
    // The key must match exactly. Unknown keys are skipped without an error; when a key is
    // repeated, the later line is applied over the earlier.
    auto row = std::find_if(Rows().begin(), Rows().end(), [&](const Row& r) { return line.key == r.key; });
    if (row == Rows().end()) continue;
    switch (row->kind) {
      // A value after the key is not looked at, so the key turns the flag on whatever follows it.
      case Kind::Flag:
        this->*row->intField = 1;
        break;
      case Kind::InvertedFlag:
        this->*row->intField = 0;
        break;
      case Kind::Byte:
        this->*row->byteField = 1;
        break;
      case Kind::Int:
        // Without a value and without a fallback in the row, the field keeps what it held,
        // normally the default assigned above: a bare HANGTIMER stays 5.
        if (line.HasValue())
          this->*row->intField = line.IntValue();
        else if (row->intWhenMissing)
          this->*row->intField = *row->intWhenMissing;
        break;
      case Kind::Text:
        this->*row->textField = line.HasValue() ? line.Value() : std::string(row->textWhenMissing);
        break;
      case Kind::Secret: {
        // Cleared first, so that a line without a value, or one that cannot be decrypted, leaves
        // no password from an earlier load or line.
        useOpenPassword.clear();
        keptOpenPassword_ = {};
        if (!line.HasValue()) break;
        // A failure does not stop the load, which still returns 0; callers learn of it from
        // LastError(). What is needed to write the stored form back goes into keptOpenPassword_.
        std::string why = settings::ReadSecret(FilePath(), line.Value(), useOpenPassword, keptOpenPassword_);
        if (why.empty())
          RememberOpenPasswords(useOpenPassword);
        else
          lastError_ = "USEOPENPASSWORD: " + why;
        break;
      }
      case Kind::TypesList:
        // Goes through the setter so the two derived flags follow the text.
        SetDontCheckTypesList(line.Value());
        break;
      case Kind::Rect: {
        int* parts[] = {&startupRectTop, &startupRectBottom, &startupRectLeft, &startupRectRight};
        // The order is top, bottom, left, right. A line with fewer values fills only the first
        // ones and leaves the others as they were.
        for (std::size_t i = 0; i < 4 && i < line.values.size(); ++i) *parts[i] = line.IntValue(i);
        break;
      }
    }
  }
  // Raises smaller values, zero and negative ones included, to 2.
  if (hangTimer < 2) hangTimer = 2;
  // Counts from a file are held within their tables' sizes from the start.
  ClampThreadCounts();
  // Overrides the file in memory, so a later save in service mode writes ERRORLOG as on.
  if (g_ServiceMode) errorLog = 1;
  loaded_ = true;
  return 0;
}

int GeneralSetup::SaveGeneralSetup() {
  ClampThreadCounts();
  // Counts as success, and LastError() keeps its earlier text because it is cleared only below.
  if (settings::SettingsWritesOff()) return 0;
  lastError_.clear();
  const std::string message = LoadString(str::kCantSaveGeneralSetup);
  settings::SettingsWriter w;
  for (const Row& row : Rows()) {
    switch (row.kind) {
      case Kind::Flag:
        w.Flag(row.key, this->*row.intField != 0);
        break;
      case Kind::InvertedFlag:
        w.Flag(row.key, this->*row.intField == 0);
        break;
      case Kind::Byte:
        w.Flag(row.key, this->*row.byteField != 0);
        break;
      case Kind::Int: {
        int v = this->*row.intField;
        // A value that fails its rule gets no line, and the next load falls back to the default: a
        // timeAllow of 3000 comes back as 14000, a printCopies of 0 as 1. A kept field such as
        // printPriority instead holds its memory value on a reload.
        bool write = row.when == WriteWhen::Always || (row.when == WriteWhen::NotZero && v != 0) ||
                     (row.when == WriteWhen::Positive && v > 0) ||
                     (row.when == WriteWhen::AtLeast5000 && v >= 5000) ||
                     (row.when == WriteWhen::Not2000 && v != 2000);
        if (write) w.Int(row.key, v);
        break;
      }
      case Kind::Text:
      case Kind::TypesList: {
        const std::string& v = this->*row.textField;
        // Rows marked Always are written even when empty; the others need some text.
        if (row.when == WriteWhen::Always || !v.empty()) w.Value(row.key, v);
        break;
      }
      case Kind::Secret:
        // The second test covers a password that could not be decrypted: the field is empty, but
        // the stored secret must still be written back or it would be lost.
        if (!useOpenPassword.empty() || keptOpenPassword_.Applies(useOpenPassword)) {
          // The password may have been changed since the load, so its parts are registered for
          // masking before it is written.
          RememberOpenPasswords(useOpenPassword);
          w.Secret(row.key, useOpenPassword, keptOpenPassword_);
        }
        break;
      case Kind::Rect:
        // The rectangle matters only for these two screen choices. The numbers go out in the order
        // the load reads them, as in "STARTUPRECT;10;600;20;800".
        if (screen == "Current Size" || screen == "Last Used Size")
          w.Line("STARTUPRECT;" + std::to_string(startupRectTop) + ";" + std::to_string(startupRectBottom) + ";" +
                 std::to_string(startupRectLeft) + ";" + std::to_string(startupRectRight));
        break;
    }
  }
  settings::SaveResult result;
  // Also reached when the record was built but never loaded, so a load has to come before the
  // first save.
  if (!loaded_) {
    // The file exists but was never read: writing now would replace the
    // user's settings with defaults.
    result.error = "general_setup.ini was not loaded, so it is not overwritten.";
    if (!g_ServiceMode)
      ui::ShowMessage(ui::MessageRequest{message, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Warning});
  } else {
    // The message goes along for the failure case, so no box is shown from here.
    result = settings::SaveSettingsFile(FilePath(), w, message);
  }
  if (result.outcome == settings::SaveResult::Failed) {
    lastError_ = result.error;
    return -1;
  }
  return 0;
}

}  // namespace tkr
