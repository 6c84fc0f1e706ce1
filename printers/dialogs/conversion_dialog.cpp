/*
 * Shows the conversion options and moves them between record_ and the controls. DoModal fills the
 * controls through OnInitDialog and then runs the dialog. The handlers that act on options first
 * call TakeValues, which checks the fields and stores them all; those that change further options
 * then redraw with ToControls. Tables of control ids and record fields drive both directions, so
 * the two stay in step. The dialog writes no file itself: its result code tells the caller how it
 * ended.
 */
#include "printers/dialogs/conversion_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/dialogs/hyperlink.h"
#include "platform/ui/folder_chooser.h"
#include "core/addon_entries.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "core/text.h"
#include "filelist/filelist_services.h"
#include "printers/conversion/paper_sizes.h"
#include "settings/field_text.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

constexpr const char* kPleaseEnterNumber = "Please enter a number.";
constexpr const char* kPaperSizesPage = "https://en.wikipedia.org/wiki/Paper_size";

// Ties an edit field's id to the record field it shows. Every id in these tables must be created
// in Build, because the map lookups by [] would otherwise add a null pointer that is then used.
struct IntEdit {
  int id;
  int ConversionOptions::*field;
};
struct RealEdit {
  int id;
  double ConversionOptions::*field;
};
struct CheckBox {
  int id;
  int ConversionOptions::*field;
};

// In the order the fields are exchanged.
constexpr IntEdit kIntEdits[] = {
    {1395, &ConversionOptions::IMAGEWIDTH}, {1396, &ConversionOptions::IMAGEHEIGHT},
    {1406, &ConversionOptions::TXTHEIGHT},  {1401, &ConversionOptions::TIFFHEIGHT},
    {1400, &ConversionOptions::TIFFWIDTH},  {1405, &ConversionOptions::TXTWIDTH},
    {1408, &ConversionOptions::DOCHEIGHT},  {1407, &ConversionOptions::DOCWIDTH},
    {1420, &ConversionOptions::DWGHEIGHT},  {1419, &ConversionOptions::DWGWIDTH},
};
// These four fields take fractions. They are checked after the whole-number fields, so with a
// mistake in each group the whole-number one is reported first.
constexpr RealEdit kRealEdits[] = {
    {1410, &ConversionOptions::HTMLHEIGHT},
    {1409, &ConversionOptions::HTMLWIDTH},
    {1411, &ConversionOptions::HTMLMARGINS},
    {1412, &ConversionOptions::HTMLZOOM},
};
// A check box that is missing here would be neither filled nor stored, even if Build creates it.
constexpr CheckBox kChecks[] = {
    {1357, &ConversionOptions::HTM},
    {1359, &ConversionOptions::JPEG},
    {1360, &ConversionOptions::TXT},
    {1358, &ConversionOptions::WORD},
    {1361, &ConversionOptions::EXCEL},
    {1363, &ConversionOptions::TIFF},
    {1404, &ConversionOptions::TIFFAUTOROTATE},
    {1402, &ConversionOptions::TIFFFITTOPAGE},
    {1403, &ConversionOptions::TIFFSTRETCHTOPAGE},
    {1398, &ConversionOptions::IMAGESTRETCHTOPAGE},
    {1397, &ConversionOptions::IMAGEFITTOPAGE},
    {1399, &ConversionOptions::IMAGEAUTOROTATE},
    {1364, &ConversionOptions::MHT},
    {1365, &ConversionOptions::ConvertDwg},
};

// Links a row's size name to its width and height fields. The ids must agree with those Build
// passes to sizeRow, or EnableSizeEdits would switch the wrong fields.
struct SizeRow {
  ConversionRow row;
  int combo, width, height;
};
constexpr SizeRow kSizeRows[] = {
    {ConversionRow::Web, 1414, 1409, 1410},  {ConversionRow::Word, 1415, 1407, 1408},
    {ConversionRow::Image, 1416, 1395, 1396}, {ConversionRow::Tiff, 1417, 1400, 1401},
    {ConversionRow::Text, 1418, 1405, 1406},  {ConversionRow::Drawing, 1421, 1419, 1420},
};

// Reads a whole number, ignoring blanks around it. The value is parsed wide and checked against
// the int range before the cast, so 3000000000 is refused instead of being cut to another number.
std::optional<int> IntOf(const QLineEdit* edit) {
  std::optional<long long> v = WholeNumber(edit->text().trimmed().toStdString());
  if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

// Reads with a decimal point whatever the user's locale, matching the text ConversionNumberText
// puts into the field. Group separators are refused, so "1,000" is an error and not 1000. The
// isfinite test turns away "inf" and "nan", which the conversion itself accepts.
std::optional<double> RealOf(const QLineEdit* edit) {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = c.toDouble(edit->text().trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Focus and selection come after the message, so the user returns to the refused field with its
// text ready to be typed over.
void Refuse(QLineEdit* edit, const std::string& text) {
  ui::ShowMessage(text);
  edit->setFocus();
  edit->selectAll();
}

}  // namespace

// Creates the widgets without filling them; the values arrive when DoModal calls OnInitDialog.
ConversionOptionsDialog::ConversionOptionsDialog(ConversionOptions& record, QWidget* parent)
    : QDialog(parent), record_(record) {
  Build();
}

// Gives null for an unknown id and, unlike a lookup by [], adds no entry to the map.
QCheckBox* ConversionOptionsDialog::Check(int id) const {
  auto it = checks_.find(id);
  return it == checks_.end() ? nullptr : it->second;
}

QLineEdit* ConversionOptionsDialog::Edit(int id) const {
  auto it = edits_.find(id);
  return it == edits_.end() ? nullptr : it->second;
}

// Throws std::out_of_range for a row without a list; Build gives each of the six rows one.
QComboBox* ConversionOptionsDialog::Combo(ConversionRow row) const { return combos_.at(row); }

// Creates the controls, lays them out and connects them. The small helpers name each control after
// its id and file check boxes, edits and lists in the maps the other methods use, so a control has
// to be made before anything looks it up. The dialog is the parent of the widgets and deletes them
// with itself.
void ConversionOptionsDialog::Build() {
  setWindowTitle("Conversion Options");
  auto check = [this](int id, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QString("check%1").arg(id));
    checks_[id] = box;
    return box;
  };
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString("edit%1").arg(id));
    e->setMaximumWidth(90);
    edits_[id] = e;
    return e;
  };
  auto combo = [this](ConversionRow row, int id) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString("combo%1").arg(id));
    // Being editable, the list can show a name that is not among its items.
    c->setEditable(true);
    for (std::string_view name : PaperListNames()) c->addItem(QString::fromUtf8(name.data(), int(name.size())));
    combos_[row] = c;
    // The activated signal comes from the user's choice and not from setCurrentText, so ToControls
    // can fill the list without starting OnPageSizeSelected. The row is captured by value because
    // the handler runs long after this helper has returned.
    connect(c, &QComboBox::activated, this, [this, row] { OnPageSizeSelected(row); });
    return c;
  };
  auto button = [this](const char* text, int id) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString("button%1").arg(id));
    return b;
  };

  auto* grid = new QGridLayout;
  // The next free grid row. Each block leaves it on an empty row for the one that follows.
  int r = 0;
  // A conversion row: its check box, then the page-size list and the sizes.
  auto sizeRow = [&](QCheckBox* box, ConversionRow row, int comboId, int widthId, int heightId, const char* unit) {
    grid->addWidget(box, r++, 0, 1, 8);
    grid->addWidget(new QLabel("Set page size:", this), r, 0);
    grid->addWidget(combo(row, comboId), r, 1);
    grid->addWidget(new QLabel("width:", this), r, 2);
    grid->addWidget(edit(widthId), r, 3);
    grid->addWidget(new QLabel("height:", this), r, 4);
    grid->addWidget(edit(heightId), r, 5);
    if (unit) grid->addWidget(new QLabel(unit, this), r, 6);
    ++r;
  };
  // A doubled ampersand in a check box text shows as one; a single one would mark a shortcut
  // letter.
  sizeRow(check(1357, "Convert all webpages, .htm && .html files to pdf before printing"), ConversionRow::Web, 1414,
          1409, 1410, "in millimeters");
  // Margins and zoom go on a line of their own under the web row, since sizeRow has already moved
  // r on. The last widget of the line advances it again.
  grid->addWidget(new QLabel("margins:", this), r, 2);
  grid->addWidget(edit(1411), r, 3);
  grid->addWidget(new QLabel("zoom %", this), r, 4);
  grid->addWidget(edit(1412), r++, 5);
  sizeRow(check(1358, "Convert all word doc files to pdf before printing"), ConversionRow::Word, 1415, 1407, 1408,
          nullptr);
  grid->addWidget(new QLabel("* Office 2007 or greater is required.", this), r++, 0, 1, 8);
  grid->addWidget(check(1361, "Convert all excel xls files to pdf before printing"), r++, 0, 1, 8);
  grid->addWidget(new QLabel("* Office 2007 && .NET framework 2 or greater is required.", this), r++, 0, 1, 8);
  sizeRow(check(1359, "Convert all bmp, jpeg, png, gif, wmf and emf files to pdf before printing"),
          ConversionRow::Image, 1416, 1395, 1396, nullptr);
  grid->addWidget(check(1397, "Fit to page"), r, 1);
  grid->addWidget(check(1398, "Stretch"), r, 3);
  grid->addWidget(check(1399, "Auto rotate"), r++, 5);
  sizeRow(check(1363, "Convert all tiff files to pdf before printing"), ConversionRow::Tiff, 1417, 1400, 1401,
          nullptr);
  grid->addWidget(check(1402, "Fit to page"), r, 1);
  grid->addWidget(check(1403, "Stretch"), r, 3);
  grid->addWidget(check(1404, "Auto rotate"), r++, 5);
  sizeRow(check(1360, "Convert all txt, lst files to pdf before printing"), ConversionRow::Text, 1418, 1405, 1406,
          nullptr);
  grid->addWidget(check(1364, "Convert all mht files to pdf before printing"), r++, 0, 1, 8);
  sizeRow(check(1365, "Convert all dwg && dxf files to pdf before printing"), ConversionRow::Drawing, 1421, 1419,
          1420, nullptr);

  auto* folderRow = new QHBoxLayout;
  auto* browse = button("&Browse", 1008);
  auto* open = button("V", 1413);
  folderRow->addWidget(new QLabel("Save copy of pdf file here:", this));
  folderRow->addWidget(edit(1362));
  // The edit helper caps the width at 90 pixels, too narrow for a path, so the cap is lifted here.
  edits_[1362]->setMaximumWidth(QWIDGETSIZE_MAX);
  folderRow->addWidget(browse);
  folderRow->addWidget(open);

  m_sizeNote = new HyperLink(this);
  m_sizeNote->setObjectName("link1352");
  m_sizeNote->setText("Enter sizes in points e.g. 595 x 842 for A4 portrait , leave as 0 for as is.");
  m_buttonWqx = button("WQX Setup", 1394);
  auto* save = button("Save && Exit", 1356);
  // Enter in an edit field presses this button.
  save->setDefault(true);
  auto* close = button("Close", 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_buttonWqx);
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(folderRow);
  layout->addWidget(new QLabel("* keep blank for no copy.", this));
  layout->addWidget(new QLabel("* select Custom to customize", this));
  layout->addWidget(m_sizeNote);
  layout->addWidget(
      new QLabel("NOTE: once converted these pdf's can be automatically merged into one file before printing", this));
  layout->addLayout(buttons);

  // Runs the folder chooser from the given start folder. A result other than 1 counts as no
  // choice, and OnBrowsePdfFolder then keeps the present text.
  chooseFolder = [this](const std::string& start) -> std::optional<std::string> {
    FolderChooser chooser("Directory to save pdf's to...", "Please choose your directory...", start, this);
    if (chooser.DoModal() != 1) return std::nullopt;
    return chooser.GetFolder();
  };
  openFolder = [](const std::string& folder) {
    // A code of 32 or less is treated as a failure and reported, as is the custom with
    // ShellExecute.
    const int code = HyperLink::GotoURL(folder);
    if (code <= 32) HyperLink::ReportError(code);
  };

  connect(save, &QPushButton::clicked, this, [this] { OnSaveAndExit(); });
  connect(close, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_buttonWqx, &QPushButton::clicked, this, [this] { OnWqxSetup(); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowsePdfFolder(); });
  connect(open, &QPushButton::clicked, this, [this] { OnOpenPdfFolder(); });
  // The clicked signal is not raised by setChecked. With toggled instead, the redraw in ToControls
  // would set off these handlers again.
  connect(checks_[1397], &QCheckBox::clicked, this, [this] { OnFitOrStretch(FitBox::ImageFit); });
  connect(checks_[1398], &QCheckBox::clicked, this, [this] { OnFitOrStretch(FitBox::ImageStretch); });
  connect(checks_[1402], &QCheckBox::clicked, this, [this] { OnFitOrStretch(FitBox::TiffFit); });
  connect(checks_[1403], &QCheckBox::clicked, this, [this] { OnFitOrStretch(FitBox::TiffStretch); });
  connect(checks_[1399], &QCheckBox::clicked, this, [this] { OnAutoRotate(); });
  connect(checks_[1404], &QCheckBox::clicked, this, [this] { OnAutoRotate(); });
}

// Overwrites every control from the record, so anything typed but not yet taken is lost. Handlers
// therefore call TakeValues first.
void ConversionOptionsDialog::ToControls() {
  // Any value but 0 shows as checked, and TakeValues stores it back as 1.
  for (const CheckBox& c : kChecks) checks_[c.id]->setChecked(record_.*c.field != 0);
  for (const IntEdit& e : kIntEdits) edits_[e.id]->setText(QString::number(record_.*e.field));
  // The field shows the number as the file would hold it. A value with more than six significant
  // digits is rounded here, and the next TakeValues stores the rounded one.
  for (const RealEdit& e : kRealEdits)
    edits_[e.id]->setText(QString::fromStdString(ConversionNumberText(record_.*e.field)));
  edits_[1362]->setText(QString::fromStdString(record_.PDFDIR));
  for (const SizeRow& row : kSizeRows)
    combos_[row.row]->setCurrentText(QString::fromStdString(SizeName(record_, row.row)));
}

// Sizes can be typed for rows named "Custom"; a named paper fixes them. It reads the names in the
// record and not in the lists, so they must be up to date before the call.
void ConversionOptionsDialog::EnableSizeEdits() {
  for (const SizeRow& row : kSizeRows) {
    const bool custom = SizeName(record_, row.row) == kCustomPaper;
    edits_[row.width]->setEnabled(custom);
    edits_[row.height]->setEnabled(custom);
  }
}

// Copies all controls into the record, or shows a message and returns false at the first field
// that is refused. Callers must stop on false, because the record then still holds the old values.
bool ConversionOptionsDialog::TakeValues() {
  // Every number is checked before any is taken, so a refused field leaves
  // the record as it was.
  std::vector<std::pair<int ConversionOptions::*, int>> ints;
  // The table order decides which of several bad fields is reported first.
  for (const IntEdit& e : kIntEdits) {
    std::optional<int> v = IntOf(edits_[e.id]);
    if (!v) {
      Refuse(edits_[e.id], LoadString(str::kPleaseEnterInteger));
      return false;
    }
    // The value waits here with its member pointer until every check has passed.
    ints.emplace_back(e.field, *v);
  }
  std::vector<std::pair<double ConversionOptions::*, double>> reals;
  for (const RealEdit& e : kRealEdits) {
    std::optional<double> v = RealOf(edits_[e.id]);
    if (!v) {
      Refuse(edits_[e.id], kPleaseEnterNumber);
      return false;
    }
    reals.emplace_back(e.field, *v);
  }
  const std::string folder = edits_[1362]->text().toStdString();
  settings::FieldRules rules;
  // The key and its semicolon take 7 characters of the line, so the folder may use the limit less
  // 7. A longer one could not be read back whole.
  rules.maxLength = settings::kLineLimitSmall - std::string_view("PDFDIR;").size();
  // An empty answer means the folder is accepted; otherwise it is the message to show.
  if (std::string refused = settings::RefusedFieldText("Save copy of pdf file here:", folder, rules);
      !refused.empty()) {
    Refuse(edits_[1362], refused);
    return false;
  }
  // From here on nothing can be refused, so all fields change together.
  for (const auto& [field, value] : ints) record_.*field = value;
  for (const auto& [field, value] : reals) record_.*field = value;
  record_.PDFDIR = folder;
  for (const CheckBox& c : kChecks) record_.*c.field = checks_[c.id]->isChecked() ? 1 : 0;
  // The name is stored as it stands in the list. The numbers are not matched to it here;
  // OnPageSizeSelected does that through ChoosePageSize.
  for (const SizeRow& row : kSizeRows) SizeName(record_, row.row) = combos_[row.row]->currentText().toStdString();
  return true;
}

// The names are derived before the controls are filled, because ToControls shows them and
// EnableSizeEdits compares them with "Custom".
void ConversionOptionsDialog::OnInitDialog() {
  m_buttonWqx->setVisible(record_.ShowWqxSetup == 1);
  m_sizeNote->SetURL(kPaperSizesPage);
  DeriveSizeNames(record_);
  ToControls();
  EnableSizeEdits();
}

// Returns the code the dialog ended with: 1 after Save and Exit, kWqxSetup after the WQX button, 0
// after Close.
int ConversionOptionsDialog::DoModal() {
  OnInitDialog();
  return exec();
}

// A refused field keeps the dialog open, so code 1 means that the record holds checked values.
void ConversionOptionsDialog::OnSaveAndExit() {
  if (TakeValues()) done(1);
}

// Takes the values just as saving does but ends with its own code, so the caller can tell the two
// apart.
void ConversionOptionsDialog::OnWqxSetup() {
  if (TakeValues()) done(kWqxSetup);
}

void ConversionOptionsDialog::OnBrowsePdfFolder() {
  if (!chooseFolder) return;
  // The chosen folder goes into the field alone; the record receives it with the next TakeValues.
  // Without a choice the field keeps its text.
  if (std::optional<std::string> folder = chooseFolder(edits_[1362]->text().toStdString()))
    edits_[1362]->setText(QString::fromStdString(*folder));
}

// The values are taken first so that the folder just typed is the one opened. A bad number in
// another field therefore stops this as well. An empty folder means no copy is kept, and nothing
// is opened.
void ConversionOptionsDialog::OnOpenPdfFolder() {
  if (!TakeValues()) return;
  if (!record_.PDFDIR.empty() && openFolder) openFolder(record_.PDFDIR);
}

// The click has to reach the record before the partner is cleared and the controls are redrawn, or
// the redraw would undo it. With Stretch on, a click on Fit first stores 1 for both; then Stretch
// becomes 0 and its box goes off.
void ConversionOptionsDialog::OnFitOrStretch(FitBox clicked) {
  if (!TakeValues()) return;
  ClearFitPartner(record_, clicked);
  ToControls();
}

// Auto rotate has no partner to clear, so storing the values is enough and nothing needs a redraw.
void ConversionOptionsDialog::OnAutoRotate() { TakeValues(); }

// Stores the present fields, then replaces the row's numbers with those of the chosen paper.
// Choosing "A4" in the web row shows 210 and 297 and locks both fields; "Custom" keeps the numbers
// and unlocks them. If a field is refused, no size is applied.
void ConversionOptionsDialog::OnPageSizeSelected(ConversionRow row) {
  const std::string chosen = combos_[row]->currentText().toStdString();
  if (!TakeValues()) return;
  ChoosePageSize(record_, row, chosen);
  ToControls();
  EnableSizeEdits();
}

}  // namespace tkr
