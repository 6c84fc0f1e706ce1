/*
 * Builds a two-page dialog that edits the caller's PdfPrintSettings record in place. Fill copies
 * the record into the controls, and ReadGeneral and ReadAdvanced copy each page back. The two
 * switches that enable or disable other controls read their page into the record first and decide
 * from there, so the record changes while the dialog is open and not just at the end. Only
 * OnSaveAndExit reads both pages, settles the record and saves it.
 */
#include "printers/dialogs/pdf_print_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/dialogs/page_tab_ctrl.h"
#include "documents/pdf/pdf_print_settings_rules.h"

namespace tkr {
namespace {

QCheckBox* Check(QWidget* parent, int id, const char* text) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(QString("control%1").arg(id));
  return box;
}

QComboBox* Angles(QWidget* parent, int id) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString("control%1").arg(id));
  list->addItems({"0", "90", "180", "270"});
  return list;
}

// The first entry that begins with the stored text.
void ShowAngle(QComboBox* list, const std::string& text) {
  // This is a prefix test, so a stored "9" selects "90" and "18" selects "180". A text that begins
  // no entry, such as "45", leaves the selection alone, which in a freshly filled list is the
  // first entry, "0".
  for (int i = 0; i < list->count(); ++i)
    if (list->itemText(i).toStdString().rfind(text, 0) == 0) {
      list->setCurrentIndex(i);
      return;
    }
}

}  // namespace

// The record is held by reference and must outlive the dialog. The reader command is a copy: it
// decides the state of the Adobe box and is written into the record by ReadGeneral.
PdfPrintSettingsDialog::PdfPrintSettingsDialog(PdfPrintSettings& record, std::string readerCommand,
                                               QWidget* parent)
    : QDialog(parent), record_(record), readerCommand_(std::move(readerCommand)) {
  setWindowTitle("PDF Print Settings - these settings effect all pdf's printed");
  tabs_ = new PageTabCtrl(this);
  tabs_->setObjectName("control2000");

  auto* general = new QWidget;
  dontUseInternal_ = Check(general, 1260, "Don't use internal printing of pdf's");
  auto* engine = new QGroupBox("Internal PDF print engine", general);
  // Qt takes a single "&" in a button text as a shortcut mark, so "&&" is needed to show one.
  dontAutoRotate_ = Check(engine, 1261, "Don't rotate pages to fit && center on the page");
  anticlockwise_ = Check(engine, 1382, "When rotating file rotate anti-clockwise instead of clockwise");
  fit_ = Check(engine, 1262, "Fit to paper");
  dontShrink_ = Check(engine, 1263, "Don't shrink large pages to fit");
  auto* passwordLabel = new QLabel("Use open password:", engine);
  passwordLabel->setObjectName("control1266");
  password_ = new QLineEdit(engine);
  password_->setObjectName("control1265");
  password_->setEchoMode(QLineEdit::Password);
  renderer_ = Check(engine, 1391, "Use an alternate internal renderer");
  clean_ = Check(engine, 1418, "Clean PDF file first, can prevent printing issues.");
  auto* engineLayout = new QVBoxLayout(engine);
  // These four go in first because the password row, a layout and not a widget, has to sit between
  // them and the last two boxes.
  for (QWidget* w : std::initializer_list<QWidget*>{dontAutoRotate_, anticlockwise_, fit_, dontShrink_})
    engineLayout->addWidget(w);
  auto* passwordRow = new QHBoxLayout;
  passwordRow->addWidget(passwordLabel);
  passwordRow->addWidget(password_);
  engineLayout->addLayout(passwordRow);
  engineLayout->addWidget(renderer_);
  engineLayout->addWidget(clean_);
  forceAdobe_ = Check(general, 1419, kForceAdobeText);
  auto* generalLayout = new QVBoxLayout(general);
  generalLayout->addWidget(dontUseInternal_);
  generalLayout->addWidget(engine);
  generalLayout->addWidget(forceAdobe_);
  generalLayout->addWidget(new QLabel("More PDF print options to come soon in upcoming versions!!!", general));
  generalLayout->addStretch();

  auto* advanced = new QWidget;
  enableRotation_ = Check(advanced, 1375, "Enable rotation of pdf's");
  auto* note = new QLabel("*** When rotating check Don't rotate pages to fit && center on page in general settings",
                          advanced);
  note->setWordWrap(true);
  auto* rotation = new QGroupBox("Rotation", advanced);
  rotateAll_ = Check(rotation, 1365, "Rotate all pages");
  allAngle_ = Angles(rotation, 1367);
  rotateOdd_ = Check(rotation, 1366, "Rotate odd pages");
  oddAngle_ = Angles(rotation, 1368);
  rotateEven_ = Check(rotation, 1369, "Rotate even pages");
  evenAngle_ = Angles(rotation, 1370);
  auto* grid = new QGridLayout(rotation);
  int line = 0;
  // Each box is paired with its own angle list, and the pair shares one grid row; a wrong pairing
  // here would show an angle beside the wrong set of pages.
  for (auto [box, list] : {std::pair{rotateAll_, allAngle_}, std::pair{rotateOdd_, oddAngle_},
                           std::pair{rotateEven_, evenAngle_}}) {
    grid->addWidget(box, line, 0);
    grid->addWidget(list, line, 1);
    grid->addWidget(new QLabel("degrees", rotation), line, 2);
    ++line;
  }
  auto* advancedLayout = new QVBoxLayout(advanced);
  advancedLayout->addWidget(enableRotation_);
  advancedLayout->addWidget(note);
  advancedLayout->addWidget(rotation);
  advancedLayout->addStretch();

  tabs_->AddPage(general, "General");
  tabs_->AddPage(advanced, "Advanced");
  tabs_->SelectPage(0);

  auto* save = new QPushButton("Save && Exit", this);
  save->setObjectName("button1022");
  save->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("button2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);

  connect(save, &QPushButton::clicked, this, [this] { OnSaveAndExit(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The clicked signal comes from the user's clicks and not from setChecked, so Fill does not
  // trigger these handlers. That is why the constructor calls both itself further down.
  connect(dontUseInternal_, &QCheckBox::clicked, this, [this] { OnDontUseInternalPrinting(); });
  connect(enableRotation_, &QCheckBox::clicked, this, [this] { OnEnableRotation(); });

  // Fill must come before the two handlers. They read the controls back into the record, and with
  // the controls still unfilled they would overwrite the stored settings with unchecked boxes and
  // an empty password.
  Fill();
  OnDontUseInternalPrinting();
  // This flag has no control in the dialog. It is cleared only when internal printing is in use
  // and an open password is set, judged by the values just read back; a password typed later does
  // not run this line again.
  if (record_.dontUseInternalPrinting == 0 && !record_.openPassword.empty()) record_.skipZeroPagePdf = 0;
  OnEnableRotation();
}

// Any non-zero flag shows as checked, and the read functions store plain true or false, so a
// stored 2 would not survive the round trip.
void PdfPrintSettingsDialog::Fill() {
  dontUseInternal_->setChecked(record_.dontUseInternalPrinting != 0);
  dontAutoRotate_->setChecked(record_.dontAutoRotate != 0);
  anticlockwise_->setChecked(record_.rotateAnticlockwise != 0);
  fit_->setChecked(record_.fitToPaper != 0);
  dontShrink_->setChecked(record_.dontShrinkLarge != 0);
  password_->setText(QString::fromStdString(record_.openPassword));
  renderer_->setChecked(record_.alternateRenderer != 0);
  clean_->setChecked(record_.cleanFirst != 0);
  forceAdobe_->setChecked(record_.forceAdobe != 0);
  enableRotation_->setChecked(record_.enableRotation != 0);
  rotateAll_->setChecked(record_.rotateAllPages != 0);
  rotateOdd_->setChecked(record_.rotateOddPages != 0);
  rotateEven_->setChecked(record_.rotateEvenPages != 0);
  ShowAngle(allAngle_, record_.allPagesAngle);
  ShowAngle(oddAngle_, record_.oddPagesAngle);
  ShowAngle(evenAngle_, record_.evenPagesAngle);
}

// Disabled boxes are read like the others, so switching internal printing off greys the engine
// options without losing their values.
void PdfPrintSettingsDialog::ReadGeneral() {
  record_.dontUseInternalPrinting = dontUseInternal_->isChecked();
  record_.dontAutoRotate = dontAutoRotate_->isChecked();
  record_.rotateAnticlockwise = anticlockwise_->isChecked();
  record_.fitToPaper = fit_->isChecked();
  record_.dontShrinkLarge = dontShrink_->isChecked();
  record_.openPassword = password_->text().toStdString();
  record_.alternateRenderer = renderer_->isChecked();
  record_.cleanFirst = clean_->isChecked();
  record_.forceAdobe = forceAdobe_->isChecked();
  // This value comes from the constructor argument and not from a control, so whatever command the
  // record held is replaced as soon as the dialog is built.
  record_.adobeReaderCommand = readerCommand_;
}

// Each angle is stored as the text of its list, so it ends up as "0", "90", "180" or "270", even
// when the box beside it is unchecked. A stored "9" therefore becomes "90" on the first read.
void PdfPrintSettingsDialog::ReadAdvanced() {
  record_.enableRotation = enableRotation_->isChecked();
  record_.rotateAllPages = rotateAll_->isChecked();
  record_.rotateOddPages = rotateOdd_->isChecked();
  record_.rotateEvenPages = rotateEven_->isChecked();
  record_.allPagesAngle = allAngle_->currentText().toStdString();
  record_.oddPagesAngle = oddAngle_->currentText().toStdString();
  record_.evenPagesAngle = evenAngle_->currentText().toStdString();
}

void PdfPrintSettingsDialog::OnDontUseInternalPrinting() {
  // The read has to come first, because the state below is worked out from the record and would
  // otherwise reflect the setting before the click.
  ReadGeneral();
  PdfGeneralPageState state = GeneralPageState(record_.dontUseInternalPrinting != 0, !readerCommand_.empty());
  for (QWidget* w : std::initializer_list<QWidget*>{dontAutoRotate_, fit_, dontShrink_, anticlockwise_, renderer_,
                                                    clean_})
    w->setEnabled(state.engineOptionsEnabled);
  forceAdobe_->setEnabled(state.forceAdobeEnabled);
  // The caption depends on the state too, so it replaces the text given when the box was created.
  forceAdobe_->setText(QString::fromUtf8(state.forceAdobeText.c_str()));
}

void PdfPrintSettingsDialog::OnEnableRotation() {
  // As on the general page, the record must hold the new tick before it is tested. The angles and
  // boxes keep their values while disabled.
  ReadAdvanced();
  const bool on = record_.enableRotation != 0;
  for (QWidget* w : std::initializer_list<QWidget*>{rotateAll_, rotateEven_, rotateOdd_, allAngle_, evenAngle_,
                                                    oddAngle_})
    w->setEnabled(on);
}

void PdfPrintSettingsDialog::OnSaveAndExit() {
  // Both pages are read again because most edits, such as a typed password or a changed angle,
  // have no handler of their own and are still only in the controls.
  ReadGeneral();
  ReadAdvanced();
  // Settling works on the record, so it must follow both reads, which would overwrite its changes,
  // and precede the save, which would miss them.
  SettleBeforeSave(record_);
  record_.SavePdfPrintSettings("");
  accept();
}

}  // namespace tkr
