/*
 * Shows the modal About box with a version text and two links. The caller may replace the version
 * text and sets the links after construction; DoModal then copies the text into the controls
 * before it runs the dialog.
 */
#include "app/shell/about_dialog.h"

#include <QVBoxLayout>

#include "app/shell/main_dialog.h"
#include "app/shell/program_texts.h"
#include "core/web_addresses.h"
#include "settings/misc_settings.h"

namespace tkr {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kDefaultCaption);
  auto* layout = new QVBoxLayout(this);
  m_static1352 = new QLabel(this);
  m_link1 = new HyperLink(this);
  m_link2 = new HyperLink(this);
  layout->addWidget(m_static1352);
  layout->addWidget(m_link1);
  layout->addWidget(m_link2);
  m_strVersion = "Tarnwick Rovadididi Version " + kVersion;
}

bool AboutDialog::OnInitDialog() {
  m_static1352->setText(QString::fromStdString(m_strVersion));
  // Texts that begin with "Tarnwick" keep the default caption; a title such as "Print Desk" gives
  // "About Print Desk".
  if (!m_strVersion.empty() && m_strVersion.rfind("Tarnwick", 0) != 0)
    setWindowTitle(QString::fromStdString("About " + m_strVersion));
  return true;
}

int AboutDialog::DoModal() {
  OnInitDialog();
  return exec();
}

// The handler keeps a reference to the window, so the window must outlive its command table.
void InstallAboutCommand(MainDialog& window) {
  window.m_Commands.SetHandler(kAboutCommand, [&window] {
    AboutDialog about(&window);
    if (window.m_pBranding && !window.m_pBranding->title.empty()) about.m_strVersion = window.m_pBranding->title;
    about.m_link1->SetURL(web::kHomePage);
    about.m_link1->SetUnderline(true);
    about.m_link2->SetURL(std::string("mailto:") + web::kSupportMailbox);
    about.m_link2->SetUnderline(true);
    about.DoModal();
  });
}

}  // namespace tkr
