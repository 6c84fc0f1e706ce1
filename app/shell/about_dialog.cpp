#include "app/shell/about_dialog.h"

#include <QVBoxLayout>

#include "app/shell/program_texts.h"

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
  if (!m_strVersion.empty() && m_strVersion.rfind("Tarnwick", 0) != 0)
    setWindowTitle(QString::fromStdString("About " + m_strVersion));
  return true;
}

int AboutDialog::DoModal() {
  OnInitDialog();
  return exec();
}

}  // namespace tkr
