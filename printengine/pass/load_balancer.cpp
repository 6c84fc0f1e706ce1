#include "printengine/pass/load_balancer.h"

#include <vector>

#include "platform/core/numbers.h"

namespace tkr {

namespace {

constexpr std::size_t kMaxTextRead = 32 * 1024;
constexpr int kEntries = 10;

std::string TrimTrailingBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

void Apply(const BalancedPrinterEntry& entry, const BalancingOptions& options, BalancingHost& host) {
  if (!(options.dontCloseAcrobatPrs && options.dontCloseAcrobatList)) host.CloseAcrobat();
  if (!entry.settingsFile.empty()) {
    host.SetStatusText("Loading printer settings file: " + entry.settingsFile);
    host.LoadPrinterSettings(entry.settingsFile);
  } else {
    host.SetStatusText("Setting default printer: " + entry.printer);
    host.SetDefaultPrinter(entry.printer);
  }
}

bool RoundRobin(const BalancedPrinterTable& table, RoundRobinState& state, const BalancingOptions& options,
                BalancingHost& host) {
  host.SetStatusText("Load balancing processing (round robin)");
  auto& e = table.entries;
  int chosen = 0;
  if (state.start) {
    state.start = false;
  } else {
    const std::string current = host.CurrentPrinter();
    int found = -1;
    for (int i = 0; i < kEntries; ++i)
      if (!e[i].printer.empty() && e[i].printer == current) {
        found = i;
        break;
      }
    // The current printer is not one of the list (the list changed, or a
    // directive row chose another printer): the walk starts again, for a
    // printer outside the list is never the row's.
    // The eleventh entry is always empty: after the tenth the walk wraps.
    chosen = found < 0 || e[found + 1].printer.empty() ? 0 : found + 1;
  }
  if (e[chosen].printer.empty()) return false;
  Apply(e[chosen], options, host);
  return true;
}

bool ByQueueLength(const BalancedPrinterTable& table, const BalancingOptions& options, BalancingHost& host) {
  host.SetStatusText("Load balancing processing");
  bool printerMissing = false;
  for (int i = 0; i < kEntries; ++i) {
    const BalancedPrinterEntry& entry = table.entries[i];
    if (entry.printer.empty()) {
      if (printerMissing) {
        host.RemoveAllRows();
        return true;  // no row is left to fail
      }
      continue;
    }
    if (options.checkPrinterIsValid && !host.PrinterExists(entry.printer)) {
      printerMissing = true;
      continue;
    }
    printerMissing = false;
    const int count = host.GetBalancedQueueCount(entry.printer);
    // A queue that cannot be read may be full or gone: it is passed over.
    if (count < 0) {
      host.Trace("Load balancing: the queue of " + entry.printer + " cannot be read; passed over");
      continue;
    }
    if (count != 0 && entry.queueLimit != 0 && count >= entry.queueLimit) continue;
    if (entry.printer == host.CurrentPrinter()) {
      if (!entry.settingsFile.empty() && entry.settingsFile != host.CurrentSettingsFile()) {
        host.SetStatusText("Loading printer settings file: " + entry.settingsFile);
        host.LoadPrinterSettings(entry.settingsFile);
        host.SetStatusText("Printer set to: " + host.CurrentPrinter());
      }
    } else {
      Apply(entry, options, host);
    }
    return true;
  }
  return false;
}

}  // namespace

void ParseBalancedPrinters(const std::string& text, BalancedPrinterTable& table, RoundRobinState& state) {
  state.roundRobin = false;
  const std::string_view read(text.data(), std::min(text.size(), kMaxTextRead));
  std::vector<std::string> fields;
  std::string field;
  bool any = false;
  for (char c : read) {
    if (c == '|' || c == '\n') {
      fields.push_back(field);
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any) fields.push_back(field);
  for (auto& entry : table.entries) entry = {};
  for (int i = 0; i < kEntries; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 3;
    BalancedPrinterEntry& entry = table.entries[i];
    if (at < fields.size()) entry.printer = TrimTrailingBlanks(fields[at]);
    if (at + 1 < fields.size()) entry.settingsFile = TrimTrailingBlanks(fields[at + 1]);
    if (at + 2 < fields.size()) entry.queueLimit = ToInt(fields[at + 2]);
  }
  if (fields.size() > 30) state.roundRobin = ToInt(fields[30]) != 0;
}

bool LoadBalancePrinter(const BalancedPrinterTable& table, RoundRobinState& state, const BalancingOptions& options,
                        BalancingHost& host) {
  return state.roundRobin ? RoundRobin(table, state, options, host) : ByQueueLength(table, options, host);
}

}  // namespace tkr
