/*
 * Asks for a number of copies in two modal prompts that share one integer check. DoModal fills the
 * controls from the members and runs the dialog; the accept handler parses the text, stores it in
 * the members and closes with the number itself as the result. Cancel closes with 0 and leaves the
 * members as they were, so an accepted 0 looks the same to the caller as a refusal.
 */
#include "app/shell/small_prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/message_box.h"
#include "core/string_table.h"

namespace tkr {

namespace {

QPushButton* Button(QDialog& d, const char* text, int id) {
  auto* b = new QPushButton(text, &d);
  // The name is built from the control number, such as "button1061", and lets the button be found
  // by name among the dialog's children.
  b->setObjectName(QString("button%1").arg(id));
  return b;
}

// The row has no parent yet; the layout it is added to takes it over.
QHBoxLayout* Row(QWidget* label, QWidget* field) {
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(field);
  return row;
}

}  // namespace

// On failure `value` keeps what it had. " 12 " gives 12, "12a" is refused because parsing stops at
// the "a", and 3000000000 is refused because it is above INT_MAX, even where a long can hold it.
bool TakeInteger(QLineEdit* edit, int& value) {
  std::string text = edit->text().trimmed().toStdString();
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  // The empty test has to come first: strtol was not called then, and `end` is still null.
  if (text.empty() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
    ui::ShowMessage(LoadString(str::kPleaseEnterInteger));
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

CopiesPrompt::CopiesPrompt(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Copies to print");
  m_editCopies = new QLineEdit(this);
  m_editCopies->setObjectName("edit1083");
  m_checkDontDisplay = new QCheckBox("Don't display this prompt again", this);
  auto* save = Button(*this, "&Save && Print", 1061);
  save->setDefault(true);
  auto* cancel = Button(*this, "&Cancel", 1021);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(Row(new QLabel("Enter number of copies to print (all files in list):", this), m_editCopies));
  layout->addWidget(m_checkDontDisplay);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, [this] { OnSavePrint(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

int CopiesPrompt::DoModal() {
  m_editCopies->setText(QString::number(m_nCopies));
  m_checkDontDisplay->setChecked(m_bDontDisplayAgain != 0);
  m_editCopies->setFocus();
  m_editCopies->selectAll();
  return exec();
}

void CopiesPrompt::OnSavePrint() {
  int copies = 0;
  // Returning without done() keeps the prompt open for another try. The check box is stored after
  // this point, so a bad number changes neither member.
  if (!TakeInteger(m_editCopies, copies)) return;
  m_nCopies = copies;
  m_bDontDisplayAgain = m_checkDontDisplay->isChecked() ? 1 : 0;
  done(m_nCopies);
}

CopiesDialog::CopiesDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Copies");
  m_editCopies = new QLineEdit(this);
  m_editCopies->setObjectName("edit1355");
  auto* ok = Button(*this, "OK", 1);
  ok->setDefault(true);
  auto* cancel = Button(*this, "Cancel", 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(Row(new QLabel("Copies to print:", this), m_editCopies));
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

int CopiesDialog::DoModal() {
  // The edit starts from the number accepted last, or from 1 the first time.
  m_editCopies->setText(QString::number(m_nCopies));
  return exec();
}

void CopiesDialog::OnOK() {
  int copies = 0;
  if (!TakeInteger(m_editCopies, copies)) return;
  m_nCopies = copies;
  done(m_nCopies);
}

}  // namespace tkr
