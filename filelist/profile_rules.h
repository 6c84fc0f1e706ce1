#pragma once
// The rules of a file-name profile applied to one row at print time: the
// first rule whose match text fits the row's full path switches the printer
// and applies the rule's action through the target below.
//
// A match text holds alternatives separated by "|"; one fits when its text
// occurs in the path (case counts), or, beginning with "!", when the rest
// does not occur. An empty alternative fits every path.
#include <string>

#include "settings/profiles_setup.h"

namespace tkr {

// What a matching rule changes: the main printer settings, the default
// printer and the row's cells.
class ProfileActionTarget {
 public:
  virtual ~ProfileActionTarget() = default;
  virtual void SetDefaultPrinter(const std::string& printer) = 0;
  virtual void SetPrinterUsed(int row, const std::string& text) = 0;       // column 11
  virtual void SetProcessingParameters(int row, const std::string& text) = 0;  // column 10
  virtual void LoadPrinterSettings(const std::string& prsPath) = 0;
  virtual void LoadTrayFile(const std::string& traPath) = 0;
  virtual void SetPaperOrientation(int value) = 0;
  virtual void SetPaperColor(int value) = 0;
  virtual void SetPaperScale(int value) = 0;
  virtual void SetPaperSize(int value) = 0;
  virtual void SetCopies(int value) = 0;
  virtual void SetDuplex(int value) = 0;
  // The "Copies" question; the number typed, or `fallback` when no one can
  // answer (unattended runs) or the question was cancelled.
  virtual int AskCopies(int fallback) = 0;
  // The processing parameters built from a ".pro" file.
  virtual std::string BuildProcessingParameters(const std::string& proPath) = 0;
  virtual void LoadProSettings(const std::string& pppPath) = 0;
  virtual void LoadPdfPrintSettingsFile(const std::string& pfsPath) = 0;
  virtual void SetSingleProcess(bool single) = 0;
  virtual bool InMonitorWorker() = 0;
};

// True when the match text (alternatives joined by "|") fits the path.
bool ProfileMatchFits(const std::string& match, const std::string& path);

class ProfileRules {
 public:
  ProfileRules(const ProfilingSetup& table, ProfileActionTarget& target) : table_(table), target_(target) {}

  // Applies the first rule that fits of the profiles titled `title`; true
  // when one fitted (false for a title no profile has).
  bool DoProfileSetup(const std::string& title, const std::string& path, const std::string& printer, int row);

 private:
  void DoProfileSetupMatch(const std::string& path, const std::string& printer, const std::string& match,
                           const std::string& action, const std::string& rulePrinter, int row);
  void ApplyAction(const std::string& action, const std::string& rulePrinter, int row);
  const ProfilingSetup& table_;
  ProfileActionTarget& target_;
  bool matched_ = false;
};

}  // namespace tkr
