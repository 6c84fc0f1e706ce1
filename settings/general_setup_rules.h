#pragma once
// The rules of the General Setup dialog and of its "Don't check spooler for
// types" list, apart from the widgets that show them.
#include <string>
#include <string_view>
#include <vector>

#include "settings/general_setup.h"

namespace tkr {

// The five pages, in list order.
inline constexpr std::string_view kGeneralSetupPages[] = {"General", "Printing", "PDF", "Advanced", "Rovadididi"};

// The list item to highlight for the page a dialog opens on: the first page
// whose prefix ("G", "Pr", "PD", "A", "E") the name begins with; -1 for none.
int GeneralSetupPageItem(std::string_view pageToOpen);

// The slider's range for TIMEALLOW.
inline constexpr int kTimeAllowMin = 5000;
inline constexpr int kTimeAllowMax = 20000;
inline constexpr int kTimeAllowTick = 1000;

// With internal PDF printing on and an open password set, a PDF that counts
// no pages may still be printed: the count failed for want of the password.
void ClearZeroCountRuleForPasswords(GeneralSetup& g);

// The longest open password that fits the settings file's line once it is
// stored protected.
inline constexpr std::size_t kMaxOpenPasswordLength = 146;

// The list edited by dialog 240: "%d|%d|" (all types, only listed types)
// followed by each type and a "|".
class SpoolerCheckTypeList {
 public:
  static constexpr std::size_t kMaxTypes = 25;

  // Parses a stored text; an empty text leaves the flags as they are.
  void Parse(std::string_view text);
  std::string Text() const;

  enum class AddResult { Added, Empty, LimitReached };
  // Removes every "." and turns the type to upper case (`typed` gets that
  // form); an empty type adds nothing.
  AddResult Add(std::string& typed);
  void Remove(const std::vector<int>& rows);
  // The two boxes are never on together: ticking one clears the other.
  void SetAllTypes(bool on);
  void SetOnlyListed(bool on);

  int allTypes = 0;
  int onlyListed = 0;
  std::vector<std::string> types;
};

// True when the spooler confirmation is skipped for a row of type `typeName`
// ("PDF"). Read from the general settings at each row, so a change in the
// General Setup counts for the next row: DONTCHECKSPOOLERFORPRINT off gives
// false; a type list shorter than 6 characters, or whose "only listed" flag
// is not 1, exempts every type; otherwise only the first 25 listed types
// (compared with case) are exempt.
bool DontCheckSpoolerFor(const GeneralSetup& general, std::string_view typeName);

// "Don't check spool queue for print" after dialog 240 ended (`ok`), given
// the flags before it opened: the setting's new value and type list.
void ApplySpoolerCheckAnswer(GeneralSetup& g, bool ok, const SpoolerCheckTypeList& answer, int allBefore,
                             int onlyBefore);

}  // namespace tkr
