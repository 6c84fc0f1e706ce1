#pragma once
// The small operations the main loop's ticks call: the word-processor hang
// check (timer 999), the switch file of the 15-minute debug trace (timer
// 911), the reload marker (timer 888), the file tests, and PumpMessages,
// which every long loop calls between its steps.
//
// Files in the settings folder:
//   "processhangs.log"  one line per hung word processor that was ended
//   "debugstart.txt"    put there by a user: 15 minutes of debug trace
//   "reload"            put there to make the service instance reload
// The switch file and the marker are deleted by the check that finds them.
#include <ctime>
#include <string>

#include "platform/ui/message_pump.h"

namespace tkr {

class MainLoopHost;
struct MainLoopState;
class TimerDispatch;

using ui::PumpMessages;

// True when the path is a file that opens for reading. A folder, a missing
// file and a file this process may not read all count as missing.
bool FileExists(const std::string& path);
// The same test as the folder scan asks it: a plain file it can read.
bool isItAFile(const std::string& path);

// Timer 911: when "debugstart.txt" lies in the settings folder, notes it in
// the application log, deletes it, starts the 15-minute count and the debug
// trace. True when it started them.
bool FifteenMinuteDebugTick(MainLoopHost& host, MainLoopState& state);

// Timer 888: true when the "reload" marker was found (it is then deleted and
// noted in the application log).
bool CheckReloadMarker(MainLoopHost& host);

// Timer 999 while a word-processor document prints: asks the CloseApp add-on
// to end a hung word processor; the first hang of a file is logged and the
// file put back on the list and printed once more (when
// ONERRORHANGPRINTONEMORETIME is on); otherwise the timer stops.
void WordHangCheck(TimerDispatch& dispatch);

// "processhangs.log": a line of the hang log, and how many lines name the file.
inline constexpr const char* kHangLogName = "processhangs.log";
std::string FormatHangLine(std::time_t when, const std::string& path);
int CountHangLines(const std::string& logPath, const std::string& path);

}  // namespace tkr
