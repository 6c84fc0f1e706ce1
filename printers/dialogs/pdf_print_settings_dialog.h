#pragma once
// The PDF print settings dialog: a General and an Advanced page over the PDF
// print settings record, "Save && Exit" writes "pdfprintsettings.ini".
#include <QDialog>

#include "documents/pdf/pdf_print_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tkr {

class PageTabCtrl;

class PdfPrintSettingsDialog : public QDialog {
 public:
  // `readerCommand`: the Adobe Reader program found, "" when none.
  PdfPrintSettingsDialog(PdfPrintSettings& record, std::string readerCommand, QWidget* parent = nullptr);

  void OnDontUseInternalPrinting();
  void OnEnableRotation();
  void OnSaveAndExit();

  PageTabCtrl* Tabs() const { return tabs_; }

 private:
  void Fill();
  void ReadGeneral();
  void ReadAdvanced();

  PdfPrintSettings& record_;
  std::string readerCommand_;
  PageTabCtrl* tabs_ = nullptr;
  QCheckBox *dontUseInternal_, *dontAutoRotate_, *anticlockwise_, *fit_, *dontShrink_, *renderer_, *clean_,
      *forceAdobe_;
  QLineEdit* password_;
  QCheckBox *enableRotation_, *rotateAll_, *rotateOdd_, *rotateEven_;
  QComboBox *allAngle_, *oddAngle_, *evenAngle_;
};


}  // namespace tkr
