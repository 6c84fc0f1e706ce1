#include "app/shell/office_password_thread.h"

#include <chrono>
#include <thread>

#include "app/shell/main_dialog.h"

namespace tkr {

void AnswerOfficePasswordsThread(MainDialog& dlg) {
  if (dlg.m_GeneralSetup.closeOfficePasswordBox <= 0) return;
  // The user-interface thread's messages are not this thread's to run: it
  // only answers the prompt and sleeps.
  while (!dlg.m_bPasswordThreadStop) {
    if (dlg.m_pPrintEngineServices) dlg.m_pPrintEngineServices->CloseOfficePasswordPrompt();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void OfficePasswordWatcher::Start() {
  Stop();
  dlg_.m_bPasswordThreadStop = 0;
  thread_ = std::thread([this] { AnswerOfficePasswordsThread(dlg_); });
}

void OfficePasswordWatcher::Stop() {
  if (!thread_.joinable()) return;
  dlg_.m_bPasswordThreadStop = 1;
  thread_.join();
}

}  // namespace tkr
