#pragma once
// The scheduler editor's working copy of the schedule: the rows it lists and
// the rules of adding, updating and deleting them. MonitorSetup owns the
// schedule; the editor copies it in before it opens and back after
// "Save/Close".
#include <array>
#include <string>
#include <vector>

#include "monitor/monitor_services.h"

namespace tkr::monitor {

// Time, job file, printer, job path, printer settings file, balancing,
// balanced printers, scan folder, move folder, move type.
using ScheduleRow = std::array<std::string, 10>;
enum ScheduleField : int {
  kSchedTime, kSchedJobFile, kSchedPrinter, kSchedJobPath, kSchedPrs, kSchedBalancing,
  kSchedBalanced, kSchedScanDir, kSchedMoveDir, kSchedMoveType
};

class ScheduleTable {
 public:
  static ScheduleTable FromSetup(const MonitorSetup& setup);
  // Rows 0..n-1 of the setup's schedule and its count; the rest emptied.
  void ToSetup(MonitorSetup& setup) const;

  // The checks of "&Add to list" in their order: "" when the row may be
  // added (and it was), else the message that refuses it.
  std::string Add(const ScheduleRow& row);
  // Replaces a listed row (no checks; the time text is already built).
  bool Update(int index, const ScheduleRow& row);
  // Removes the rows at these indexes; later rows move up.
  void Delete(std::vector<int> indexes);
  void Clear() { rows_.clear(); }

  const std::vector<ScheduleRow>& Rows() const { return rows_; }
  int Count() const { return static_cast<int>(rows_.size()); }

 private:
  std::vector<ScheduleRow> rows_;
};

}  // namespace tkr::monitor
