#pragma once
// log_setup.ini and printlogcheck.ini. printlogcheck.ini is shared: its
// first line may be the stamp of the last scheduled clean-up (ended by LF),
// the check options follow (each ended by CR LF); each writer keeps what
// the other wrote.
#include <string>

#include "logs/log_services.h"
#include "platform/core/atomic_file.h"

namespace tkr {

// 0, or -2 when the file cannot be opened (the defaults then stand).
int LoadLogSetup(const std::string& folder, LogFileOptions& options);
WriteResult SaveLogSetup(const std::string& folder, const LogFileOptions& options);

// 0, or -2 when the file cannot be opened (all four checks then stay on).
int LoadPrintLogCheckOptions(const std::string& folder, PrintLogCheckOptions& options);
WriteResult SavePrintLogCheckOptions(const std::string& folder, const PrintLogCheckOptions& options);

// True when the text reads as six numbers "%d-%d-%d %d:%d:%d".
bool IsCleanupStamp(const std::string& line);
// The first line of printlogcheck.ini when it is a stamp; false when the
// file is missing or its first line is not a stamp.
bool ReadCleanupStamp(const std::string& folder, std::string& stamp, bool& fileExists);
WriteResult WriteCleanupStamp(const std::string& folder, const std::string& stamp);

}  // namespace tkr
