/*
 * Cuts the match, action and printer lists of each profile with the wanted title into rules and
 * applies the first rule whose match text fits the path. DoProfileSetup does the cutting,
 * DoProfileSetupMatch tests one rule and switches the printer, and ApplyAction turns the action
 * text into calls on the target. matched_ carries the result between the first two: it is cleared
 * before each test, and once set it ends the walk.
 */
#include "filelist/profile_rules.h"

#include "platform/core/ascii_case.h"
#include "platform/core/numbers.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

// Only `text` is lowered, so `end` must be given in lower case or it fits nothing.
bool EndsWith(const std::string& text, std::string_view end) {
  // Endings are file extensions, compared as file names are.
  return text.size() >= end.size() && AsciiLower(std::string_view(text).substr(text.size() - end.size())) == end;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The number a directive word starts with ("150.papersize"), read from its
// last path component.
int LeadingNumber(const std::string& action) {
  // Folders are cut off first, so "rules/150.papersize" is read from "150.papersize" and not from
  // "rules".
  std::size_t slash = action.find_last_of("/\\");
  return ToInt(slash == std::string::npos ? action : action.substr(slash + 1));
}

}  // namespace

bool ProfileMatchFits(const std::string& match, const std::string& path) {
  std::size_t start = 0;
  while (true) {
    std::size_t bar = match.find('|', start);
    std::string alt = match.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // A lone "!" fits no path, because the empty rest occurs in each one. For "inv|!draft" a path
    // fits when it holds "inv" or lacks "draft".
    bool fits = !alt.empty() && alt[0] == '!' ? path.find(alt.substr(1)) == std::string::npos
                                              : path.find(alt) != std::string::npos;
    if (fits) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

bool ProfileRules::DoProfileSetup(const std::string& title, const std::string& path, const std::string& printer,
                                  int row) {
  matched_ = false;
  const std::string_view sep = settings::kListSeparator;
  for (const auto& [index, profile] : table_.Listed()) {
    if (profile->title != title) continue;
    const std::string& m = profile->fileNameMatch;
    const std::string& a = profile->action;
    const std::string& q = profile->printer;
    std::size_t pm = 0, pa = 0, pq = 0;
    // With matches m1, m2, m3 and the action list a1 plus a separator, rules 1 and 2 both get a1.
    // The last rule takes only what is left of each list, here an empty action.
    std::string action, rulePrinter;  // kept while their list has no further element
    // Each element that ends in a separator is a rule of its own; the first
    // that fits ends the walk.
    for (std::size_t at = m.find(sep, pm); at != std::string::npos; at = m.find(sep, pm)) {
      std::string match = m.substr(pm, at - pm);
      // Moving `pm` past the separator before the test is what lets the loop's next find reach the
      // following element.
      pm = at + sep.size();
      if (std::size_t e = a.find(sep, pa); e != std::string::npos) {
        action = a.substr(pa, e - pa);
        pa = e + sep.size();
      }
      if (std::size_t e = q.find(sep, pq); e != std::string::npos) {
        rulePrinter = q.substr(pq, e - pq);
        pq = e + sep.size();
      }
      matched_ = false;
      DoProfileSetupMatch(path, printer, match, action, rulePrinter, row);
      if (matched_) return true;
    }
    // The text after the last separator is one more rule.
    matched_ = false;
    // A match list that is empty or ends in a separator leaves an empty match text here, which
    // fits every path and so ends the walk at this profile.
    DoProfileSetupMatch(path, printer, m.substr(pm), a.substr(pa), q.substr(pq), row);
    if (matched_) return true;
  }
  return matched_;
}

void ProfileRules::DoProfileSetupMatch(const std::string& path, const std::string& printer, const std::string& match,
                                       const std::string& action, const std::string& rulePrinter, int row) {
  if (matched_ || !ProfileMatchFits(match, path)) return;
  matched_ = true;
  // A rule naming the printer already in use leaves the default printer and the row's cell alone,
  // but its action still runs.
  if (!rulePrinter.empty() && rulePrinter != printer) {
    target_.SetDefaultPrinter(rulePrinter);
    target_.SetPrinterUsed(row, rulePrinter);
  }
  if (!action.empty()) ApplyAction(action, rulePrinter, row);
}

// The three groups of tests run one after the other, and within a group the first hit wins. File
// endings are compared without regard to case, the directive words with it.
void ProfileRules::ApplyAction(const std::string& a, const std::string& rulePrinter, int row) {
  bool setting = false;  // a printer setting that a monitor worker hands on with its printer
  if (EndsWith(a, ".printer")) {
    // Drops the 8 characters of ".printer": "Office.printer" gives "Office". This comes after the
    // rule's own printer was set and so replaces it.
    std::string name = a.substr(0, a.size() - 8);
    target_.SetDefaultPrinter(name);
    target_.SetPrinterUsed(row, name);
  } else if (EndsWith(a, ".prs")) {
    target_.LoadPrinterSettings(a);
    setting = true;
  } else if (EndsWith(a, ".tra")) {
    target_.LoadTrayFile(a);
    setting = true;
  } else if (Has(a, "portrait.paperorientation")) {
    target_.SetPaperOrientation(1);
    setting = true;
  } else if (Has(a, "landscape.paperorientation")) {
    target_.SetPaperOrientation(2);
    setting = true;
  }

  if (Has(a, "bw.papercolor")) {
    target_.SetPaperColor(1);
    setting = true;
  } else if (Has(a, "color.papercolor")) {
    target_.SetPaperColor(2);
    setting = true;
  } else if (Has(a, ".paperscale")) {
    int n = LeadingNumber(a);
    // A scale outside 1 to 1000 becomes 100 and is still set, whereas a paper size out of range
    // changes nothing.
    target_.SetPaperScale(n >= 1 && n <= 1000 ? n : 100);
    setting = true;
  } else if (Has(a, ".papersize")) {
    int n = LeadingNumber(a);
    if (n >= 1 && n <= 1000) {
      target_.SetPaperSize(n);
      setting = true;
    }
  } else if (Has(a, ".papercopies")) {
    int n = LeadingNumber(a);
    // 0 stands for no usable number. It is also the fallback given to AskCopies, so a cancelled
    // question without a valid number leaves the copies as they are.
    if (n < 1 || n > 1000000) n = 0;
    if (Has(a, "n.papercopies")) n = target_.AskCopies(n);
    if (n > 0) {
      target_.SetCopies(n);
      setting = true;
    }
  } else if (Has(a, "simplex.paperduplex")) {
    target_.SetDuplex(1);
    setting = true;
  } else if (Has(a, "horizontal.paperduplex")) {
    target_.SetDuplex(3);
    setting = true;
  } else if (Has(a, "vertical.paperduplex")) {
    target_.SetDuplex(2);
    setting = true;
  }

  if (EndsWith(a, ".pro")) {
    target_.SetProcessingParameters(row, target_.BuildProcessingParameters(a));
  } else if (EndsWith(a, ".ppp")) {
    target_.LoadProSettings(a);
    setting = true;
  } else if (EndsWith(a, ".pfs")) {
    target_.LoadPdfPrintSettingsFile(a);
    setting = true;
  } else if (EndsWith(a, ".processing")) {
    if (Has(a, "single.processing")) target_.SetSingleProcess(true);
    else if (Has(a, "multi.processing")) target_.SetSingleProcess(false);
  }

  // Must stay last, since it overwrites the printer name written to the same cell above. Action
  // "2.papercopies" with rule printer "Office" gives "MT:2.papercopies:Office".
  if (setting && target_.InMonitorWorker()) target_.SetPrinterUsed(row, "MT:" + a + ":" + rulePrinter);
}

}  // namespace tkr
