/*
 * Builds the two editors of default parameter texts, fills their edits from a setup record each
 * time they open, and on saving checks every edit before it writes any back. Both constructors
 * create their edits, let Lay add the hint and buttons, and then connect the save button, which is
 * found by the object name Lay gave it. A refused text shows its reason and keeps the dialog open
 * with the record unchanged. Otherwise the record is filled and saved, and the dialog ends with 1.
 */
#include "settings/dialogs/default_setup_dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/message_box.h"
#include "settings/field_text.h"

namespace tkr {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

// OnSaveClose pairs kAddonRows[i] with m_edits[i] by index, so the constructor must add the edits
// in the order of this table.
struct AddonRow {
  DefaultAddonSetup::Type type;
  const char* label;
};
// The order of the edit boxes from the top.
constexpr AddonRow kAddonRows[] = {
    {DefaultAddonSetup::HTML, "HTML Addon:"},
    {DefaultAddonSetup::TIFF, "TIFF Addon:"},
    {DefaultAddonSetup::PDF, "PDF Addon:"},
    {DefaultAddonSetup::MSG, "MSG Addon:"},
    {DefaultAddonSetup::PST, "PST Addon:"},
    {DefaultAddonSetup::IMG, "IMG Addon:"},
    {DefaultAddonSetup::DOC, "DOC Addon:"},
    {DefaultAddonSetup::EXCEL, "EXCEL Addon:"},
    {DefaultAddonSetup::SOLIDEDGE, "Solid Edge Addon:"},
    {DefaultAddonSetup::EDRAWINGS, "eDrawings Addon:"},
    {DefaultAddonSetup::DWGTRUEVIEW, "DWG TrueView Addon:"},
    {DefaultAddonSetup::EML, "EML Addon:"},
    {DefaultAddonSetup::XML, "XML Addon:"},
    {DefaultAddonSetup::FAX, "FAX Addon:"},
    {DefaultAddonSetup::DWF, "DWF Addon:"},
    {DefaultAddonSetup::PPT, "PPT Addon:"},
    {DefaultAddonSetup::INDD, "InDesign Addon:"},
    {DefaultAddonSetup::PUB, "Publisher Addon:"},
};

// The hint line, the form and the two buttons shared by both dialogs.
void Lay(QDialog& d, const char* hint, QFormLayout* form) {
  // The dialog owns these widgets as their parent, and its outer layout takes over the form and
  // the button row.
  auto* text = new QLabel(hint, &d);
  text->setWordWrap(true);
  auto* save = new QPushButton("&Save/Close", &d);
  save->setObjectName("button1061");
  save->setToolTip("Save &&& Close");
  save->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", &d);
  cancel->setObjectName("button1021");
  cancel->setToolTip("Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(text);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // Cancel works the same in both dialogs and is connected here; saving differs, so each
  // constructor connects that button itself.
  QObject::connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(0); });
}

// Gives null until Lay has created the button, so Lay must run first.
QPushButton* SaveButton(QDialog& d) { return d.findChild<QPushButton*>("button1061"); }

// True means refused, and callers return at once. An empty reason from RefusedFieldText means the
// text is accepted.
bool Refuse(std::string_view field, const std::string& text, const settings::FieldRules& rules, QLineEdit* edit) {
  std::string why = settings::RefusedFieldText(field, text, rules);
  if (why.empty()) return false;
  ui::ShowMessage(why);
  edit->setFocus();
  return true;
}

}  // namespace

DefaultAddonDialog::DefaultAddonDialog(DefaultAddonSetup& setup, QWidget* parent) : QDialog(parent), setup_(setup) {
  setWindowTitle("Default Addon Parameters");
  auto* form = new QFormLayout;
  for (const AddonRow& row : kAddonRows) {
    auto* edit = new QLineEdit(this);
    // The name comes from the file key and not from the label: the PUB row, shown as "Publisher
    // Addon:", gets "addonPUB".
    edit->setObjectName(Q(std::string("addon") + std::string(DefaultAddonSetup::kKeys[row.type])));
    form->addRow(row.label, edit);
    m_edits.push_back({row.type, edit});
  }
  Lay(*this,
      "To enter parameters right mouse on a file item in the main list, select Addons menu-->Copy addons parameters "
      "to clipboard then paste in edit box below.",
      form);
  connect(SaveButton(*this), &QPushButton::clicked, this, [this] { OnSaveClose(); });
}

// Searches by type because the edits stand in screen order, not in enum order.
QLineEdit* DefaultAddonDialog::EditOf(DefaultAddonSetup::Type type) const {
  for (const Edit& e : m_edits)
    if (e.type == type) return e.edit;
  return nullptr;
}

int DefaultAddonDialog::DoModal() {
  // Filled on each opening, so text typed before an earlier Cancel does not come back.
  for (const Edit& e : m_edits) e.edit->setText(Q(setup_.Text(e.type)));
  return exec();
}

void DefaultAddonDialog::OnSaveClose() {
  // This pass only checks. The record is touched after all rows have passed, so a refusal in the
  // last row leaves even the first text as it was.
  for (std::size_t i = 0; i < m_edits.size(); ++i) {
    const Edit& e = m_edits[i];
    settings::FieldRules rules;
    rules.maxLength = MaxAddonTextLength(DefaultAddonSetup::kKeys[e.type]);
    // PDF is the one type whose leading "INT;" the load and save convert, so its rule alone allows
    // the prefix.
    rules.intPrefixAllowed = e.type == DefaultAddonSetup::PDF;
    // The message names the field without its colon: "PDF Addon:" becomes "PDF Addon".
    std::string label = kAddonRows[i].label;
    label.pop_back();  // the colon
    if (Refuse(label, S(e.edit), rules, e.edit)) return;
  }
  for (const Edit& e : m_edits) setup_.Text(e.type) = S(e.edit);
  setup_.SaveDefaultAddonSetup();
  // 1 says that the texts were taken into the record; it does not depend on the result of the
  // save.
  done(1);
}

DefaultProcessingDialog::DefaultProcessingDialog(DefaultProcessingSetup& setup, QWidget* parent)
    : QDialog(parent), setup_(setup) {
  setWindowTitle("Default Processing Parameters");
  auto* form = new QFormLayout;
  m_editForms = new QLineEdit(this);
  m_editPdf = new QLineEdit(this);
  form->addRow("Forms Processing:", m_editForms);
  form->addRow("PDF Processing:", m_editPdf);
  Lay(*this,
      "To enter parameters right mouse on a file item in the main list, select Addons menu-->Copy processing addons "
      "parameters to clipboard then paste in edit box below.",
      form);
  connect(SaveButton(*this), &QPushButton::clicked, this, [this] { OnSaveClose(); });
}

int DefaultProcessingDialog::DoModal() {
  m_editForms->setText(Q(setup_.forms));
  m_editPdf->setText(Q(setup_.pdf));
  return exec();
}

void DefaultProcessingDialog::OnSaveClose() {
  // The limit depends on the key: a "FORMS" text may be two characters shorter than a "PDF" text,
  // as both share one line length.
  settings::FieldRules forms{MaxProcessingTextLength("FORMS")};
  settings::FieldRules pdf{MaxProcessingTextLength("PDF")};
  if (Refuse("Forms Processing", S(m_editForms), forms, m_editForms)) return;
  if (Refuse("PDF Processing", S(m_editPdf), pdf, m_editPdf)) return;
  setup_.forms = S(m_editForms);
  setup_.pdf = S(m_editPdf);
  setup_.SaveDefaultProcessingSetup();
  done(1);
}

}  // namespace tkr
