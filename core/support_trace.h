#pragma once
// The one way every part of the program writes a debug-trace line.
//
// The debug trace (logs/debug_trace.h) installs its file writer here
// when it is switched on and removes it when it is switched off; with no
// writer installed a line is dropped, so callers that build an expensive line
// test SupportTraceOn() first. Each line is handed to the writer with every
// known secret masked: no password reaches a trace, whoever traced it.
#include <functional>
#include <string>

namespace tkr {

void SetSupportTrace(std::function<void(const std::string& line)> writer);
void SupportTrace(const std::string& line);
bool SupportTraceOn();

}  // namespace tkr
