#pragma once
// The updater library and its interval setting, the "Update" dialog (220)
// and the check the user asks for.
#include <QComboBox>
#include <QDialog>
#include <string>

#include "platform/core/helper_module.h"

namespace tkr {

// The updater library ("Updater.so" in the install folder). Usable only when
// it loaded and exports `Update`.
class UpdaterModule {
 public:
  using UpdateEntry = int(const char* displayName, const char* version, const char* name, const char* productPage,
                          const char* downloadPage, const char* upgradePage, int asked, int always1);

  explicit UpdaterModule(const std::string& path);
  UpdaterModule(const UpdaterModule&) = delete;
  UpdaterModule& operator=(const UpdaterModule&) = delete;

  bool Usable() const { return update_ != nullptr; }
  // Why the library is not usable (missing, refused, no entry).
  const std::string& LoadError() const { return library_.LoadError(); }
  // Calls the updater with the program's names, version and pages.
  int Update(int asked) const;

  static std::string DefaultPath();  // "<install folder>/Updater.so"

 private:
  HelperModule library_;
  UpdateEntry* update_ = nullptr;
};

// The updater of this process, loaded on first use.
UpdaterModule& ProgramUpdater();

// Dialog 220 "Update": the interval "AdvCheckUpdate".
class UpdateDialog : public QDialog {
 public:
  static constexpr int kCheckNow = 3;

  explicit UpdateDialog(QWidget* parent = nullptr);

  // False (interval unchanged) when the key cannot be opened; a missing value
  // leaves the interval as it is.
  bool LoadInterval(bool show);
  // False when the key cannot be made or opened.
  bool SaveInterval(bool take);
  int DoModal();

  std::string m_strInterval;
  QComboBox* m_Interval = nullptr;  // 1203, editable

 private:
  void OnSaveExit();
  void OnCheckNow();
};


// The check the user asked for with "&Check NOW!": the updater runs whatever
// the start-up reminder would weigh (files on the command line, monitoring,
// the interval), and says what it found. When it cannot run, the user is
// told why. True when the updater was called.
bool CheckUpdateNow(UpdaterModule& updater);


}  // namespace tkr
