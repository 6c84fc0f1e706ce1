#pragma once
// "Profiling Files Setup" (225) and "Quick Jobs Setup" (223): the editors of
// the file-name profiles and the quick jobs. Their rules are the widget-free
// ProfileEditor and QuickJobEditor (settings/profiles_setup.h); these classes
// only bind them to controls.
#include <QDialog>
#include <functional>
#include <string>

#include "settings/profiles_setup.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tkr {

class ProfilingSetupDialog : public QDialog {
 public:
  explicit ProfilingSetupDialog(ProfilingSetup& table, QWidget* parent = nullptr);
  // IDOK (1) after "Save/E&xit", 0 after "Cancel" or Escape.
  int DoModal();

  void OnAddAction();   // 1269
  void OnAddProfile();  // 1023
  void OnSaveExit();    // 1061
  // The commands of pop-up menu 220 and the keys, on the given list.
  void Delete();        // on the list that has the focus
  void MoveUp(QTreeWidget* list);
  void MoveDown(QTreeWidget* list);
  void Update(QTreeWidget* list);
  void ChooseColor();   // 1025

  // The printer choice of button 1010; replaceable for tests.
  std::function<std::string()> choosePrinter;

  ProfileEditor& Editor() { return editor_; }
  QLineEdit *m_editTitle, *m_editJobFile, *m_editMatch, *m_editAction, *m_editPrinter;
  QPushButton* m_buttonColor;
  QTreeWidget* m_listActions;   // 1268
  QTreeWidget* m_listProfiles;  // 1000

 private:
  void TakeFields();
  void ShowFields();
  void FillProfiles();
  void FillActions();
  void LoadProfileRow(int row);
  void Move(QTreeWidget* list, int by);
  void PaintColorButton();
  static int SelectedRow(QTreeWidget* list);
  void Select(QTreeWidget* list, int row);
  ProfileEditor editor_;
};

class QuickJobsSetupDialog : public QDialog {
 public:
  explicit QuickJobsSetupDialog(QuickJobsSetup& table, QWidget* parent = nullptr);
  int DoModal();

  void OnAdd();       // 1023
  void OnSaveExit();  // 1061
  void Delete();
  void MoveUp();
  void MoveDown();
  void Update();

  QuickJobEditor& Editor() { return editor_; }
  QLineEdit *m_editTitle, *m_editJobFile, *m_editEmail;
  QCheckBox *m_checkAddMenu, *m_checkAutoPrint, *m_checkAskCopies, *m_checkSendEmail;
  QTreeWidget* m_list;  // 1000

 private:
  void TakeFields();
  void ShowFields();
  void Fill();
  void Move(int by);
  QuickJobEditor editor_;
};

}  // namespace tkr
