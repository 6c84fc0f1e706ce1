#pragma once
// The progress window of a print pass, "Sending print to spool queue...": a
// modeless window showing the printer, the current action and the counter,
// with a Stop and a Skip button. It only shows and sets the pass's progress
// record (printengine/pass/spool_progress.h); the pass decides what they mean.
#include <QDialog>

#include "platform/ui/paced_update.h"

class QLabel;
class QLineEdit;
class QMovie;
class QPushButton;

namespace tkr {

class SpoolProgress;

class SpoolAnimation : public QDialog {
 public:
  SpoolAnimation(SpoolProgress& progress, QWidget* parent);

  // Shows the record's texts: at once, or within 50 ms in a pass over many
  // files.
  void Refresh();

  QPushButton* StopButton() const { return stop_; }
  QPushButton* SkipButton() const { return skip_; }
  QMovie* Animation() const { return movie_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  SpoolProgress& progress_;
  QLabel* picture_;
  QMovie* movie_;
  QLineEdit* printer_;
  QLineEdit* action_;
  QLineEdit* counter_;
  QPushButton* stop_;
  QPushButton* skip_;
  ui::PacedUpdate paced_{[this] { ShowTexts(); }};

  void ShowTexts();
};

}  // namespace tkr
