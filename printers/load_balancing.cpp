/*
 * Converts a load-balancing setup to and from two texts, a one-line form split at "|" and the
 * lines of balancedprinters.ini, and checks that its limits make sense. The one-line form goes by
 * position, so empty fields must stay in it; the file goes by key, so its lines may come in any
 * order. A limit of 0 lets a printer take everything, which is why CheckBalancedPrinters looks at
 * where the zeros stand.
 */
#include "printers/load_balancing.h"

#include <cstdlib>
#include <vector>

namespace tkr {

// Printer A with the file a.prs and limit 10 becomes "A |a.prs |10 |", an empty slot " | |0 |".
// Ten slots give 30 fields, so the flag is the 31st.
std::string ToBalancedPrintersString(const LoadBalancingSetup& setup) {
  std::string out;
  for (const auto& s : setup.slots)
    out += s.printer + " |" + s.settingsFile + " |" + std::to_string(s.queueLimit) + " |";
  out += std::to_string(setup.roundRobin);
  return out;
}

void FromBalancedPrintersString(const std::string& text, LoadBalancingSetup& setup) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '|' || c == '\r' || c == '\n') {
      // An empty field before "|" is kept because positions count. At a line end only a non-empty
      // piece is, so CR LF adds no fields.
      if (c == '|' || !part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  const auto trim = [](const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(" \t") - a + 1);
  };
  std::size_t i = 0;
  for (auto& slot : setup.slots) {
    // A slot needs all three of its fields, and this return skips the flag as well. "A |a.prs |10
    // |1" has four parts: the first slot is filled, the second would need parts 3 to 5, and
    // roundRobin keeps its old value.
    if (i + 2 >= parts.size()) return;
    slot.printer = trim(parts[i]);
    slot.settingsFile = trim(parts[i + 1]);
    // atoi stops at the blank before the bar, so "10 " gives 10; text without a number gives 0.
    slot.queueLimit = std::atoi(parts[i + 2].c_str());
    i += 3;
  }
  if (i < parts.size()) setup.roundRobin = std::atoi(parts[i].c_str());
}

}  // namespace tkr

#include <cstdio>
#include <cstring>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "platform/core/atomic_file.h"
#include "platform/core/numbers.h"

namespace tkr {

namespace {

constexpr int kSlots = 10;
constexpr std::size_t kLineLimit = 4095;

// The line's pieces between ";" and line ends, empty pieces left out.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : line) {
    if (c == ';' || c == '\r' || c == '\n') {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

std::string Numbered(const char* key, int n) { return key + std::to_string(n); }

}  // namespace

std::string BalancedPrintersFilePath() { return SettingsFile("balancedprinters.ini"); }

void ResetBalancedPrinters(LoadBalancingSetup& setup) {
  setup = LoadBalancingSetup{};
  // With 0 here printer 1 would take everything, which CheckBalancedPrinters refuses.
  setup.slots[0].queueLimit = 10;
}

int LoadBalancedPrinters(LoadBalancingSetup& setup) {
  std::string bytes;
  if (!ReadWholeFile(BalancedPrintersFilePath(), bytes)) return -2;
  // The reset waits for the first piece read, so an empty file returns 0 and leaves the record
  // untouched.
  bool reset = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // fgets with a 4096-byte buffer: a longer line comes in pieces.
    std::size_t end = bytes.find('\n', at);
    std::size_t stop = end == std::string::npos ? bytes.size() : end + 1;
    // 5000 bytes without a line end become a piece of 4095 and one of 905, each parsed as a line
    // of its own.
    if (stop - at > kLineLimit) stop = at + kLineLimit;
    std::string line = bytes.substr(at, stop - at);
    at = stop;
    if (!reset) {
      ResetBalancedPrinters(setup);
      reset = true;
    }
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    // Without a value the slot keeps what the reset gave it: a bare "SPOOL1;" leaves the limit at
    // 10.
    if (!bare.empty() && bare.back() == ';') continue;
    const std::vector<std::string> tokens = Tokens(line);
    if (tokens.empty()) continue;
    const std::string& key = tokens[0];
    const std::string value = tokens.size() > 1 ? tokens[1] : std::string();
    for (int n = 1; n <= kSlots; ++n) {
      auto& slot = setup.slots[n - 1];
      // The whole key is compared, so "PRINTER10" does not match slot 1, and a number above 10
      // matches nothing.
      if (key == Numbered("PRINTER", n)) slot.printer = value;
      else if (key == Numbered("PRS", n)) slot.settingsFile = value;
      else if (key == Numbered("SPOOL", n) && tokens.size() > 1) slot.queueLimit = ToInt(value);
    }
    if (key == "ROUNDROBIN" && tokens.size() > 1) setup.roundRobin = ToInt(value);
  }
  return 0;
}

int SaveBalancedPrinters(const LoadBalancingSetup& setup) {
  if (g_NoConfigs) return 0;
  std::string text;
  for (int n = 1; n <= kSlots; ++n) text += Numbered("PRINTER", n) + ";" + setup.slots[n - 1].printer + "\r\n";
  for (int n = 1; n <= kSlots; ++n) text += Numbered("PRS", n) + ";" + setup.slots[n - 1].settingsFile + "\r\n";
  for (int n = 1; n <= kSlots; ++n)
    text += Numbered("SPOOL", n) + ";" + std::to_string(setup.slots[n - 1].queueLimit) + "\r\n";
  text += "ROUNDROBIN;" + std::to_string(setup.roundRobin) + "\r\n";
  if (WriteFileAtomic(BalancedPrintersFilePath(), text)) return 0;
  if (!g_ServiceMode) ui::ShowMessage("Can't open balancedprinters.ini file.");
  return -2;
}

void ApplyRoundRobinLimits(LoadBalancingSetup& setup) {
  if (setup.roundRobin != 1) return;
  // Rows without a printer get 1 too; CheckBalancedPrinters later puts those among rows 2 to 10
  // back to 0.
  for (auto& slot : setup.slots) slot.queueLimit = 1;
}

std::string CheckBalancedPrinters(LoadBalancingSetup& setup) {
  auto& s = setup.slots;
  const bool roundRobin = setup.roundRobin != 0;
  // Must run before the check for a limit without a printer, which would refuse the 1 that
  // ApplyRoundRobinLimits gave to unused rows. With only A and B chosen, rows 3 to 10 go to 0 and
  // the setup passes.
  if (roundRobin)
    for (int i = 1; i < kSlots; ++i)
      if (s[i].queueLimit == 1 && s[i].printer.empty()) s[i].queueLimit = 0;
  if (s[0].printer.empty() || s[0].printer == PrinterSettings::kNotSet)
    return "Printer 1 not set, click Close if you don't wish to use printer balancing.";
  if (s[1].printer.empty()) return "Printer 2 not set, if you don't wish to use printer balancing click Close.";
  if (s[0].queueLimit == 0)
    return "Setting first printer to spool limit 0 means all so printer balancing is not needed, either correct "
           "this or click Close.";
  for (int n = 2; n <= kSlots; ++n)
    if (s[n - 1].printer.empty() && s[n - 1].queueLimit > 0)
      return "Setup error!, spool limit for printer " + std::to_string(n) +
             " greater than 0 and no printer set, please correct";
  // Without round robin some row must have limit 0, to take what the limited printers before it
  // cannot.
  bool allNonZero = true;
  for (const auto& slot : s) allNonZero = allNonZero && slot.queueLimit != 0;
  if (allNonZero && !roundRobin)
    return "Setup error!, need to set the last printer to spool limit 0 otherwise it will use last printer used if "
           "no printers available (will not wait), please correct";
  // A row with limit 0 takes everything, so a printer after it would get no turn: three printers
  // with limits 10, 0 and 5 fail at n = 2.
  for (int n = 1; n < kSlots; ++n)
    if (s[n - 1].queueLimit == 0 && s[n].queueLimit >= 0 && !s[n].printer.empty())
      return "Setup error!, need to set spool " + std::to_string(n) + " to value greater than 0 if you need to use " +
             "the next spool " + std::to_string(n + 1) + " setting, please correct";
  // The last printer in use needs limit 0. A with 10 and B with 0 pass; A with 10, B with 5 and an
  // empty third row fail at n = 2.
  for (int n = 1; n < kSlots; ++n)
    if (s[n - 1].queueLimit > 0 && s[n].queueLimit >= 0 && s[n].printer.empty() && !roundRobin)
      return "Setup error!, need to set spool " + std::to_string(n) + " to 0 for all, please correct";
  return {};
}

}  // namespace tkr
