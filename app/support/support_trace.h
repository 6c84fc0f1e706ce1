#pragma once
// Where the helpers of this folder write their debug-trace lines. The debug
// trace installs its writer here when it is switched on; with none installed
// the lines are dropped. Every line is masked (secrets, address passwords)
// on its way to the writer.
#include <functional>
#include <string>

namespace tkr {

void SetSupportTrace(std::function<void(const std::string& line)> writer);
void SupportTrace(const std::string& line);
bool SupportTraceOn();

}  // namespace tkr
