#pragma once
// A spooler held in memory, for tests of what the printer settings do with
// the spooler's answers: destinations with their options, bins and a default.
#include <map>
#include <string>
#include <vector>

#include "platform/spooler/spooler.h"

namespace tkr::test {

class FakeSpooler : public spooler::Spooler {
 public:
  struct Printer {
    std::string port;
    spooler::Options options;  // the user's defaults
    std::vector<spooler::Bin> bins;
  };
  std::map<std::string, Printer> printers;
  std::string defaultName;
  int defaultSwitches = 0;
  int defaultWrites = 0;

  void Add(const std::string& name, std::vector<std::string> bins = {}) {
    Printer p;
    p.port = "socket://127.0.0.1:9/" + name;
    for (const std::string& bin : bins)
      p.bins.push_back({static_cast<int>(p.bins.size()) + 1, bin, "media-source", bin + "-keyword"});
    printers[name] = p;
  }
  std::string Option(const std::string& printer, const std::string& name) const {
    auto it = printers.find(printer);
    if (it == printers.end()) return {};
    for (const auto& [n, v] : it->second.options)
      if (n == name) return v;
    return {};
  }

  std::vector<spooler::Destination> ListDestinations() override {
    std::vector<spooler::Destination> out;
    for (const auto& [name, p] : printers) out.push_back({name, 3, p.port, "", name == defaultName});
    return out;
  }
  bool PrinterExists(const std::string& name) override { return printers.count(name) != 0; }
  std::string PortOf(const std::string& name) override { return PrinterExists(name) ? printers[name].port : ""; }
  // As CUPS: a default that is no destination (any more) is none.
  std::string GetDefaultDestination() override { return PrinterExists(defaultName) ? defaultName : ""; }
  bool SetDefaultDestination(const std::string& name) override {
    if (!PrinterExists(name)) return false;
    defaultName = name;
    ++defaultSwitches;
    return true;
  }
  spooler::Options DestinationOptions(const std::string& name) override {
    return PrinterExists(name) ? printers[name].options : spooler::Options{};
  }
  bool WriteDestinationDefaults(const std::string& name, const spooler::Options& options) override {
    if (!PrinterExists(name)) return false;
    spooler::Options& kept = printers[name].options;
    for (const auto& [option, value] : options) {
      std::erase_if(kept, [&](const auto& o) { return o.first == option; });
      if (!value.empty()) kept.emplace_back(option, value);
    }
    ++defaultWrites;
    return true;
  }
  std::vector<spooler::Bin> Bins(const std::string& name) override {
    return PrinterExists(name) ? printers[name].bins : std::vector<spooler::Bin>{};
  }
  int SubmitFile(const std::string&, const std::string&, const std::string&, const spooler::Options&,
                 std::string& error) override {
    error = "no jobs in the fake spooler";
    return 0;
  }
  int SubmitBytes(const std::string&, const std::string&, const std::string&, const spooler::Options&,
                  std::string& error) override {
    error = "no jobs in the fake spooler";
    return 0;
  }
  std::vector<spooler::JobInfo> ListJobs(const std::string&, bool) override { return {}; }
  bool SetJobPriority(const std::string&, int, int) override { return false; }
};

}  // namespace tkr::test
