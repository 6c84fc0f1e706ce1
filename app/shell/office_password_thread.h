#pragma once
// The second thread that answers Office password prompts while an add-on
// prints: the list insertion and the print pass clear the window's
// m_bPasswordThreadStop, run this on a thread of its own, and set the flag
// when the add-on is done.

namespace tkr {

class MainDialog;

// Answers a prompt every 50 ms until m_bPasswordThreadStop is set; does
// nothing when the general setting CLOSEOFFICEPASSWORDBOX is 0 as it starts.
void AnswerOfficePasswordsThread(MainDialog& dlg);

}  // namespace tkr
