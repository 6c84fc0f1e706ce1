/*
 * Works out which file types skip the spooler confirmation, and turns the type list between its
 * stored text and its edited form. The text holds two flags and then the types; Parse takes it
 * apart and Text puts it together again. ApplySpoolerCheckAnswer carries a dialog's answer back
 * into the general settings, where DontCheckSpoolerFor later reads it. Two small rules, for the
 * opening page and for PDFs that count no pages, stand beside them.
 */
#include "settings/general_setup_rules.h"

#include <algorithm>
#include <set>

#include "platform/core/numbers.h"

namespace tkr {

int GeneralSetupPageItem(std::string_view page) {
  static constexpr std::string_view kPrefixes[] = {"G", "Pr", "PD", "A", "E"};
  // The comparison is with case, and substr shortens itself to a short name, so "PDF" gives 2
  // while a bare "P" matches nothing and gives -1.
  for (int i = 0; i < 5; ++i)
    if (page.substr(0, kPrefixes[i].size()) == kPrefixes[i]) return i;
  return -1;
}

void ClearZeroCountRuleForPasswords(GeneralSetup& g) {
  if (!g.dontUseIntPrintingPdf && !g.useOpenPassword.empty()) g.dontPrintPdfIfZeroCount = 0;
}

void SpoolerCheckTypeList::Parse(std::string_view text) {
  types.clear();
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("|\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) pieces.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  // Empty pieces were skipped above, so "0|1|PDF|DOC|" gives the flags 0 and 1 and the types PDF
  // and DOC. A flag without a piece keeps its earlier value, but the types have been cleared in
  // any case.
  if (pieces.size() > 0) allTypes = ToInt(pieces[0]) != 0;
  if (pieces.size() > 1) onlyListed = ToInt(pieces[1]) != 0;
  for (std::size_t i = 2; i < pieces.size(); ++i) types.push_back(pieces[i]);
}

std::string SpoolerCheckTypeList::Text() const {
  std::string t = std::to_string(allTypes ? 1 : 0) + "|" + std::to_string(onlyListed ? 1 : 0) + "|";
  for (const std::string& type : types) t += type + "|";
  return t;
}

SpoolerCheckTypeList::AddResult SpoolerCheckTypeList::Add(std::string& typed) {
  if (typed.empty()) return AddResult::Empty;
  std::erase(typed, '.');
  std::transform(typed.begin(), typed.end(), typed.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
  // Asked a second time because a text of dots alone, such as "..", is empty only now.
  if (typed.empty()) return AddResult::Empty;
  if (types.size() >= kMaxTypes) return AddResult::LimitReached;
  types.push_back(typed);
  return AddResult::Added;
}

void SpoolerCheckTypeList::Remove(const std::vector<int>& rows) {
  // Sorted from high to low and without duplicates: erasing row 3 before row 1 leaves row 1 where
  // it was, and a row given twice is erased once.
  std::set<int, std::greater<>> order(rows.begin(), rows.end());
  for (int r : order)
    if (r >= 0 && r < static_cast<int>(types.size())) types.erase(types.begin() + r);
}

void SpoolerCheckTypeList::SetAllTypes(bool on) {
  allTypes = on;
  if (on) onlyListed = 0;
}

void SpoolerCheckTypeList::SetOnlyListed(bool on) {
  onlyListed = on;
  if (on) allTypes = 0;
}

bool DontCheckSpoolerFor(const GeneralSetup& general, std::string_view typeName) {
  if (!general.dontCheckSpoolerForPrint) return false;
  const std::string& list = general.dontCheckTypesList;
  // Six characters is the shortest list that names a type, as in "0|1|A|"; position 2 is the
  // second flag, which relies on the first being one digit, as Text writes it.
  if (list.size() < 6 || list[2] != '1') return true;
  SpoolerCheckTypeList parsed;
  parsed.Parse(list);
  const auto listed = parsed.types.begin();
  // Parse sets no limit on the number of types, so the search is cut to kMaxTypes here.
  const auto end = listed + static_cast<long>(std::min(parsed.types.size(), SpoolerCheckTypeList::kMaxTypes));
  return std::find(listed, end, typeName) != end;
}

void ApplySpoolerCheckAnswer(GeneralSetup& g, bool ok, const SpoolerCheckTypeList& answer, int allBefore,
                             int onlyBefore) {
  g.dontCheckSpoolerForPrint = 1;
  if (ok) {
    g.SetDontCheckTypesList(answer.Text());
    // Only listed types are exempt but none is listed: "0|1|" has 4 characters.
    // DontCheckSpoolerFor would take so short a list as exempting every type, so the setting goes
    // off instead.
    if (!answer.allTypes && answer.onlyListed && g.dontCheckTypesList.size() <= 5) g.dontCheckSpoolerForPrint = 0;
  } else {
    g.dontCheckTypesAll = allBefore;
    g.dontCheckTypesOnlyListed = onlyBefore;
  }
  if (!g.dontCheckTypesAll && !g.dontCheckTypesOnlyListed) g.dontCheckSpoolerForPrint = 0;
}

}  // namespace tkr
