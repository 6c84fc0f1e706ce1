#pragma once
// A private X server (Xvfb on a display number it picks itself) and the
// dialog program of these tests running on it.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

namespace tkr::test {

class XvfbServer {
 public:
  XvfbServer();  // fails the test (with the reason) when no server starts
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Started() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }  // ":N"
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// The dialog program on the given display; its report goes to a file.
class DialogProgram {
 public:
  DialogProgram(const std::string& display, const std::vector<std::string>& args,
                const std::string& logPath);
  ~DialogProgram();
  DialogProgram(const DialogProgram&) = delete;
  DialogProgram& operator=(const DialogProgram&) = delete;

  std::string Log() const;
  // Waits (hang limit only) until the report has this line.
  bool WaitForLine(const std::string& line) const;
  bool HasLine(const std::string& line) const;
  // Waits until the program has handled everything this desktop sent it so
  // far: a close request (which the program reports and ignores) goes last.
  // Nothing to wait for when its window is gone.
  void Settle(desktop::Desktop& desktop, desktop::WindowId window);
  // Whether the program has ended (reaped here).
  bool Exited();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string logPath_;
};

// Waits until a top-level window with this title shows on the desktop.
desktop::WindowId WaitForWindow(desktop::Desktop& desktop, const std::string& title);

}  // namespace tkr::test
