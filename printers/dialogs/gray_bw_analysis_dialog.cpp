/*
 * Adds the colours of one PDF page to the grey list through a library loaded at run time, and
 * shows the dialog that asks for the file and the page. The Browse, Add and View handlers each
 * start with ReadControls, which moves the fields into fileName_ and pageNumber_, and stop when it
 * fails. OnAdd then hands both to GrayBwAnalysis, which checks them and calls the function given
 * to the constructor, by default the library call.
 */
#include "printers/dialogs/gray_bw_analysis_dialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <vector>

#include "settings/dialogs/hyperlink.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "core/text.h"
#include "documents/pdf/grey_list.h"
#include "platform/core/helper_module.h"

namespace tkr {

int AddPageToGrayExclusionList(const std::string& pdfPath, int page, const std::string& libraryPath) {
  HelperModule library(libraryPath);
  auto* add = library.EntryAs<int(char*, int)>("AddPageToGrayList");
  if (!library.Loaded() || !add) return kGrayListNoLibrary;
  // The path entry is optional: without it the page is still added, with no list path handed over.
  // It has to run before the add call, which takes no list path of its own.
  if (auto* setList = library.EntryAs<void(const char*)>(kGreyListPathEntry))
    setList(GreyListPath(g_SettingsPath).c_str());
  // The library expects room for 255 characters; a longer path is passed
  // whole rather than cut, so it can never name another file.
  std::vector<char> buffer(std::max<size_t>(256, pdfPath.size() + 1), '\0');
  // The buffer is zero-filled and at least one byte longer than the path, so the copy stays
  // terminated: 300 characters get 301 bytes, 20 get 256.
  std::copy(pdfPath.begin(), pdfPath.end(), buffer.begin());
  return add(buffer.data(), page);
}

int AddPageToGrayExclusionList(const std::string& pdfPath, int page) {
  return AddPageToGrayExclusionList(pdfPath, page, HelperModule::InstallPath("Ochrevane.so"));
}

std::optional<int> GrayBwAnalysis::Add(const std::string& fileName, int page) {
  // The page is checked before the name, so page 0 with no file gives no message.
  if (page < 1) return std::nullopt;
  if (fileName.empty()) {
    ui::ShowMessage(kGrayBwSelectPdfText);
    return std::nullopt;
  }
  const int result = addPage_(fileName, page);
  if (result == 0) ui::ShowMessage(kGrayBwNotAddedText);
  return result;
}

namespace {

QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString("control%1").arg(id));
  // Push buttons in a QDialog are auto-default otherwise, and Enter in a text field would press
  // one.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

GrayBwAnalysisDialog::GrayBwAnalysisDialog(QWidget* parent, GrayBwAnalysis::AddPage addPage)
    : QDialog(parent), rules_(std::move(addPage)) {
  setWindowTitle("Gray/BW Analysis");
  auto* grid = new QGridLayout(this);
  auto* intro = new QLabel(
      "This will add all color RGB values to the exclusion list file PDFPageColorGray.csv\nThese pixels will then "
      "be treated in future as Gray/BW values rather than color.",
      this);
  grid->addWidget(intro, 0, 0, 1, 4);
  grid->addWidget(new QLabel("Filename:", this), 1, 0);
  file_ = new QLineEdit(this);
  file_->setObjectName("control1007");
  grid->addWidget(file_, 1, 1, 1, 2);
  QPushButton* browse = Button(this, 1008, "&Browse");
  grid->addWidget(browse, 1, 3);
  QPushButton* view = Button(this, 1048, "&View");
  grid->addWidget(view, 2, 3);
  grid->addWidget(new QLabel("Page No:", this), 3, 0);
  page_ = new QLineEdit(this);
  page_->setObjectName("control1042");
  grid->addWidget(page_, 3, 1);
  QPushButton* add = Button(this, 1023, "Add");
  grid->addWidget(add, 3, 2);
  auto* tip = new QLabel(
      "TIP: To take a closer look at the pixels in the pdf page, open the pdf in Adobe Photoshop and zoom in with "
      "the color picker.",
      this);
  tip->setWordWrap(true);
  grid->addWidget(tip, 4, 0, 1, 4);
  grid->addWidget(new QLabel("NOTE: Please use with caution!, keep a backup of the CSV file", this), 5, 0, 1, 3);
  QPushButton* cancel = Button(this, 2, "Cancel");
  grid->addWidget(cancel, 5, 3);

  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(view, &QPushButton::clicked, this, [this] { OnView(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ShowValues();
  file_->setFocus();
}

void GrayBwAnalysisDialog::ShowValues() {
  file_->setText(QString::fromStdString(fileName_));
  page_->setText(QString::number(pageNumber_));
}

bool GrayBwAnalysisDialog::ReadControls() {
  std::optional<long long> page = WholeNumber(page_->text().trimmed().toStdString());
  // The range is checked on the long long, before the cast to int could change the value. 0 and
  // negative numbers pass here; GrayBwAnalysis::Add turns them away.
  if (!page || *page < INT_MIN || *page > INT_MAX) {
    ui::ShowMessage(LoadString(str::kPleaseEnterInteger));
    page_->setFocus();
    page_->selectAll();
    return false;
  }
  // Both members change only after the page number has passed, so a refused entry leaves the
  // earlier values in place.
  fileName_ = file_->text().toStdString();
  pageNumber_ = static_cast<int>(*page);
  return true;
}

void GrayBwAnalysisDialog::OnBrowse() {
  // Reading first keeps a page number typed just before: ShowValues rewrites both fields, so a
  // typed 7 would otherwise fall back to the stored number.
  if (!ReadControls()) return;
  QFileDialog dialog(this, "Use PDF File");
  dialog.setNameFilters({"*.pdf (*.pdf)", "All Files *.* (*)"});
  dialog.setDefaultSuffix("PDF");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  fileName_ = dialog.selectedFiles().front().toStdString();
  ShowValues();
}

void GrayBwAnalysisDialog::OnAdd() {
  if (!ReadControls()) return;
  rules_.Add(fileName_, pageNumber_);
}

void GrayBwAnalysisDialog::OnView() {
  // The page number must be valid here too, although only the file name is used.
  if (!ReadControls()) return;
  HyperLink::GotoURL(fileName_);
}

}  // namespace tkr
