#pragma once
// The progress window of a print pass ("Sending print to spool queue...") as
// the pass sees it: two flags set by its buttons and three texts it shows.
// The window itself belongs to the application; this record is what both
// sides share, so the pass's logic runs the same with or without a window.
#include <string>

namespace tkr {

class SpoolProgress {
 public:
  static constexpr const char* kTitle = "Sending print to spool queue...";
  static constexpr const char* kStopButton = "&Stop Sending to Spool queue";
  static constexpr const char* kSkipButton = "S&kip";

  // The buttons.
  void PressStop() { stop_ = true; }
  void PressSkip() { skip_ = true; }

  bool StopPressed() const { return stop_; }
  bool SkipPressed() const { return skip_; }
  // Acting on a Skip clears it; true when it was pressed.
  bool TakeSkip() {
    bool was = skip_;
    skip_ = false;
    return was;
  }

  std::string printer;
  std::string action;   // "Pausing", "Waiting", ... or empty
  std::string counter;  // "File: %d of %d, Copy: %d/%d"

  // The counter text for the document `file` of `files` in copy `copy` of `copies`.
  static std::string CounterText(int file, int files, int copy, int copies);

 private:
  bool stop_ = false;
  bool skip_ = false;
};

}  // namespace tkr
