#pragma once
// The second thread that answers Office password prompts while an add-on
// prints or counts pages: the print pass and the list insertion start an
// OfficePasswordWatcher before the add-on call and stop it when the add-on is
// done.
#include <thread>

namespace tkr {

class MainDialog;

// Answers a prompt every 50 ms until m_bPasswordThreadStop is set; does
// nothing when the general setting CLOSEOFFICEPASSWORDBOX is 0 as it starts.
void AnswerOfficePasswordsThread(MainDialog& dlg);

// One running AnswerOfficePasswordsThread at a time, joined when stopped.
class OfficePasswordWatcher {
 public:
  explicit OfficePasswordWatcher(MainDialog& dlg) : dlg_(dlg) {}
  ~OfficePasswordWatcher() { Stop(); }
  OfficePasswordWatcher(const OfficePasswordWatcher&) = delete;
  OfficePasswordWatcher& operator=(const OfficePasswordWatcher&) = delete;

  void Start();
  // Ends the thread this watcher started; a watcher that runs none leaves the
  // window's stop flag alone, so another watcher's thread goes on.
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  MainDialog& dlg_;
  std::thread thread_;
};

}  // namespace tkr
