/*
 * Copies the schedule between the setup's field-by-entry arrays and a list of rows, which is
 * edited in between and reaches the setup again only through ToSetup.
 */
#include "monitor/profiles/schedule_table.h"

#include <algorithm>

#include "core/string_table.h"

namespace tkr::monitor {

ScheduleTable ScheduleTable::FromSetup(const MonitorSetup& setup) {
  ScheduleTable table;
  // Keeps a count outside the table's size from indexing past the arrays.
  const int count = std::clamp(setup.scheduleCount, 0, kMaxScheduleEntries);
  for (int i = 0; i < count; ++i) {
    ScheduleRow row;
    for (int f = 0; f < 10; ++f) row[f] = setup.schedule[f][i];
    table.rows_.push_back(std::move(row));
  }
  return table;
}

void ScheduleTable::ToSetup(MonitorSetup& setup) const {
  setup.scheduleCount = Count();
  for (int i = 0; i < kMaxScheduleEntries; ++i)
    for (int f = 0; f < 10; ++f) setup.schedule[f][i] = i < Count() ? rows_[i][f] : std::string();
}

std::string ScheduleTable::Add(const ScheduleRow& row) {
  if (row[kSchedPrinter].empty()) return LoadString(str::kScheduleNoPrinter);
  if (!row[kSchedScanDir].empty() && !row[kSchedJobFile].empty()) return LoadString(str::kScheduleScanAndJob);
  // Together with the check before it, this lets through only rows with exactly one of scan folder
  // and job file.
  if (row[kSchedScanDir].empty() && row[kSchedJobFile].empty()) return LoadString(str::kScheduleNoJob);
  if (Count() >= kMaxScheduleEntries)
    return "The schedule is full: it holds " + std::to_string(kMaxScheduleEntries) +
           " entries. Delete one before adding another.";
  rows_.push_back(row);
  return {};
}

bool ScheduleTable::Update(int index, const ScheduleRow& row) {
  if (index < 0 || index >= Count()) return false;
  rows_[index] = row;
  return true;
}

void ScheduleTable::Delete(std::vector<int> indexes) {
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  // Erases from the highest index down so that the lower ones stay valid. Duplicates had to go
  // first: erasing index 1 twice would also remove the row after it.
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
    if (*it >= 0 && *it < Count()) rows_.erase(rows_.begin() + *it);
}

}  // namespace tkr::monitor
