#pragma once
// "Gray/BW Analysis": the user picks a PDF file and a page, and every colour
// value of that page goes onto the grey list, so that later colour splits
// count those values as grey. The colour library does the work; this dialog
// and GrayBwAnalysis (its rules, without widgets) only ask it.
#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace tkr {

inline constexpr const char* kGrayBwSelectPdfText = "Please select a pdf file to do analysis on!";
inline constexpr const char* kGrayBwNotAddedText = "Error, not added - please check file";
// The colour library could not be loaded.
inline constexpr int kGrayListNoLibrary = -5;

// Loads the colour library at `libraryPath`, hands it the grey list's path
// in the settings folder and asks it to add the colours of page `page` (first
// page 1) of `pdfPath`. The library's result, 0 when nothing was added, or
// kGrayListNoLibrary. The library is freed again before returning.
int AddPageToGrayExclusionList(const std::string& pdfPath, int page, const std::string& libraryPath);
// The same with the colour library of the install folder.
int AddPageToGrayExclusionList(const std::string& pdfPath, int page);

// What Add does with the values the user entered.
class GrayBwAnalysis {
 public:
  using AddPage = std::function<int(const std::string& pdfPath, int page)>;
  explicit GrayBwAnalysis(AddPage addPage) : addPage_(std::move(addPage)) {}

  // A page below 1 does nothing; an empty name asks for a file; a result of
  // 0 says nothing was added. The library's result, or nothing when it was
  // not called.
  std::optional<int> Add(const std::string& fileName, int page);

 private:
  AddPage addPage_;
};

class GrayBwAnalysisDialog : public QDialog {
 public:
  explicit GrayBwAnalysisDialog(QWidget* parent = nullptr,
                                GrayBwAnalysis::AddPage addPage = [](const std::string& f, int p) {
                                  return AddPageToGrayExclusionList(f, p);
                                });

  std::string FileName() const { return fileName_; }
  int PageNumber() const { return pageNumber_; }

  // The buttons: 1008 Browse, 1023 Add, 1048 View.
  void OnBrowse();
  void OnAdd();
  void OnView();

 private:
  // Takes the controls' values into the members; false (after the integer
  // message) when the page number is not a whole number.
  bool ReadControls();
  void ShowValues();

  GrayBwAnalysis rules_;
  std::string fileName_;
  int pageNumber_ = 1;
  QLineEdit* file_ = nullptr;
  QLineEdit* page_ = nullptr;
};

}  // namespace tkr
