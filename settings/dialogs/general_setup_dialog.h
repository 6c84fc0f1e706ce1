#pragma once
// "General Setup Options" (160): the editor of the general settings, five
// pages chosen in a list at the left; and "Don't check spooler for types"
// (240), the list of file types the spooler check leaves out.
#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "settings/general_setup.h"
#include "settings/general_setup_rules.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QSlider;
class QTreeWidget;
class QWidget;

namespace tkr {


class SpoolerCheckTypesDialog : public QDialog {
 public:
  explicit SpoolerCheckTypesDialog(QWidget* parent = nullptr);
  // Shows `text` (flags and types); OK hands the new text back in `list`.
  int DoModal(const std::string& text, int allTypes, int onlyListed);
  void OnAdd();
  void OnAllTypes();
  void OnOnlyListed();
  void OnDeleteItems();
  void OnOK();

  SpoolerCheckTypeList list;
  QCheckBox* m_checkAll = nullptr;   // 1315
  QLineEdit* m_editType = nullptr;   // 1345
  QTreeWidget* m_list = nullptr;     // 1000
  QCheckBox* m_checkOnly = nullptr;  // 1346

 private:
  void Show();
};

class GeneralSetupDialog : public QDialog {
 public:
  // `pageToOpen` is the window's memory of the page saved last in this run.
  GeneralSetupDialog(GeneralSetup& setup, std::string& pageToOpen, QWidget* parent = nullptr);

  // Re-reads the file, fills the controls and shows the page to open.
  void OnInitDialog();
  int DoModal();

  void ShowPage(const std::string& name);
  // Puts every value of the record into its control.
  void ToControls();
  // Takes every value from the controls; false (with the prompt shown and
  // the field focused) when a number field holds no whole number or a text
  // field holds what the file cannot keep.
  bool FromControls();
  void OnSaveExit();   // 1061, 32824
  void OnClose();      // 1001, 32825
  void OnCheckClicked(int id);

  QWidget* Control(int id) const;
  QCheckBox* Check(int id) const;
  QLineEdit* Edit(int id) const;
  QSlider* m_slider = nullptr;     // 1063
  QListWidget* m_pages = nullptr;  // 1125
  QGroupBox* m_group = nullptr;    // 1207
  std::string m_currentPage;
  SpoolerCheckTypesDialog* m_spoolerTypes = nullptr;

 private:
  void Build();
  void EnableInternalPdfOptions();

  GeneralSetup& setup_;
  std::string& pageToOpen_;
  std::map<int, QWidget*> controls_;
  std::map<std::string, QWidget*> pageWidgets_;
};


}  // namespace tkr
