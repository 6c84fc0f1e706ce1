/*
 * Each text a source reports is appended to one of four lists under a shared mutex, and each
 * question it asks is answered from a public atomic the test can set. A source can therefore run
 * on a worker thread while the test reads the lists or flips a flag.
 */
#pragma once
// A SourceHost that records what the sources show and trace, for checks
// that nothing leaks a password and that the right texts appear.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "monitor/remote/source_host.h"

namespace tkr::test {

class RecordingHost : public monitor::SourceHost {
 public:
  void Trace(const std::string& line) override { Add(traces_, line); }
  void SetStatusText(const std::string& text) override { Add(statuses_, text); }
  void PumpMessages() override { ++pumps; }
  bool StopRequested() override { return stop.load(); }
  bool MonitoringOn() override { return monitoring.load(); }
  bool MonitorDialogOpen() override { return dialogOpen.load(); }
  void LogEmail(const std::string& savedFile, const std::string& sender, const std::string& recipient,
                const std::string& subject) override {
    // Joined without escaping: a subject "a|b" gives four bars instead of three.
    Add(emailLog_, savedFile + "|" + sender + "|" + recipient + "|" + subject);
  }
  void WriteAppLog(const std::string& text) override { Add(appLog_, text); }

  std::vector<std::string> Traces() const { return Get(traces_); }
  std::vector<std::string> Statuses() const { return Get(statuses_); }
  std::vector<std::string> EmailLog() const { return Get(emailLog_); }
  std::vector<std::string> AppLog() const { return Get(appLog_); }
  // Every text the host received, one per line.
  std::string Everything() const {
    std::string all;
    for (const auto* v : {&traces_, &statuses_, &emailLog_, &appLog_}) {
      // Locked per list, so the result is grouped by list, not by time, and is no single snapshot
      // while sources still report.
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& s : *v) all += s + "\n";
    }
    return all;
  }

  std::atomic<bool> stop{false};
  std::atomic<bool> monitoring{true};
  std::atomic<bool> dialogOpen{false};
  std::atomic<int> pumps{0};

 private:
  void Add(std::vector<std::string>& v, const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    v.push_back(s);
  }
  std::vector<std::string> Get(const std::vector<std::string>& v) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return v;
  }
  // Not recursive: code holding it must not call Add or Get. Mutable because the const readers
  // lock it too.
  mutable std::mutex mutex_;
  std::vector<std::string> traces_, statuses_, emailLog_, appLog_;
};

}  // namespace tkr::test
