#pragma once
// The About box (dialog 185): two links and the version text.
#include <QDialog>
#include <QLabel>
#include <string>

#include "settings/dialogs/hyperlink.h"

namespace tkr {

class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent = nullptr);

  // Sets the caption from the version text and fills the controls; the
  // caller sets the texts and links first.
  bool OnInitDialog();
  int DoModal();

  HyperLink* m_link1 = nullptr;  // 1010: the maker's web site
  HyperLink* m_link2 = nullptr;  // 1011: the maker's support mail
  QLabel* m_static1352 = nullptr;
  std::string m_strVersion;   // bound to 1352

  static constexpr const char* kDefaultCaption = "About Tarnwick Rovadididi";
};

class MainDialog;
// The About box of the window's system menu (command 16): the branding's
// title, when it has one, is its version text and so its caption.
inline constexpr int kAboutCommand = 16;
void InstallAboutCommand(MainDialog& window);

}  // namespace tkr
