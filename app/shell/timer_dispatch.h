#pragma once
// The main loop: the window's timers and the work of each tick.
//
// The program has no loop of its own. Everything it does without a click is
// driven by timers of the main window, each id standing for one kind of
// recurring work; every tick runs on the user-interface thread. OnTimer tests
// the ids in a fixed order (911 twice) and runs the work of the one that
// ticked. A tick whose work is long stops its own timer for its length and
// starts it again (312 always; 2, 3, 4 and 8080 through the work they call).
#include <QObject>
#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/shell/main_loop_host.h"

class QTimer;

namespace tkr {

namespace timer_id {
inline constexpr unsigned kMigrationQuestion = 488;  // once, 500 ms: first-start migration question
inline constexpr unsigned kFifteenMinuteDebug = 911; // 30 s: the switch file and the 15-minute count
inline constexpr unsigned kWordHang = 999;           // HANGTIMER minutes: word-processor hang check
inline constexpr unsigned kColorSplit = 869;         // 1 s: colour-split page progress
inline constexpr unsigned kMonitorCountdown = 100;   // 1 s: seconds since the last monitor pass
inline constexpr unsigned kRateSample = 5952;        // 6 s: documents finished since the last sample
inline constexpr unsigned kRateEstimate = 5951;      // 6 s: documents per minute and estimated end
inline constexpr unsigned kWebLogHeartBeat = 777;    // the Web Log add-on's heart-beat minutes
inline constexpr unsigned kReloadMarker = 888;       // 30 s under the service: the "reload" marker
inline constexpr unsigned kSpoolConfirm = 8;         // 10 ms: the row's job seen in the queue
inline constexpr unsigned kSplash = 1;               // once, 10 ms: the splash window
inline constexpr unsigned kConfirmSaveAs = 599;      // answer "Confirm Save As"
inline constexpr unsigned kMonitorTick = 2;          // MONITORSECS seconds: the monitor tick
inline constexpr unsigned kReport = 312;             // 30 min: daily and monthly reports
inline constexpr unsigned kScheduler = 3;            // 20 s: the scheduler
inline constexpr unsigned kPrintWindowCheck = 4;     // 200 ms: print windows and browser errors
inline constexpr unsigned kSaveDialog = 44;          // 200 ms: print-to-file save dialogs
inline constexpr unsigned kOfficePassword = 58;      // answer Office password prompts
inline constexpr unsigned kKnownDialogs = 34;        // 100 ms: known dialogs of other programs
inline constexpr unsigned kHandover = 8080;          // 100 to 2000 ms: files handed over by other starts
}  // namespace timer_id

// The order in which OnTimer tests the ids.
inline constexpr std::array<unsigned, 21> kTimerTestOrder = {488, 911, 999, 911, 869, 100, 5952, 5951, 777, 888, 8,
                                                             1,   599, 2,   312, 3,   4,   44,   58,   34,  8080};

inline constexpr int kReportPeriodMs = 1800000;
inline constexpr int kSchedulerPeriodMs = 20000;
inline constexpr int kFifteenMinuteDebugPeriodMs = 30000;
inline constexpr int kReloadMarkerPeriodMs = 30000;

// The window's timers, one QTimer per id. Setting an id that runs restarts it
// with the new period. A period below 10 ms is taken as 10 ms, as window
// timers always were: a period of 0 would otherwise fire without pause and
// keep a processor busy.
class WindowTimers : public QObject {
 public:
  static constexpr int kMinimumPeriodMs = 10;

  explicit WindowTimers(std::function<void(unsigned id)> onTick, QObject* parent = nullptr);
  void Set(unsigned id, long long periodMs);
  void Kill(unsigned id);
  void KillAll();
  bool Running(unsigned id) const;
  int Period(unsigned id) const;  // -1 when not running

 private:
  std::function<void(unsigned)> onTick_;
  std::map<unsigned, QTimer*> timers_;
};

// The members of the main window that only the main loop keeps.
struct MainLoopState {
  bool reloadPending = false;      // the reload marker was found; the reload waits for a quiet tick
  bool fifteenMinuteDebug = false; // the 15-minute debug trace runs
  int fifteenMinuteTicks = 0;      // ticks of 911 since it started
  int rowsLastSixSeconds = 0;      // documents finished between the last two rate samples
  std::string eta;                 // estimated end, "hh:mm"
  std::string processingPage;      // the colour-split progress text
  int handoverInterval = 200;      // period of the hand-over poll
  int handoverIdleTicks = 0;       // polls in a row that took nothing
};

// The rate and estimated end of a print run.
struct EndEstimate {
  int rate = 0;     // documents per minute
  int minutes = 0;  // until the last document of the run
  std::string eta;  // local time of the end, "hh:mm", the hour wrapped at midnight
};

// From the documents finished in the last six seconds; none when that is 0.
// The minutes count the documents still to print in the whole run (every copy
// of the list, every repeat of a row), not the run from its start.
std::optional<EndEstimate> EstimateEnd(int rowsLastSixSeconds, int rowsToPrint, int copies, int repeats,
                                       int copyNumber, int rowsDone, const std::tm& now);

// The poll period after a poll of files handed over: 100 ms after a take,
// slower the longer nothing arrives (200, 500, 1000, 2000 ms after more than
// 50, 100, 250, 1000 empty polls).
void ApplyHandoverSchedule(int taken, MainLoopState& state);

class TimerDispatch {
 public:
  TimerDispatch(MainLoopHost& host, MainLoopView view);
  TimerDispatch(const TimerDispatch&) = delete;
  TimerDispatch& operator=(const TimerDispatch&) = delete;

  // The window's timer handler: the work of one tick of `id`.
  void OnTimer(unsigned id);

  void SetTimer(unsigned id, long long periodMs) { timers_.Set(id, periodMs); }
  void KillTimer(unsigned id) { timers_.Kill(id); }
  void KillAllTimers() { timers_.KillAll(); }
  bool TimerRunning(unsigned id) const { return timers_.Running(id); }
  int TimerPeriod(unsigned id) const { return timers_.Period(id); }

  // -1 stops the countdown (timer 100); any other value restarts it from 0.
  void StartMonitorCountdown(int seconds);
  // Timer 2 every `monitorSecs` seconds. An interval below one second (a
  // monitor setting of 0) is taken as the start-up's least interval of 4 s,
  // so that no setting makes the monitor tick run without pause.
  void StartMonitorTimer(int monitorSecs);
  static long long MonitorPeriodMs(int monitorSecs);
  // The hand-over poll as start-up starts it (200 ms, no idle polls yet).
  void StartHandoverPoll();

  MainLoopState& State() { return state_; }
  const MainLoopView& View() const { return view_; }
  MainLoopHost& Host() { return host_; }

  // The local time now (tests set a fixed one).
  std::function<std::tm()> localNow;

 private:
  void FirstStartMigration();
  void CountFifteenMinuteDebug();
  void ShowColorSplitProgress();
  void CountMonitorSeconds();
  void SampleRate();
  void EstimateRunEnd();
  bool CheckReload();
  void ConfirmSpool();
  void ShowSplash();
  void RunReportTimer();
  bool CheckPrintWindows();
  void AnswerSaveDialog();
  void PollHandover();

  MainLoopHost& host_;
  MainLoopView view_;
  MainLoopState state_;
  WindowTimers timers_;
};

}  // namespace tkr
