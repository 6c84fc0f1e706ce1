#pragma once
// The monitored folders. Every profile is a row of 70 texts, one per key, in
// the order the keys are written to the monitor settings file; profile i is
// the i-th block of that file. Values are plain text: flags are "0" or "1",
// numbers decimal text, option groups packed texts split by their readers.
// Readers treat an empty value as 0, off or none.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tkr::monitor {

inline constexpr int kMaxMonitorProfiles = 10000;

enum class ProfileKey : int {
  MONCHECK_LOG,
  MONPRINTTHREADS,
  MONDISABLEPROFILE,
  MONFILENAMEPROFILING,
  MONITORPATH,
  PRINTER,
  MONMOVETODIR,
  SORTON,
  MONFILETYPE,
  PRSFILENAME,
  THRESHOLD,
  PROCESSKB,
  INCLUDESUBDIRS,
  ADDONSETTINGS,
  MONFILECONTENT,
  MONKEEPFOLDERSTRUCTURE,
  PROCESSINGSETTINGS,
  PDFPRINTSETTINGS,
  MONTRIGGER,
  MONTRIGGERPARAMS,
  MONBALANCING,
  MONQUIREBIND,
  MONBALANCEDPRINTERS,
  PRIORITY,
  MONPRINTERDIRECT,
  LIMITPRINTER,
  MONDOSEXE,
  DOSEXEPARAMS,
  MONTRANSFERDELAY,
  MONPRINTSEP,
  MONPRINTSEPPERFILE,
  PRINTSEPPARAMS,
  MONMOVETODIRERROR,
  MONNOSEPARATOR,
  REPEATCOPIES,
  DUALSCANSECS,
  MONITORPOP3ACTIVATE,
  MONITORPOP3EMAIL,
  MONITORPOP3SERVER,
  MONITORPOP3LOGIN,
  MONITORPOP3PASSWORD,
  MONITORPOP3THRESHOLD,
  MONITORPOP3MSG,
  MONITORPOP3MSGTEXT,
  MONITORPOP3SUBJECT,
  MONITORFTPACTIVATE,
  MONITORFTPLOGIN,
  MONITORFTPPASSWORD,
  MONITORFTPDIR,
  MONITORFTPIP,
  MONITORFTPTHRESHOLD,
  MONITORFTPKEEPFOLDERSTRUCTURE,
  MONITORFTPSUBFOLDERS,
  MONITORFTPCHECKLOG,
  MONITORFTPREMOVEFILE,
  MONITORFTPSFTP,
  MONITORFTPPEMFILE,
  MONITORZIPOPTIONS,
  MONITORCOLORBWOPTIONS,
  MONITORDISABLEALLTIMES,
  MONITORDISABLETIMEDDISABLE,
  MONITORDISABLEREENABLE,
  MONITORDISABLEENDTIME1,
  MONITORDISABLEENDTIME2,
  MONITORDISABLEENDTIME3,
  MONITORDISABLESTARTTIME1,
  MONITORDISABLESTARTTIME2,
  MONITORDISABLESTARTTIME3,
  MONITORCOMMANDLINE,
  MONITOREXTRAOPTIONSREPLICATIONFILEMON,
};
inline constexpr int kProfileKeyCount = 70;

// The key as written in the settings file.
const char* ProfileKeyName(ProfileKey key);
// Exact, case-sensitive match; nullopt for any other text.
std::optional<ProfileKey> ProfileKeyFromName(std::string_view name);
// The value an added profile starts with.
const char* ProfileKeyInitial(ProfileKey key);

// Plain decimal conversion as the profile readers use it: leading blanks and
// a sign, then digits; anything else reads as 0.
long long ProfileNumber(std::string_view value);

// The profile tables. Rows are created on first write, so a fresh table costs
// nothing; a read outside the written rows (or outside 0..9999) is empty.
class MonitorProfiles {
 public:
  using Row = std::array<std::string, kProfileKeyCount>;

  // Creates empty tables (a second call replaces them); Free releases them
  // and a freed table reads empty and ignores writes.
  void Alloc();
  void Free();
  bool Allocated() const { return allocated_; }

  const std::string& Get(int profile, ProfileKey key) const;
  long long Number(int profile, ProfileKey key) const { return ProfileNumber(Get(profile, key)); }
  bool Flag(int profile, ProfileKey key) const { return Number(profile, key) != 0; }
  // False (and nothing stored) for a profile outside 0..9999 or freed tables.
  bool Set(int profile, ProfileKey key, std::string value);

 private:
  bool allocated_ = false;
  std::vector<Row> rows_;
};

}  // namespace tkr::monitor
