/*
 * Builds two small dialogs in code, without a resource file. The progress dialog is modeless and
 * passive: its owner feeds it the file name and reads back the stop flag. The splash instead holds
 * its caller in a nested event loop until a timer ends it, and is reached through a hook set on
 * the main loop.
 */
#include "app/shell/status_popups.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "core/program.h"
#include "platform/core/paths.h"

namespace tkr {

ProcessingProgress::ProcessingProgress(QWidget* parent) : QDialog(parent) {
  setObjectName("dialog168");
  setWindowTitle("Processing...");
  setModal(false);
  m_editFile = new QLineEdit(this);
  m_editFile->setReadOnly(true);
  m_progress = new QProgressBar(this);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->hide();
  m_stopButton = new QPushButton("&Stop", this);
  m_stopButton->hide();
  // A click only sets the flag: the running work must poll it and let Qt process events, or the
  // click never arrives.
  connect(m_stopButton, &QPushButton::clicked, this, [this] { m_bStop = 1; });
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("File:", this));
  row->addWidget(m_editFile);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(m_progress);
  layout->addWidget(m_stopButton);
}

void ProcessingProgress::SetFile(const std::string& path) { m_editFile->setText(QString::fromStdString(path)); }

SplashScreen::SplashScreen(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("dialog238");
  auto* picture = new QLabel(this);
  // No separator is added, so the folder must end in a slash.
  QPixmap image(QString::fromStdString(paths::InstallFolder() + "splash.png"));
  // A missing or unreadable picture loads as null; the caption then stands in.
  if (!image.isNull()) picture->setPixmap(image);
  else picture->setText(QString::fromStdString(ProgramCaption()));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture);
}

int SplashScreen::DoModal() {
  // A coarse timer may fire up to 5 % early; the splash shows its full time.
  QTimer::singleShot(kShowMs, Qt::PreciseTimer, this, [this] { done(QDialog::Accepted); });
  return exec();
}

std::string SpoolAnimationFile() { return paths::InstallFolder() + "print.gif"; }

void InstallStatusPopups(MainDialog& window) {
  // The window is captured by reference and must outlive the hook.
  window.LoopHost().hooks.splashScreen = [&window] { SplashScreen(&window).DoModal(); };
}

}  // namespace tkr
