#pragma once
// Small windows other parts open: "Processing..." (168) while a long page
// count runs, and the splash window (238) shown once at start-up, which
// closes itself after 2.5 seconds.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tkr {

class MainDialog;

class ProcessingProgress : public QDialog {
 public:
  explicit ProcessingProgress(QWidget* parent = nullptr);
  void SetFile(const std::string& path);

  QLineEdit* m_editFile = nullptr;        // 1007
  QProgressBar* m_progress = nullptr;     // 1008, hidden until a user shows it
  QPushButton* m_stopButton = nullptr;    // 1012, hidden until a user shows it
  unsigned char m_bStop = 0;
};

class SplashScreen : public QDialog {
 public:
  static constexpr int kShowMs = 2500;
  explicit SplashScreen(QWidget* parent = nullptr);
  int DoModal();
};

// The picture of the spool window, "print.gif" in the program's folder.
std::string SpoolAnimationFile();

// The processing window on the file list's page counts and the splash on
// the main loop's start-up tick.
void InstallStatusPopups(MainDialog& window);

}  // namespace tkr
