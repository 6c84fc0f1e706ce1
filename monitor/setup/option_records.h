#pragma once
// The option groups of a monitored folder that its option dialogs edit, and
// the packed texts the profile keeps them in ("%d|%s |..." rows joined by
// "|", every text value followed by one blank so that an empty one still
// leaves a piece).
//
// Reading a packed text works on the record the dialog already holds: a value
// the text does not have leaves a text empty, and the first missing number
// ends the reading, so that number and everything after it keep what the
// record held. A text value can hold neither "|" nor a line break (the
// formats have no escape); `PackedValueProblem` says so where it is typed.
#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace tkr::monitor {

// Dialog 193 "Triggers" (MONTRIGGERPARAMS "%d|%s |%d|%d|%s |%d|%d").
struct TriggerOptionsRecord {
  int sourceOn = 0;
  std::string sourceFile = "print";
  int sourceAbsolute = 0;
  int destOn = 0;
  std::string destFile = "copy";
  int destAbsolute = 0;
  int fileTriggerOn = 0;
  // No switch on: the profile's trigger check goes off.
  bool NothingSet() const { return !sourceOn && !destOn && !fileTriggerOn; }
};

// Dialog 194 "Run Batch Script or EXE File" (DOSEXEPARAMS, sixteen values):
// before the scan, after its prints, before each file, after each file.
struct RunScriptRecord {
  struct Entry {
    std::string file;
    int wait = 0;
    std::string params;
    int passPath = 0;
  };
  std::array<Entry, 4> entries;
  bool NothingSet() const;
};

// Dialog 210 "Zip/7-Zip & Rar Files Options" (MONITORZIPOPTIONS "%d|%d|%s |%d|%d").
struct ArchiveRecord {
  int dontExtract = 0;
  int dontDelete = 0;
  std::string unzipFolder;
  int dontAdd = 0;
  int dontCreateTemp = 0;
  // The combination that would extract into the source folder for ever.
  bool LoopsForEver() const { return unzipFolder.empty() && dontDelete && dontCreateTemp; }
};

// The colour detection printers (MONITORCOLORBWOPTIONS "%d|%s |%s |%s |%s |%d").
struct ColorBwRecord {
  int on = 0;
  std::string bwPrinter, colorPrinter, bwSettings, colorSettings;
  int wholeOnColor = 0;
};

// Load balancing (MONBALANCEDPRINTERS "%s |%s |%d |" ten times, then "%d").
struct BalancingRecord {
  struct Printer {
    std::string name, settings;
    int limit = 0;
  };
  std::array<Printer, 10> printers;
  int roundRobin = 0;
};

// The separator on a directory change (PRINTSEPPARAMS "%d |%s |%s |%s |%d ").
struct SeparatorParamsRecord {
  int generate = 0;
  std::string file, settings, templateFile;
  int perFile = 0;
};

// Dialog 209 "Extra Options".
struct ExtraOptionsRecord {
  int dontUseSeparator = 0;
  std::string replicationFile;
};

// Dialog 227 "Disable Profile Options".
struct DisableRecord {
  int allTimes = 0, timed = 0, reenable = 0;
  std::array<std::string, 3> from, to;
};

// Dialog 242 "Merge PDF's".
struct MergeRecord {
  int perSubfolder = 0, append = 0;
};

// Packed texts. Read* return false when the text ended before the format did
// (the record keeps the values described above); an empty text changes
// nothing. `trace` gets the script reader's complaint when it is set.
std::string PackTrigger(const TriggerOptionsRecord& r);
bool ReadTrigger(std::string_view text, TriggerOptionsRecord& r);
std::string PackScripts(const RunScriptRecord& r);
bool ReadScripts(std::string_view text, RunScriptRecord& r, const std::function<void(const std::string&)>& trace = {});
std::string PackArchive(const ArchiveRecord& r);
bool ReadArchive(std::string_view text, ArchiveRecord& r);
std::string PackColorBw(const ColorBwRecord& r);
bool ReadColorBw(std::string_view text, ColorBwRecord& r);
std::string PackBalancing(const BalancingRecord& r);
bool ReadBalancing(std::string_view text, BalancingRecord& r);
std::string PackSeparator(const SeparatorParamsRecord& r);
bool ReadSeparator(std::string_view text, SeparatorParamsRecord& r);

// Why `value` cannot be kept in the field called `field` ("" when it can):
// a ";" or a line break anywhere in a profile, "|" in a packed text value,
// or a line past the settings reader's limit.
std::string ProfileValueProblem(std::string_view field, std::string_view value);
std::string PackedValueProblem(std::string_view field, std::string_view value);

// A time typed in the disable dialog: "9" -> "09:00:00", "10:5" ->
// "10:05:00", ":30" -> "00:30:00".
std::string NormaliseDisableTime(std::string time);
// "Save/Exit" of the disable dialog: normalises the times and returns the
// refusal for a to time without its from time ("" when accepted).
std::string AcceptDisableTimes(DisableRecord& r);

// A ".pro" processing profile read into its option text
// ("-c%d|-l%d|...|-p%d"); not ok when the file cannot be read. A missing
// number reads as 0, a missing text as empty.
struct ProImport {
  bool ok = false;
  std::string options;
};
ProImport ImportProcessingProfile(const std::string& path);

}  // namespace tkr::monitor
