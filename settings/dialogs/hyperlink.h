#pragma once
// HyperLink: a text that looks and acts like a web link (link colour,
// underline, hand cursor, its target as tool tip); a click opens the target
// through the shell's "open" verb. GotoURL is also the program's one way to
// open a web page or a file from a menu command.
#include <QColor>
#include <QLabel>
#include <string>

namespace tkr {

class HyperLink : public QLabel {
 public:
  explicit HyperLink(QWidget* parent = nullptr);

  void SetURL(const std::string& target);
  const std::string& URL() const { return target_; }
  void SetUnderline(bool on);
  bool Visited() const { return visited_; }

  // Opens the target with the shell's "open" verb; when that fails, with the
  // open command of the ".htm" type cut before its "%1" and the target added
  // as one argument. Above 32: opened; otherwise the shell's code.
  static int GotoURL(const std::string& target);
  // "Unable to open hyperlink:" with the reason for `code`, in a warning box.
  static void ReportError(int code);
  static std::string ErrorReason(int code);

  // A click: opens the target; visited on success, else the reason shown.
  void Activate();

  static inline const QColor kLinkColour{100, 10, 14};
  static inline const QColor kVisitedColour{200, 200, 200};

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Restyle();

  std::string target_;
  bool visited_ = false;
  bool over_ = false;
  bool underline_ = true;
};

}  // namespace tkr
