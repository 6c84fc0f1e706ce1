/*
 * Runs the window's recurring work: a map of QTimers reports each tick by id, and one handler
 * turns the id into calls on the host window. Handlers read and update the run's figures through
 * view_ and keep their own counters and flags in state_, so one tick can leave data for another,
 * as the rate sample does for the estimate. Several handlers stop or re-arm their own timer, which
 * makes the order of stop, work and start matter. The arithmetic for the estimate and for the
 * hand-over period stands in free functions that need no timer.
 */
#include "app/shell/timer_dispatch.h"

#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/mode_flags.h"
#include "app/shell/timer_helpers.h"
#include "core/string_table.h"
#include "logs/debug_trace.h"
#include "core/support_trace.h"
#include "platform/ui/message_box.h"

namespace tkr {

// ---------------------------------------------------------------- timers

WindowTimers::WindowTimers(std::function<void(unsigned)> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {}

// The map slot is taken by reference, so the first call for an id fills it and later calls find
// it. The signal is connected only at that creation; connecting on every call would run the work
// several times per tick.
void WindowTimers::Set(unsigned id, long long periodMs) {
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { onTick_(id); });
  }
  // Clamped before the cast because QTimer takes an int: 3,000,000 s gives 3,000,000,000 ms, which
  // is held at INT_MAX instead of wrapping to a negative period.
  timer->start(static_cast<int>(std::clamp<long long>(periodMs, kMinimumPeriodMs, INT_MAX)));
}

// The QTimer is stopped but stays in the map for the next Set. Handlers call this from inside
// their own timer's signal, so the object must not be deleted here. An id never set is ignored.
void WindowTimers::Kill(unsigned id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->stop();
}

void WindowTimers::KillAll() {
  for (auto& [id, timer] : timers_) timer->stop();
}

bool WindowTimers::Running(unsigned id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

// A stopped QTimer still knows its last interval, so activity is tested first.
int WindowTimers::Period(unsigned id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive() ? it->second->interval() : -1;
}

// ---------------------------------------------------------------- estimates

std::optional<EndEstimate> EstimateEnd(int rowsLastSixSeconds, int rowsToPrint, int copies, int repeats,
                                       int copyNumber, int rowsDone, const std::tm& now) {
  // Also keeps the division below from a zero rate. A negative count arises when the done counter
  // fell back between two samples.
  if (rowsLastSixSeconds <= 0) return std::nullopt;
  copies = std::max(copies, 1);
  repeats = std::max(repeats, 1);
  copyNumber = std::clamp(copyNumber, 1, copies);
  const long long perCopy = static_cast<long long>(std::max(rowsToPrint, 0)) * repeats;
  // Earlier copies count in full, the current one by its finished rows. With 20 rows, 2 repeats, 3
  // copies, copy 2 and 10 rows done: 40 per copy, 50 done, 70 left.
  const long long done = (copyNumber - 1) * perCopy + std::max(rowsDone, 0);
  const long long left = std::max(perCopy * copies - done, 0LL);

  EndEstimate e;
  // Ten six-second spans make a minute: 7 rows give a rate of 70, so 70 rows left take 1 minute.
  // The division rounds down, and less than a minute left gives 0.
  e.rate = rowsLastSixSeconds * 10;
  e.minutes = static_cast<int>(std::min<long long>(left / e.rate, INT_MAX));
  // Minutes since midnight, wrapped at 1440: 23:50 plus 25 minutes is 1455, which becomes 15 and
  // shows as 00:15. The sum is a long long because e.minutes may be INT_MAX.
  const long long endMinute = (static_cast<long long>(now.tm_hour) * 60 + now.tm_min + e.minutes) % (24 * 60);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(endMinute / 60), static_cast<int>(endMinute % 60));
  e.eta = text;
  return e;
}

// The first 50 empty polls leave the interval as it was, so after a take it stays at 100 ms until
// the 51st empty poll raises it to 200.
void ApplyHandoverSchedule(int taken, MainLoopState& state) {
  if (taken == 0) {
    ++state.handoverIdleTicks;
  } else {
    state.handoverIdleTicks = 0;
    state.handoverInterval = 100;
  }
  // Tested in this order: the last that holds wins.
  if (state.handoverIdleTicks > 50) state.handoverInterval = 200;
  if (state.handoverIdleTicks > 100) state.handoverInterval = 500;
  if (state.handoverIdleTicks > 250) state.handoverInterval = 1000;
  if (state.handoverIdleTicks > 1000) state.handoverInterval = 2000;
}

// ---------------------------------------------------------------- dispatch

TimerDispatch::TimerDispatch(MainLoopHost& host, MainLoopView view)
    : host_(host), view_(view), timers_([this](unsigned id) { OnTimer(id); }) {
  localNow = [] {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  };
}

void TimerDispatch::OnTimer(unsigned id) {
  using namespace timer_id;
  // Each test below is its own: 911 is tested twice, so that the tick that
  // finds the switch file also counts.
  if (id == kMigrationQuestion) {
    FirstStartMigration();
    return;
  }
  if (id == kFifteenMinuteDebug && !state_.fifteenMinuteDebug) FifteenMinuteDebugTick(host_, state_);
  if (id == kWordHang) WordHangCheck(*this);
  if (id == kFifteenMinuteDebug && state_.fifteenMinuteDebug) CountFifteenMinuteDebug();
  if (id == kColorSplit) ShowColorSplitProgress();
  if (id == kMonitorCountdown) CountMonitorSeconds();
  if (id == kRateSample) SampleRate();
  if (id == kRateEstimate) EstimateRunEnd();
  if (id == kWebLogHeartBeat) {
    host_.WebLogHeartBeat();
    return;
  }
  if (id == kReloadMarker && CheckReload()) return;
  if (id == kSpoolConfirm) ConfirmSpool();
  if (id == kSplash) ShowSplash();
  if (id == kConfirmSaveAs) host_.AnswerConfirmSaveAs();
  if (id == kMonitorTick) host_.MonitorTick();
  if (id == kReport) RunReportTimer();
  if (id == kScheduler) host_.SchedulerTick();
  if (id == kPrintWindowCheck && CheckPrintWindows()) return;
  if (id == kSaveDialog) AnswerSaveDialog();
  if (id == kOfficePassword) host_.CloseOfficePasswordPrompt();
  if (id == kKnownDialogs) {
    host_.AnswerKnownDialogs();
    host_.AnswerFontSubstitutionDialog();
  }
  if (id == kHandover) PollHandover();
}

void TimerDispatch::FirstStartMigration() {
  // Stopped before anything is asked, so that a question left open is not asked again by a further
  // tick.
  KillTimer(timer_id::kMigrationQuestion);
  if (!host_.AskFirstTimeMigration()) return;
  ui::MessageRequest question{LoadString(str::kFirstStartMigrateQuestion), LoadString(str::kFirstStartMigrateCaption),
                              ui::Buttons::YesNo, ui::Icon::Question};
  if (ui::ShowMessage(question, ui::Answer::No) == ui::Answer::Yes) host_.OnMigrateOptions();
}

void TimerDispatch::CountFifteenMinuteDebug() {
  ++state_.fifteenMinuteTicks;
  // The tick that found the switch file counts as 1, so the limit is passed on the 31st tick, 30
  // periods of 30 s later. Clearing the flag lets the next tick look for the switch file again.
  if (state_.fifteenMinuteTicks > 30) {
    state_.fifteenMinuteDebug = false;
    // Also ends a trace that was already on before the 15 minutes began.
    if (DebugTraceOn()) {
      SupportTrace("15 minute debug finished\r\n");
      SupportTrace("Closing Application\r\n");
      StopDebugTrace();
    }
  } else if (SupportTraceOn()) {
    SupportTrace("15 minute debug 30 second count: " + std::to_string(state_.fifteenMinuteTicks) + "\r\n");
  }
}

void TimerDispatch::ShowColorSplitProgress() {
  std::optional<int> page = host_.ColorSplitProcessingStatus();
  if (!page) return;
  state_.processingPage = "PDF Processing Page: " + std::to_string(*page);
  host_.SetStatusText(state_.processingPage);
}

void TimerDispatch::CountMonitorSeconds() {
  // Counts whether or not the monitor is on; only the status bar depends on that.
  ++view_.monitorSeconds;
  if (view_.monitor.monitor) host_.UpdateStatusBar();
}

void TimerDispatch::SampleRate() {
  // The mark moves up to the current count with each sample, so every row falls into one sample
  // only.
  state_.rowsLastSixSeconds = view_.rowsDone - view_.rowsDoneMark;
  view_.rowsDoneMark = view_.rowsDone;
}

void TimerDispatch::EstimateRunEnd() {
  // No document finished in the last six seconds: the last rate and estimate
  // stay shown.
  auto e = EstimateEnd(state_.rowsLastSixSeconds, view_.rowsToPrint, view_.general.printCopies,
                       view_.general.printCopiesRepeat, view_.copyNumber, view_.rowsDone, localNow());
  if (!e) return;
  state_.eta = e->eta;
  host_.SetStatusBarText("DPM:" + std::to_string(e->rate) + "  ETA:" + state_.eta);
}

bool TimerDispatch::CheckReload() {
  state_.reloadPending = CheckReloadMarker(host_);
  // Finding the marker also deletes it, so the flag is then the only record of the request.
  // Another tick would find no file and set the flag back to false, losing a reload that still
  // waits.
  if (state_.reloadPending) KillTimer(timer_id::kReloadMarker);
  if (state_.reloadPending && !view_.monitor.monitor && !view_.schedulerActive) {
    // Cleared before the reload runs, so that the same request is not carried out a second time.
    state_.reloadPending = false;
    host_.Init2();
    return true;
  }
  // A reload that has to wait is carried out by the next quiet tick of the
  // monitor or the scheduler, which look at the pending flag first.
  host_.SetStatusText("Running as a service");
  return false;
}

void TimerDispatch::ConfirmSpool() {
  if (SupportTraceOn()) SupportTrace("Timer Check: " + view_.currentFile + "\r\n");
  int found = host_.ListJobsForPrinter(-1, host_.CurrentPrinterName(), view_.currentFile, 1);
  // A negative result leaves the timer running, and the next tick asks again.
  if (found >= 0) {
    view_.spoolConfirmed = true;
    KillTimer(timer_id::kSpoolConfirm);
  }
}

void TimerDispatch::ShowSplash() {
  KillTimer(timer_id::kSplash);
  host_.SplashScreen();
}

void TimerDispatch::RunReportTimer() {
  KillTimer(timer_id::kReport);
  host_.OnReportTimer();
  // Started only after the reports are done, so the 30 minutes run from their end and a long
  // report is not overlapped by the next.
  SetTimer(timer_id::kReport, kReportPeriodMs);
}

bool TimerDispatch::CheckPrintWindows() {
  if (view_.printStepDone) {
    KillTimer(timer_id::kPrintWindowCheck);
    return true;
  }
  // Reset on each check, so that a 5 left by an earlier tick is not taken for this one's result.
  // Once the print step is done, the last result stays.
  view_.windowCheckResult = 0;
  int result = host_.GetPrintWindows(static_cast<int>(timer_id::kPrintWindowCheck));
  if (!view_.currentFile.empty()) host_.CheckForIEError(view_.currentFile);
  if (result == 5) {
    view_.windowCheckResult = 5;
    KillTimer(timer_id::kPrintWindowCheck);
  }
  if (SupportTraceOn()) SupportTrace("html check if(nIDEvent == 4) returned: " + std::to_string(result) + "\r\n");
  return false;
}

void TimerDispatch::AnswerSaveDialog() {
  // With the stop request already set the tick does nothing and the timer
  // goes on until the print pass stops it.
  if (g_bStop) return;
  int result = host_.DoCheckForWindow44(static_cast<int>(timer_id::kSaveDialog));
  // The stop request is read again because it may have been set during the call above.
  if (result == 5 || g_bStop) KillTimer(timer_id::kSaveDialog);
}

void TimerDispatch::PollHandover() {
  KillTimer(timer_id::kHandover);
  ApplyHandoverSchedule(host_.ReadRegistryFiles(), state_);
  // The flag is read after every poll, so clearing it ends the polling once the current poll
  // returns. The new period applies from the end of this poll.
  if (g_RegistryFileHandover) SetTimer(timer_id::kHandover, state_.handoverInterval);
}

void TimerDispatch::StartMonitorCountdown(int seconds) {
  // The counter goes back to zero even when the countdown is being stopped. The argument is
  // compared with -1 only; its size sets no limit.
  view_.monitorSeconds = 0;
  if (seconds == -1) {
    KillTimer(timer_id::kMonitorCountdown);
    return;
  }
  SetTimer(timer_id::kMonitorCountdown, 1000);
}

long long TimerDispatch::MonitorPeriodMs(int monitorSecs) {
  // Multiplied as long long, so a large setting does not overflow before Set clamps it. 0 and -5
  // both give 4000, 1 gives 1000.
  return (monitorSecs < 1 ? 4LL : static_cast<long long>(monitorSecs)) * 1000;
}

void TimerDispatch::StartMonitorTimer(int monitorSecs) { SetTimer(timer_id::kMonitorTick, MonitorPeriodMs(monitorSecs)); }

void TimerDispatch::StartHandoverPoll() {
  state_.handoverInterval = 200;
  state_.handoverIdleTicks = 0;
  // Without the hand-over flag only the schedule is reset, and no timer starts.
  if (g_RegistryFileHandover) SetTimer(timer_id::kHandover, state_.handoverInterval);
}

}  // namespace tkr
