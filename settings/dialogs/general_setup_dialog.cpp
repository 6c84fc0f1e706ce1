/*
 * Builds the general options dialog from one table, kRows, where each row names a control, its
 * page and, if it holds a value, the GeneralSetup field it edits. Build makes the widgets,
 * ToControls copies the record into them, and FromControls checks the edits and copies everything
 * back. Opening loads the record and saving stores it, while a click on some check boxes takes the
 * whole dialog into the record at once. The smaller spooler types dialog edits a list of its own,
 * which the main dialog applies to the record after it closes.
 */
#include "settings/dialogs/general_setup_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "settings/dialogs/small_prompts.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "settings/field_text.h"

namespace tkr {

namespace {

// The length goes along with the pointer, so the view need not end in a zero. A null pointer must
// not be turned into a string_view, which is why rows without a text or tip hold "" instead.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The kind decides both the widget and how its value travels. Label, Group and Note carry no
// value; Check, Slider, Digits and Number use intField, and Password uses textField. Digits
// differs from Number by a validator, and Note is a label that wraps.
enum class K { Label, Slider, Check, Digits, Number, Password, Group, Note };

// The field pointers are applied as setup_.*intField or setup_.*textField. A row whose kind
// carries a value must set the matching one, because ToControls and FromControls use it without a
// null test. Ids must be unique, since controls_ is keyed by them and a second row with the same
// id would replace the first there. As an example, row 1072 is a Digits edit on page 1 that reads
// and writes printCopies.
struct ControlRow {
  int page;  // index in kGeneralSetupPages; -1: on no page
  int id;
  K kind;
  const char* text;
  int GeneralSetup::*intField;
  std::string GeneralSetup::*textField;
  const char* tip;
};

constexpr const char* kPhotoTip =
    "Use Microsoft windows photo printing instead of using the shell print association setup in windows (XP or above "
    "supported)\nSupports formats:-"
    "\n- Canon EOS RAW images (.crw, .cr2, .tif)\n- Nikon Electronic Format images (.nef)\n- Bitmap images (.bmp)\n- "
    "JPEG images (.jpg, .jpe, .jpeg)\n- Windows Metafile images (.wmf)\n- Tagged Image File Format images (.tif, "
    ".tiff)\n- Graphics Interchange Format images (.gif)\n- Portable Network Graphics images (.png)";

// Every control of the five pages, top to bottom.
const ControlRow kRows[] = {
    {0, 1208, K::Label, "Application print startup time allowance", nullptr, nullptr, ""},
    {0, 1209, K::Label, "Quick                                                                                  Slow", nullptr, nullptr, ""},
    {0, 1063, K::Slider, "", &GeneralSetup::timeAllow, nullptr, "Time to allow 3rd party programs to print before showing error can't print."},
    {0, 1065, K::Check, "Don't calculate page counts (can speed it up)", &GeneralSetup::noPdfPages, nullptr, "Don't count pdf pages, this will speed it up slightly."},
    {0, 1070, K::Check, "Remove files from list when directory monitored has printed", &GeneralSetup::removeMonitoredList, nullptr, "Remove monitored files from list when printed."},
    {0, 1066, K::Check, "Remove document file from list when Done", &GeneralSetup::removeItem, nullptr, "Remove file item from list after print is successful."},
    {0, 1073, K::Check, "&Log move file, rename && can't print errors to error.log", &GeneralSetup::errorLog, nullptr, "Log move file, rename &&& can't print errors to error.log."},
    {0, 1074, K::Check, "Quiet mode - suppresses various dialogs for quiet operation.", &GeneralSetup::quietMode, nullptr, "Quiet mode - suppresses certain TKR dialogs."},
    {0, 1086, K::Check, "On Quit default back to default printer", &GeneralSetup::defaultPrinter, nullptr, "On Quit default back to default printer, same printer that was set when TKR was run."},
    {0, 1088, K::Check, "When finished printing Print report on current list", &GeneralSetup::generateAndPrintList, nullptr, ""},
    {0, 1089, K::Check, "When finished generate report on current list (Reports/ folder)", &GeneralSetup::generateReports, nullptr, "Automatically generate txt and csv reports on files printed in current list."},
    {0, 1090, K::Check, "Use Microsoft photo printing not shell print", &GeneralSetup::useXpPhoto, nullptr, kPhotoTip},
    {0, 1144, K::Check, "Check printer is still connected before printing anything", &GeneralSetup::checkPrinterIsValid, nullptr, "Before any printing takes place it will check to make sure it's accessable (this is per list not within a list & in monitor / scheduler mode only)"},
    {0, 1145, K::Check, "Don't check spool queue for print", &GeneralSetup::dontCheckSpoolerForPrint, nullptr, "Don't check the spooler queue for the print, mark as printed OK"},
    {0, 1146, K::Check, "Wait for bat,exe,vbs files to finish before moving onto next file", &GeneralSetup::waitBat, nullptr, ""},
    {0, 1284, K::Check, "Wait for spool queue to be clear before printing next file", &GeneralSetup::waitSpoolClearBeforePrint, nullptr, ""},
    {1, 1408, K::Check, "When raw printing use filetitle as print job name", &GeneralSetup::useRawFileTitle, nullptr, ""},
    {1, 1080, K::Check, "Use RAW internal text spooler for .txt files", &GeneralSetup::useInternalTxt, nullptr, "Use internal TEXT printing. note: this is the raw format, no wrapping or form feeds etc will be sent"},
    {1, 1077, K::Check, "Use RAW internal postscript spooler for .ps files", &GeneralSetup::useInternalPostscript, nullptr, "Use internal postscript printing (7bit ASCII not Binary)."},
    {1, 1078, K::Check, "Use RAW internal spooling for .prn files", &GeneralSetup::useInternalPrn, nullptr, "Use internal prn file printing."},
    {1, 1079, K::Check, "Use RAW internal spooling for .pcl files", &GeneralSetup::useInternalPcl, nullptr, "Use internal PCL printing."},
    {1, 1084, K::Check, "Use RAW internal spooling for .tif files", &GeneralSetup::useInternalTif, nullptr, "Use internal TIF printing. note: this will only work with a TIF printer driver"},
    {1, 1085, K::Check, "Use RAW internal spooling for .pdf files", &GeneralSetup::useInternalPdf, nullptr, "Use internal PDF printing. note: this will only work with a PDF printer driver"},
    {1, 1087, K::Check, "Use RAW internal spooling for .spl files", &GeneralSetup::useInternalSpl, nullptr, "Use internal SPL printing. note: this will only work with same driver that created the .spl spooler file"},
    {1, 1096, K::Check, "Use RAW internal spooling for .zpl files", &GeneralSetup::useInternalZpl, nullptr, "Use internal ZPL printing. note: this will only work with same driver that created the .zpl spooler file"},
    {1, 1097, K::Check, "Use RAW internal spooling for .hpgl files", &GeneralSetup::useInternalHpgl, nullptr, "Use internal HPGL printing. note: this will only work with same driver that created the .hpgl spooler file"},
    {1, 1101, K::Check, "Use RAW internal spooling for .epl files", &GeneralSetup::useInternalEpl, nullptr, "Use internal EPL printing. note: this will only work with same driver that created the .epl print file"},
    {1, 1210, K::Label, "Print", nullptr, nullptr, ""},
    {1, 1072, K::Digits, "", &GeneralSetup::printCopies, nullptr, "Copies to print."},
    {1, 1214, K::Label, "repeat copies of all files in list", nullptr, nullptr, ""},
    {1, 1082, K::Check, "Always prompt", &GeneralSetup::copiesPrompt, nullptr, "Prompt for copies before printing."},
    {1, 1211, K::Label, "Print", nullptr, nullptr, ""},
    {1, 1094, K::Digits, "", &GeneralSetup::printCopiesRepeat, nullptr, ""},
    {1, 1212, K::Label, "repeat copies of each file in list", nullptr, nullptr, ""},
    {1, 1095, K::Number, "", &GeneralSetup::printPriority, nullptr, "Change print priority if the job in the spooler queue to 1-99, 1 been the lowest & 99 been the highest. default is 0 for windows default priority (unchanged)"},
    {1, 1220, K::Label, "Change print priority of print job in spooler queue to (n)", nullptr, nullptr, ""},
    {1, 1189, K::Check, "Decrease above print priority every print clicked (for set's)", &GeneralSetup::decreasePrintPriority, nullptr, "Decrease print priority above for every print button clicked then start at 99 again, this is to keep set's together and change the priority for each set group"},
    {1, 1192, K::Check, "On detected process hang try to reprint one more time", &GeneralSetup::onErrorHangPrintOneMoreTime, nullptr, "On previous process hang that has been killed by Tarnwick Pro try printing the same file again. (monitor mode only)"},
    {1, 1304, K::Label, "Check every:", nullptr, nullptr, ""},
    {1, 1303, K::Number, "", &GeneralSetup::hangTimer, nullptr, ""},
    {1, 1305, K::Label, "minutes for word process hang", nullptr, nullptr, ""},
    {-1, 1191, K::Check, "On print error try printing one more time", &GeneralSetup::onErrorPrintOneMoreTime, nullptr, "If a print error occurs then try once again."},
    {2, 1416, K::Check, "Use Adobe printto method instead of print default", &GeneralSetup::useAdobePrintTo, nullptr, ""},
    {2, 1064, K::Check, "Close Acrobat && Acrobat Reader when closed", &GeneralSetup::closeAcrobat, nullptr, "Close down Acrobat when Tarnwick Pro exits."},
    {2, 1067, K::Check, "Close Acrobat && Acrobat Reader at end of every print list", &GeneralSetup::closeAcrobatList, nullptr, "Close down Acrobat when list has finished printing."},
    {2, 1068, K::Check, "Close Acrobat && Acrobat Reader before .prs change", &GeneralSetup::closeAcrobatPrs, nullptr, "Close down Acrobat before prs file change, this is required for Adobe 6 & 7 to pickup new printer settings on startup."},
    {2, 1092, K::Check, "Close Acrobat && Acrobat Reader after every print", &GeneralSetup::closeAcrobatEveryFile, nullptr, ""},
    {2, 1169, K::Check, "Don't retry to print pdf due to assocation or internal error", &GeneralSetup::dontRetryPdf, nullptr, ""},
    {2, 1206, K::Check, "Always append pdf files together where possible", &GeneralSetup::alwaysAppend, nullptr, ""},
    {2, 1250, K::Check, "Don't print pdf if page count is 0  (possible corrupt pdf)", &GeneralSetup::dontPrintPdfIfZeroCount, nullptr, ""},
    {2, 1285, K::Check, "Don't print to default, use last setting (for working with print servers)", &GeneralSetup::dontPrintToDefaultPdf, nullptr, ""},
    {2, 1264, K::Group, "Internal PDF printing (without Adobe Reader/Acrobat)", nullptr, nullptr, ""},
    {2, 1260, K::Check, "Don't use internal printing of pdf's", &GeneralSetup::dontUseIntPrintingPdf, nullptr, ""},
    {2, 1261, K::Check, "Don't rotate pages to fit && center on the page", &GeneralSetup::dontPdfAutoRotate, nullptr, ""},
    {2, 1262, K::Check, "Fit to paper", &GeneralSetup::pdfFitToPaper, nullptr, ""},
    {2, 1263, K::Check, "Don't shrink large pages to fit", &GeneralSetup::dontPdfShrinkLarge, nullptr, ""},
    {2, 1266, K::Label, "Use open password:", nullptr, nullptr, ""},
    {2, 1265, K::Password, "", nullptr, &GeneralSetup::useOpenPassword, "Use password to open pdf, for multiple tries enter passwords with a pipe delimiter e.g. password1|password2|password3|password4"},
    {2, 1286, K::Check, "Don't auto extract pdf portfolios", &GeneralSetup::dontExtractPortfolioPdf, nullptr, ""},
    {2, 1354, K::Check, "Do auto extract pdf attachments", &GeneralSetup::doExtractPdfAttachments, nullptr, ""},
    {2, 1353, K::Check, "Rename portfolio extracted file + file attachments", &GeneralSetup::renamePortfolio, nullptr, ""},
    {3, 1102, K::Check, "Show prompt to continue when after loading .job files/msg addon", &GeneralSetup::showPromptContinueAfterLoadingJobFiles, nullptr, ""},
    {3, 1069, K::Check, "Output page count as 5 digits (for sorting)", &GeneralSetup::pageMask, nullptr, "Use page mask in count column, e.g. 00099 for 99 pages."},
    {3, 1071, K::Check, "Wait if printer has an error status (e.g. paper out)", &GeneralSetup::showPrinterAttention, nullptr, "If printer has an error status then wait."},
    {3, 1076, K::Check, "Wait for all prints to finish before changing printer settings", &GeneralSetup::waitForPrinter, nullptr, "Waits for all prints to finish in spool queue before sending next printer change request."},
    {3, 1081, K::Check, "Always click OK to HP digital layout designer upgrade", &GeneralSetup::hpClickOk, nullptr, ""},
    {3, 1168, K::Check, "Enable snapshot restore for system reboot's / power fails", &GeneralSetup::snapshotRestore, nullptr, "Snapshot restore keeps a log on the current print status of files waiting to print, so if e.g. a power fail occurs TKR will check for this on startup and try to load the status of where it currently was."},
    {3, 1393, K::Check, "prompt user", &GeneralSetup::snapshotPromptUser, nullptr, ""},
    {3, 1190, K::Check, "Don't check file for sharing violation", &GeneralSetup::noShareViolationCheck, nullptr, ""},
    {3, 1075, K::Number, "", &GeneralSetup::pause1After, nullptr, "Pause n seconds inbetween each print."},
    {3, 1213, K::Label, "Pause secs - wait for close (required for paintshop pro)", nullptr, nullptr, ""},
    {3, 1083, K::Number, "", &GeneralSetup::pauseMove, nullptr, "Pause n seconds before actioning a file move."},
    {3, 1215, K::Label, "Pause secs before moving files", nullptr, nullptr, ""},
    {3, 1091, K::Number, "", &GeneralSetup::extraMoveRetry, nullptr, "Retry n times extra before failing to move, copy, delete (internal default is 200)"},
    {3, 1216, K::Label, "Extra move/delete retry's before failing", nullptr, nullptr, ""},
    {3, 1104, K::Number, "", &GeneralSetup::printChangeDelayAllowance, nullptr, "Increase printer change delay for slower networks."},
    {3, 1217, K::Label, "Printer change delay allowance in 10ths (for slow pc's)", nullptr, nullptr, ""},
    {3, 1105, K::Number, "", &GeneralSetup::closeOfficePasswordBox, nullptr, "Close Microsoft Office enter password box after n seconds, if set to 0 then this is ignored."},
    {3, 1218, K::Label, "Close Microsoft Office enter password box after n seconds", nullptr, nullptr, ""},
    {3, 1093, K::Number, "", &GeneralSetup::pause1Before, nullptr, ""},
    {3, 1219, K::Label, "Pause secs - before each file", nullptr, nullptr, ""},
    {4, 1098, K::Check, "Disable multi-threaded processing", &GeneralSetup::multiThreadingDisabled, nullptr, ""},
    {4, 1099, K::Number, "", &GeneralSetup::rovadididiThreads, nullptr, ""},
    {4, 1295, K::Label, "Maxinum printing threads, limited to max 64", nullptr, nullptr, ""},
    {4, 1100, K::Number, "", &GeneralSetup::rovadididiThreadsMon, nullptr, ""},
    {4, 1299, K::Label, "Maxinum monitor threads, limited to max 32", nullptr, nullptr, ""},
    {4, 1329, K::Label, "NOTE: Number of printing threads is x monitor threads.", nullptr, nullptr, ""},
    {4, 1297, K::Group, "Multi-threading important iformation", nullptr, nullptr, ""},
    {4, 1296, K::Note, "Milti-threading is for file types that are internally printed only. i.e. PDF, TIF, JPG, GIF, PS, PCL and all RAW types selected in general setup options, all other types will print as normal in single threaded mode.", nullptr, nullptr, ""},
    {4, 1298, K::Note, "NOTE: multi-threaded may print out of order, if any print settings are used e.g. a prs file then all threads will wait to finish before processing next set of files with potentially different default printer settings.", nullptr, nullptr, ""},
};

// The controls drawn inside a group box of their page.
bool InGroup(int group, int id) {
  // Build closes an open group at the first row whose id is not listed for it here. The rows of a
  // group must therefore follow their Group row without a gap, as the six rows from 1260 to 1265
  // follow 1264. A new control placed among them but not added here would end the box early and
  // put the rest on the page.
  switch (group) {
    case 1264: return id == 1260 || id == 1261 || id == 1262 || id == 1263 || id == 1266 || id == 1265;
    case 1297: return id == 1296 || id == 1298;
    default: return false;
  }
}

// The slider is not counted as an edit, so it gets a row of its own and does not share a line with
// a label.
bool IsEdit(K k) { return k == K::Digits || k == K::Number || k == K::Password; }

}  // namespace

// --- "Don't check spooler for types" (240)

SpoolerCheckTypesDialog::SpoolerCheckTypesDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Don't check spooler for types");
  m_checkAll = new QCheckBox("All Types", this);
  m_editType = new QLineEdit(this);
  m_editType->setPlaceholderText("e.g. TXT");
  auto* add = new QPushButton("&Add", this);
  add->setObjectName("button1023");
  m_list = new QTreeWidget(this);
  m_list->setColumnCount(1);
  m_list->setHeaderLabels({"Listed Types"});
  m_list->header()->resizeSection(0, 120);
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Without this policy the tree would not send the customContextMenuRequested signal connected
  // below.
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_checkOnly = new QCheckBox("Only listed types", this);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("button1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("button2");

  auto* typeLine = new QHBoxLayout;
  typeLine->addWidget(new QLabel("Type:", this));
  typeLine->addWidget(m_editType);
  typeLine->addWidget(add);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_checkAll);
  layout->addLayout(typeLine);
  layout->addWidget(m_list);
  layout->addWidget(new QLabel("* right mouse on list for more options", this));
  layout->addWidget(m_checkOnly);
  layout->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  // clicked comes from the user and not from setChecked. So each handler can set the other box,
  // and Show can set both, without setting off further calls.
  connect(m_checkAll, &QCheckBox::clicked, this, [this] { OnAllTypes(); });
  connect(m_checkOnly, &QCheckBox::clicked, this, [this] { OnOnlyListed(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  // The position is in the coordinates of the viewport, which starts below the header, so the
  // viewport and not the tree maps it to the screen. The menu lives on the stack, which works
  // because exec does not return before it has closed.
  connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    QAction* del = menu.addAction("&Delete Item(s)");
    del->setObjectName("command32783");
    connect(del, &QAction::triggered, this, [this] { OnDeleteItems(); });
    menu.exec(m_list->viewport()->mapToGlobal(at));
  });
}

// The return value only tells accepted from rejected; the caller reads the edited types and flags
// from list afterwards. Show draws what list holds, so list must be filled before it.
int SpoolerCheckTypesDialog::DoModal(const std::string& text, int allTypes, int onlyListed) {
  list.allTypes = allTypes;
  list.onlyListed = onlyListed;
  list.Parse(text);
  Show();
  return exec();
}

// Rows are added in the order of list.types. OnDeleteItems depends on this, as it uses a row's
// position in the tree as its index in list.
void SpoolerCheckTypesDialog::Show() {
  m_checkAll->setChecked(list.allTypes);
  m_checkOnly->setChecked(list.onlyListed);
  m_list->clear();
  for (const std::string& t : list.types) m_list->addTopLevelItem(new QTreeWidgetItem({Q(t)}));
}

void SpoolerCheckTypesDialog::OnAdd() {
  std::string typed = m_editType->text().toStdString();
  // The text is checked before it reaches list, with 16 as its maximum length. After a refusal the
  // typed text stays in the edit, ready to be corrected.
  std::string why = settings::RefusedFieldText("Type", typed, settings::FieldRules{16, false, false});
  if (!why.empty()) {
    ui::ShowMessage(why);
    m_editType->setFocus();
    return;
  }
  // The boxes are read into list first because Show, at the end, writes the flags of list back to
  // them.
  list.allTypes = m_checkAll->isChecked();
  list.onlyListed = m_checkOnly->isChecked();
  SpoolerCheckTypeList::AddResult r = list.Add(typed);
  // An empty result ends quietly, with no message and no redraw. When the limit is reached the
  // message is shown, and the list is then redrawn as after a normal add.
  if (r == SpoolerCheckTypeList::AddResult::Empty) return;
  m_editType->setText(Q(typed));
  if (r == SpoolerCheckTypeList::AddResult::LimitReached) ui::ShowMessage(LoadString(str::kTypesLimitReached));
  Show();
}

void SpoolerCheckTypesDialog::OnAllTypes() {
  // The list is told first and the other box is then set from it, so the rule that ties the two
  // flags together stays in one place. OnOnlyListed does the same the other way round.
  list.SetAllTypes(m_checkAll->isChecked());
  m_checkOnly->setChecked(list.onlyListed);
}

void SpoolerCheckTypesDialog::OnOnlyListed() {
  list.SetOnlyListed(m_checkOnly->isChecked());
  m_checkAll->setChecked(list.allTypes);
}

void SpoolerCheckTypesDialog::OnDeleteItems() {
  // The row numbers of the whole selection are collected before Remove runs, as Show then deletes
  // the tree items they come from. They are in the order of selectedItems, not sorted, and there
  // may be none.
  std::vector<int> rows;
  for (QTreeWidgetItem* item : m_list->selectedItems()) rows.push_back(m_list->indexOfTopLevelItem(item));
  list.Remove(rows);
  Show();
}

void SpoolerCheckTypesDialog::OnOK() {
  // Only the flags are read here, as added and deleted types are already in list. For the same
  // reason Cancel does not undo those changes in list, so the caller has to go by the returned
  // code.
  list.allTypes = m_checkAll->isChecked();
  list.onlyListed = m_checkOnly->isChecked();
  done(QDialog::Accepted);
}

// --- "General Setup Options" (160)

GeneralSetupDialog::GeneralSetupDialog(GeneralSetup& setup, std::string& pageToOpen, QWidget* parent)
    : QDialog(parent), setup_(setup), pageToOpen_(pageToOpen) {
  setWindowTitle("General Setup Options");
  // Build fills controls_ and pageWidgets_, so it must run before anything that looks up a control
  // or shows a page.
  Build();
  // Made once and used again for each click on 1145. As a child of this dialog it is deleted along
  // with it.
  m_spoolerTypes = new SpoolerCheckTypesDialog(this);
}

void GeneralSetupDialog::Build() {
  auto* menuBar = new QMenuBar(this);
  QMenu* file = menuBar->addMenu("&File");
  QAction* saveExit = file->addAction("&Save && Exit");
  saveExit->setObjectName("command32824");
  QAction* cancelClose = file->addAction("&Cancel/Close");
  cancelClose->setObjectName("command32825");
  connect(saveExit, &QAction::triggered, this, [this] { OnSaveExit(); });
  connect(cancelClose, &QAction::triggered, this, [this] { OnClose(); });

  m_pages = new QListWidget(this);
  m_pages->setObjectName("list1125");
  m_pages->setIconSize(QSize(32, 32));
  m_pages->setViewMode(QListView::IconMode);
  m_pages->setFlow(QListView::TopToBottom);
  m_pages->setMovement(QListView::Static);
  m_pages->setFixedWidth(96);
  // Icon i belongs to page i, so the order here must follow kGeneralSetupPages, and both need an
  // entry for each of the five turns of the loop below.
  const QStyle::StandardPixmap icons[] = {QStyle::SP_ComputerIcon, QStyle::SP_DialogYesButton,
                                          QStyle::SP_FileIcon, QStyle::SP_FileDialogDetailedView,
                                          QStyle::SP_BrowserReload};
  for (int i = 0; i < 5; ++i) m_pages->addItem(new QListWidgetItem(style()->standardIcon(icons[i]), Q(kGeneralSetupPages[i])));
  // The page is found by the item's text, so the item texts must stay equal to the names in
  // kGeneralSetupPages. Selecting an item in code does not send itemClicked, which lets ShowPage
  // change the selection without being called again.
  connect(m_pages, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
    QList<QListWidgetItem*> selected = m_pages->selectedItems();
    if (!selected.isEmpty()) ShowPage(selected.first()->text().left(255).toStdString());
  });

  // All pages sit one below the other in this box, and ShowPage leaves at most one of them
  // visible. Hidden widgets take no room in a layout, so the visible page moves up to the top.
  m_group = new QGroupBox(this);
  m_group->setObjectName("group1207");
  auto* groupLayout = new QVBoxLayout(m_group);
  std::vector<QVBoxLayout*> pageLayouts;
  for (std::string_view name : kGeneralSetupPages) {
    auto* page = new QWidget(m_group);
    page->setObjectName(Q("page" + std::string(name)));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    groupLayout->addWidget(page);
    // Pages are kept in two ways: the widgets by name for ShowPage, and their layouts by index,
    // because a row gives its page as a position in kGeneralSetupPages.
    pageWidgets_[std::string(name)] = page;
    pageLayouts.push_back(l);
  }
  groupLayout->addStretch();

  // This state is carried from row to row. line is the open horizontal line or null, lineHasEdit
  // tells whether that line already holds an edit, group is the id of the open group box or 0, and
  // groupBody is the layout inside that box.
  QVBoxLayout* target = nullptr;
  QHBoxLayout* line = nullptr;
  bool lineHasEdit = false;
  K lastKind = K::Check;
  int group = 0;
  QVBoxLayout* groupBody = nullptr;
  // -2 matches no row, so the first row counts as a page change. -1 would not do, as it is the
  // value for a control on no page.
  int lastPage = -2;
  for (const ControlRow& r : kRows) {
    // Neither an open line nor an open group may run on into another page. lastKind can stay as it
    // is, because joining a line also needs line to be set.
    if (r.page != lastPage) {
      lastPage = r.page;
      line = nullptr;
      group = 0;
    }
    // Row 1191 has page -1 and would index before the start of the arrays, so it goes straight
    // into the surrounding group box.
    QWidget* owner = r.page >= 0 ? pageWidgets_[std::string(kGeneralSetupPages[r.page])] : m_group;
    QVBoxLayout* pageLayout = r.page >= 0 ? pageLayouts[r.page] : groupLayout;
    // The group is closed before the layout is chosen, so the first row after it already lands on
    // the page. With 1264 open, 1265 still goes into the box and 1286 goes below it.
    if (group && !InGroup(group, r.id)) group = 0;
    target = group ? groupBody : pageLayout;
    QWidget* w = nullptr;
    switch (r.kind) {
      case K::Label: w = new QLabel(Q(r.text), owner); break;
      case K::Note: {
        auto* l = new QLabel(Q(r.text), owner);
        l->setWordWrap(true);
        w = l;
        break;
      }
      case K::Check: w = new QCheckBox(Q(r.text), owner); break;
      case K::Slider: {
        m_slider = new QSlider(Qt::Horizontal, owner);
        // A slider keeps its value inside its range, so setting a stored time beyond it gives the
        // nearer end. OnInitDialog relies on this to bring the record into range, and for that the
        // range must be set before any value.
        m_slider->setRange(kTimeAllowMin, kTimeAllowMax);
        m_slider->setTickInterval(kTimeAllowTick);
        m_slider->setTickPosition(QSlider::TicksBelow);
        m_slider->setSingleStep(kTimeAllowTick);
        w = m_slider;
        break;
      }
      case K::Digits:
      case K::Number:
      case K::Password: {
        auto* e = new QLineEdit(owner);
        // The pattern also accepts an empty edit, but no sign or letter can be typed. A Number
        // edit has no such filter, so its text is first judged when FromControls calls
        // TakeInteger. The validator is a child of the edit and is deleted with it.
        if (r.kind == K::Digits) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        // The else belongs to the password test: Digits and Number edits are held to a width of
        // 60, while the password edit may fill its line.
        if (r.kind == K::Password) e->setEchoMode(QLineEdit::Password);
        else e->setMaximumWidth(60);
        w = e;
        break;
      }
      case K::Group: {
        // groupBody and group take effect from the next row on. The box itself is added to the
        // layout of its page further down, not to its own body.
        auto* box = new QGroupBox(Q(r.text), owner);
        groupBody = new QVBoxLayout(box);
        group = r.id;
        w = box;
        break;
      }
    }
    w->setObjectName(Q("control" + std::to_string(r.id)));
    if (*r.tip) w->setToolTip(Q(r.tip));
    controls_[r.id] = w;
    // The handler keeps a copy of the id, as it runs long after this loop has ended. ToControls
    // fills the boxes with setChecked, which sends no clicked, so loading values does not set off
    // OnCheckClicked.
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
      int id = r.id;
      connect(check, &QCheckBox::clicked, this, [this, id] { OnCheckClicked(id); });
    }
    // A label joins the line if it follows an edit; an edit joins if it follows a label and the
    // line has no edit yet. So 1210, 1072 and 1214 read "Print", the number, "repeat copies of all
    // files in list". After 1211, 1094 and 1212 comes 1095: it follows a label too, but that line
    // already has its edit, so it starts a new line, which 1220 then joins. Two labels in a row,
    // such as 1208 and 1209, get a line each.
    const bool joins = line && ((r.kind == K::Label && IsEdit(lastKind)) || (IsEdit(r.kind) && !lineHasEdit &&
                                                                             lastKind == K::Label));
    if (r.kind == K::Label || IsEdit(r.kind)) {
      if (!joins) {
        // A stretch at the end keeps the widgets of a finished line together at the left instead
        // of spreading them over the width.
        if (line) line->addStretch();
        line = new QHBoxLayout;
        lineHasEdit = false;
        target->addLayout(line);
      }
      line->addWidget(w);
      lineHasEdit = lineHasEdit || IsEdit(r.kind);
    } else {
      // Check boxes, sliders, notes and group boxes take a full row. They also close the open
      // line, since a later label or edit added to it would appear above them.
      if (line) line->addStretch();
      line = nullptr;
      (r.kind == K::Group ? pageLayout : target)->addWidget(w);
    }
    lastKind = r.kind;
  }
  if (line) line->addStretch();
  // The stretch below the last control keeps the rows at the top when the page is higher than its
  // content.
  for (QVBoxLayout* l : pageLayouts) l->addStretch();

  auto* save = new QPushButton("&Save/Exit", this);
  save->setObjectName("button1061");
  save->setToolTip("Save &&& Close");
  save->setDefault(true);
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("button1001");
  close->setToolTip("Close.");
  connect(save, &QPushButton::clicked, this, [this] { OnSaveExit(); });
  connect(close, &QPushButton::clicked, this, [this] { OnClose(); });

  auto* body = new QHBoxLayout;
  body->addWidget(m_pages);
  body->addWidget(m_group, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menuBar);
  layout->addLayout(body);
  layout->addLayout(buttons);
}

// Gives null for an unknown id. Check and Edit pass that null on and also give null for a control
// of another kind, which is how FromControls tells the edits from the rest.
QWidget* GeneralSetupDialog::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}
QCheckBox* GeneralSetupDialog::Check(int id) const { return qobject_cast<QCheckBox*>(Control(id)); }
QLineEdit* GeneralSetupDialog::Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }

// The static casts hold because Build chose each widget by the same kind, so a new kind must be
// added in both places. Any non-zero number shows as a checked box, and FromControls stores it
// back as 1: a loaded 2 becomes 1.
void GeneralSetupDialog::ToControls() {
  for (const ControlRow& r : kRows) {
    QWidget* w = Control(r.id);
    switch (r.kind) {
      case K::Check: static_cast<QCheckBox*>(w)->setChecked(setup_.*r.intField != 0); break;
      case K::Slider: m_slider->setValue(setup_.*r.intField); break;
      case K::Digits:
      case K::Number: static_cast<QLineEdit*>(w)->setText(QString::number(setup_.*r.intField)); break;
      case K::Password: static_cast<QLineEdit*>(w)->setText(Q(setup_.*r.textField)); break;
      default: break;
    }
  }
}

bool GeneralSetupDialog::FromControls() {
  // Everything is checked before anything is taken, so a refusal leaves the
  // record as it was.
  std::vector<std::pair<const ControlRow*, int>> numbers;
  // This pass goes over all pages, shown or not, so a bad number on a hidden page also stops a
  // save. Rows without an edit are skipped. Numbers are parsed once and kept with their rows,
  // while the password is only tested here and read again below.
  for (const ControlRow& r : kRows) {
    QLineEdit* e = Edit(r.id);
    if (!e) continue;
    if (r.kind == K::Password) {
      std::string why = settings::RefusedFieldText("Use open password", e->text().toStdString(),
                                                   settings::FieldRules{kMaxOpenPasswordLength, true, false});
      if (!why.empty()) {
        ui::ShowMessage(why);
        e->setFocus();
        return false;
      }
      continue;
    }
    int value = 0;
    if (!TakeInteger(e, value)) return false;
    // Keeping a pointer to the row is sound because kRows is static and outlives the vector.
    numbers.emplace_back(&r, value);
  }
  // Nothing is refused from here on. Digits and Number fall to the default case and are stored
  // from numbers after the loop, so their text is not parsed a second time.
  for (const ControlRow& r : kRows) {
    switch (r.kind) {
      case K::Check: setup_.*r.intField = Check(r.id)->isChecked() ? 1 : 0; break;
      case K::Slider: setup_.*r.intField = m_slider->value(); break;
      case K::Password: setup_.*r.textField = Edit(r.id)->text().toStdString(); break;
      default: break;
    }
  }
  for (const auto& [row, value] : numbers) setup_.*row->intField = value;
  return true;
}

// A name that is no page hides all pages and leaves the title and the list selection as they were.
// It is still kept in m_currentPage, which OnSaveExit puts into pageToOpen_.
void GeneralSetupDialog::ShowPage(const std::string& name) {
  int index = -1;
  for (int i = 0; i < 5; ++i)
    if (kGeneralSetupPages[i] == name) index = i;
  for (auto& [page, widget] : pageWidgets_) widget->setVisible(false);
  // 1191 is on no page, so hiding the pages does not cover it. It still takes part in ToControls
  // and FromControls, which is how its on or off state gets through a save.
  if (QWidget* hidden = Control(1191)) hidden->setVisible(false);
  if (index >= 0) {
    m_group->setVisible(true);
    m_group->setTitle(Q(name));
    // operator[] would add a null entry for an unknown name and the call would then fail; the
    // index test above rules that out.
    pageWidgets_[name]->setVisible(true);
    for (int i = 0; i < m_pages->count(); ++i) m_pages->item(i)->setSelected(i == index);
  }
  m_currentPage = name;
}

void GeneralSetupDialog::EnableInternalPdfOptions() {
  // Goes by the record and not by check box 1260, so FromControls must have run after a click. The
  // password edit in the same group box stays enabled. The ids are used without a null test and
  // must therefore exist in kRows.
  for (int id : {1261, 1262, 1263}) Control(id)->setEnabled(!setup_.dontUseIntPrintingPdf);
}

void GeneralSetupDialog::OnInitDialog() {
  setup_.LoadGeneralSetup();
  ToControls();
  // A stored time outside the slider's range is held as its nearer end.
  ToControls();
  for (int i = 0; i < m_pages->count(); ++i) m_pages->item(i)->setSelected(false);
  // With no page given, the first item and "General" are used. Otherwise the item to select and
  // the page to show are looked up separately, and a negative item number means that there is
  // nothing to select.
  if (pageToOpen_.empty()) {
    m_pages->item(0)->setSelected(true);
    ShowPage("General");
  } else {
    int item = GeneralSetupPageItem(pageToOpen_);
    if (item >= 0) m_pages->item(item)->setSelected(true);
    ShowPage(pageToOpen_);
  }
  // Reading the controls back gives the record the slider's limited time: a stored value one above
  // kTimeAllowMax becomes kTimeAllowMax. The two calls after it work on the record, so this comes
  // first. The last ToControls then shows whatever ClearZeroCountRuleForPasswords changed.
  FromControls();
  EnableInternalPdfOptions();
  ClearZeroCountRuleForPasswords(setup_);
  ToControls();
}

int GeneralSetupDialog::DoModal() {
  OnInitDialog();
  return exec();
}

void GeneralSetupDialog::OnSaveExit() {
  // On a refused field the dialog stays open, with the record and the file untouched.
  // ClearZeroCountRuleForPasswords runs again because the fields may have been edited since
  // opening, and it runs before the save so that its result is what gets stored.
  if (!FromControls()) return;
  ClearZeroCountRuleForPasswords(setup_);
  pageToOpen_ = m_currentPage;
  setup_.SaveGeneralSetup();
  done(1);
}

// Takes nothing from the controls and saves nothing. Values that an earlier OnCheckClicked has put
// into the record stay there.
void GeneralSetupDialog::OnClose() { done(0); }

void GeneralSetupDialog::OnCheckClicked(int id) {
  // A click on one of these boxes is taken into the record at once; other boxes wait until the
  // next FromControls. Ids without a case below, such as 1064 or 1070, need no more than that.
  static constexpr int kImmediate[] = {1064, 1065, 1067, 1068, 1070, 1071, 1084, 1085, 1086, 1088, 1090, 1145, 1260};
  if (std::find(std::begin(kImmediate), std::end(kImmediate), id) == std::end(kImmediate)) return;
  // Takes every control and not just the clicked one. It must come before the switch because the
  // cases read setup_. If a field is refused, the click has no further effect and the box keeps
  // the state it now shows.
  if (!FromControls()) return;
  switch (id) {
    case 1084: ui::ShowMessage(LoadString(str::kRawTifWarning)); break;
    case 1085: ui::ShowMessage(LoadString(str::kRawPdfWarning)); break;
    // The message appears when the option is turned on, while the file is removed on either
    // change. A missing file merely makes remove fail, and that result is not looked at.
    case 1086:
      if (setup_.defaultPrinter) ui::ShowMessage(LoadString(str::kDefaultPrinterNextStart));
      std::remove(SettingsFile("DefaultPrinter.prs").c_str());
      break;
    case 1260: EnableInternalPdfOptions(); break;
    // A click turns the option on even if it was on before and the click has just cleared the box.
    // So clicking it again opens the list once more instead of switching the option off directly.
    case 1145: {
      setup_.dontCheckSpoolerForPrint = 1;
      Check(1145)->setChecked(true);
      // The two flags serve both as the starting state of the list dialog and as the earlier state
      // given to ApplySpoolerCheckAnswer. The list is passed after Cancel as well, with ok false,
      // so that call has to tell the two outcomes apart.
      const int allBefore = setup_.dontCheckTypesAll, onlyBefore = setup_.dontCheckTypesOnlyListed;
      bool ok = m_spoolerTypes->DoModal(setup_.dontCheckTypesList, allBefore, onlyBefore) == QDialog::Accepted;
      ApplySpoolerCheckAnswer(setup_, ok, m_spoolerTypes->list, allBefore, onlyBefore);
      // The answer was applied to the record, so the controls are filled again to match it, the
      // box just clicked included.
      ToControls();
      break;
    }
    default: break;
  }
}

}  // namespace tkr
