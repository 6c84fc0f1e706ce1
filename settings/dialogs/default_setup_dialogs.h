#pragma once
// "Default Addon Parameters" (170) and "Default Processing Parameters" (189):
// the editors of the default parameter texts that new rows take.
#include <QDialog>
#include <string>
#include <vector>

#include "settings/default_setups.h"

class QLineEdit;

namespace tkr {


class DefaultAddonDialog : public QDialog {
 public:
  explicit DefaultAddonDialog(DefaultAddonSetup& setup, QWidget* parent = nullptr);
  // Shows the held texts; 1 after "&Save/Close", 0 after "&Cancel".
  int DoModal();
  // Takes the edits into the record and saves it; a text the file cannot
  // keep is refused with a message naming its field and the dialog stays.
  void OnSaveClose();

  struct Edit {
    DefaultAddonSetup::Type type;
    QLineEdit* edit;
  };
  std::vector<Edit> m_edits;  // top to bottom
  QLineEdit* EditOf(DefaultAddonSetup::Type type) const;

 private:
  DefaultAddonSetup& setup_;
};

class DefaultProcessingDialog : public QDialog {
 public:
  explicit DefaultProcessingDialog(DefaultProcessingSetup& setup, QWidget* parent = nullptr);
  int DoModal();
  void OnSaveClose();

  QLineEdit* m_editForms = nullptr;  // 1125
  QLineEdit* m_editPdf = nullptr;    // 1090

 private:
  DefaultProcessingSetup& setup_;
};


}  // namespace tkr
