#pragma once
// A row's priority on the job it prints as.
#include <string>

#include "platform/spooler/devmode.h"

namespace tkr {

// The priority (1 to 99) as the job's own "job-priority", set when the job is
// submitted, so that it holds from the job's first moment in the queue; any
// other value leaves the queue's default.
inline void AddJobPriority(spooler::Options& options, int priority) {
  if (priority >= 1 && priority <= 99) options.emplace_back("job-priority", std::to_string(priority));
}

}  // namespace tkr
