/*
 * Keeps the settings of the monitored folders as rows of text and translates between a key, its
 * name in the settings file and its starting value. Reads accept any index and fall back to an
 * empty text, while writes enlarge the table on demand but are refused until Alloc has opened it.
 * Numbers are converted from the stored text at each read, so the text itself stays as it was
 * written.
 */
#include "monitor/profiles/monitor_profiles.h"

#include <cctype>

namespace tkr::monitor {
namespace {

// Entry i belongs to enum value i. A list shorter than kProfileKeyCount would still compile and
// end in null pointers, so a new key needs the enum, the count and both tables changed together.
constexpr const char* kNames[kProfileKeyCount] = {
    "MONCHECK_LOG",
    "MONPRINTTHREADS",
    "MONDISABLEPROFILE",
    "MONFILENAMEPROFILING",
    "MONITORPATH",
    "PRINTER",
    "MONMOVETODIR",
    "SORTON",
    "MONFILETYPE",
    "PRSFILENAME",
    "THRESHOLD",
    "PROCESSKB",
    "INCLUDESUBDIRS",
    "ADDONSETTINGS",
    "MONFILECONTENT",
    "MONKEEPFOLDERSTRUCTURE",
    "PROCESSINGSETTINGS",
    "PDFPRINTSETTINGS",
    "MONTRIGGER",
    "MONTRIGGERPARAMS",
    "MONBALANCING",
    "MONQUIREBIND",
    "MONBALANCEDPRINTERS",
    "PRIORITY",
    "MONPRINTERDIRECT",
    "LIMITPRINTER",
    "MONDOSEXE",
    "DOSEXEPARAMS",
    "MONTRANSFERDELAY",
    "MONPRINTSEP",
    "MONPRINTSEPPERFILE",
    "PRINTSEPPARAMS",
    "MONMOVETODIRERROR",
    "MONNOSEPARATOR",
    "REPEATCOPIES",
    "DUALSCANSECS",
    "MONITORPOP3ACTIVATE",
    "MONITORPOP3EMAIL",
    "MONITORPOP3SERVER",
    "MONITORPOP3LOGIN",
    "MONITORPOP3PASSWORD",
    "MONITORPOP3THRESHOLD",
    "MONITORPOP3MSG",
    "MONITORPOP3MSGTEXT",
    "MONITORPOP3SUBJECT",
    "MONITORFTPACTIVATE",
    "MONITORFTPLOGIN",
    "MONITORFTPPASSWORD",
    "MONITORFTPDIR",
    "MONITORFTPIP",
    "MONITORFTPTHRESHOLD",
    "MONITORFTPKEEPFOLDERSTRUCTURE",
    "MONITORFTPSUBFOLDERS",
    "MONITORFTPCHECKLOG",
    "MONITORFTPREMOVEFILE",
    "MONITORFTPSFTP",
    "MONITORFTPPEMFILE",
    "MONITORZIPOPTIONS",
    "MONITORCOLORBWOPTIONS",
    "MONITORDISABLEALLTIMES",
    "MONITORDISABLETIMEDDISABLE",
    "MONITORDISABLEREENABLE",
    "MONITORDISABLEENDTIME1",
    "MONITORDISABLEENDTIME2",
    "MONITORDISABLEENDTIME3",
    "MONITORDISABLESTARTTIME1",
    "MONITORDISABLESTARTTIME2",
    "MONITORDISABLESTARTTIME3",
    "MONITORCOMMANDLINE",
    "MONITOREXTRAOPTIONSREPLICATIONFILEMON"};

// Same order as kNames: the second entry, "8", belongs to MONPRINTTHREADS.
constexpr const char* kInitial[kProfileKeyCount] = {
    "1",
    "8",
    "0",
    "",
    "",  // no folder until the user picks one
    "",
    "",
    "",
    "",
    "",
    "0",
    "0",
    "0",
    "",
    "",
    "0",
    "",
    "",
    "0",
    "",
    "0",
    "0",
    "",
    "1",
    "0",
    "0",
    "0",
    "",
    "0",
    "0",
    "",
    "",
    "",
    "0",
    "0",
    "0",
    "0",
    "",
    "",
    "",
    "",
    "0",
    "0",
    "0",
    "",
    "0",
    "",
    "",
    "",
    "",
    "0",
    "0",
    "0",
    "0",
    "0",
    "0",
    "",
    "",
    "",
    "0",
    "0",
    "0",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    ""};

// Get returns a reference, so its empty answer must be an object that outlives the call.
const std::string kEmpty;

}  // namespace

const char* ProfileKeyName(ProfileKey key) { return kNames[static_cast<int>(key)]; }

const char* ProfileKeyInitial(ProfileKey key) { return kInitial[static_cast<int>(key)]; }

std::optional<ProfileKey> ProfileKeyFromName(std::string_view name) {
  for (int i = 0; i < kProfileKeyCount; ++i)
    if (name == kNames[i]) return static_cast<ProfileKey>(i);
  return std::nullopt;
}

long long ProfileNumber(std::string_view value) {
  // " -12 files" gives -12 and "abc" gives 0. A blank after the sign ends the number, so "- 5" is
  // 0 too.
  size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  long long n = 0;
  for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
    // Tested before multiplying: n is then at most 10^17, so the result stays near 10^18 and fits
    // a long long. Further digits are dropped.
    if (n > 100000000000000000LL) break;  // far beyond any count or size kept here
    n = n * 10 + (value[i] - '0');
  }
  return negative ? -n : n;
}

void MonitorProfiles::Alloc() {
  rows_.clear();
  allocated_ = true;
}

void MonitorProfiles::Free() {
  rows_.clear();
  rows_.shrink_to_fit();
  allocated_ = false;
}

const std::string& MonitorProfiles::Get(int profile, ProfileKey key) const {
  // The negative test must come first, since the cast would turn -1 into a huge index. The
  // returned reference points into the table and does not survive a Set that enlarges it, nor
  // Alloc or Free.
  if (profile < 0 || static_cast<size_t>(profile) >= rows_.size()) return kEmpty;
  return rows_[profile][static_cast<int>(key)];
}

bool MonitorProfiles::Set(int profile, ProfileKey key, std::string value) {
  if (!allocated_ || profile < 0 || profile >= kMaxMonitorProfiles) return false;
  // Writing profile 5 to an empty table creates rows 0 to 5; the skipped ones hold empty texts,
  // not the values of kInitial.
  if (static_cast<size_t>(profile) >= rows_.size()) rows_.resize(profile + 1);
  rows_[profile][static_cast<int>(key)] = std::move(value);
  return true;
}

}  // namespace tkr::monitor
