#pragma once
// The snapshot of a print pass: the whole list as the pass started
// ("SnapshotRestore.List") and a checkpoint before each row (written twice,
// the second copy ".bak"), from which a killed run resumes at its next start.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "filelist/job_file.h"

namespace tkr {

inline constexpr const char* kSnapshotList = "SnapshotRestore.List";
inline constexpr const char* kSnapshotCheckpoint = "SnapshotRestore.Checkpoint";
inline constexpr const char* kSnapshotCheckpointBak = "SnapshotRestore.Checkpoint.bak";

using SnapshotRow = std::vector<std::string>;  // the cells, column 0 first

// Each cell followed by " ;"; ";", "%", LF and CR in a cell are written
// "%3B", "%25", "%0A" and "%0D" so that neither a cell nor a row splits.
std::string FormatSnapshotList(const JobSeparatorValues& separators, const std::vector<SnapshotRow>& rows);

struct ParsedSnapshotList {
  std::array<std::optional<std::string>, 4> separators;
  std::vector<SnapshotRow> rows;
};
ParsedSnapshotList ParseSnapshotList(const std::string& bytes);

struct SnapshotCheckpoint {
  int row = 0;
  std::string printer;
  std::vector<int> openRows;  // multi-process mode: the rows not yet "Done"
};
std::string FormatSnapshotCheckpoint(const SnapshotCheckpoint& checkpoint, bool multiProcess);
// nullopt when the first line is no row number (a checkpoint cut short).
std::optional<SnapshotCheckpoint> ParseSnapshotCheckpoint(const std::string& bytes);

}  // namespace tkr
