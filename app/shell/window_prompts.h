#pragma once
// The window's side of a command flow's message, yes/no question and
// clipboard hooks, shared by every flow whose hooks have those three.
#include <QApplication>
#include <QClipboard>
#include <string>

#include "core/message_box.h"

namespace tkr {

template <class Hooks>
void SetWindowPrompts(Hooks& h) {
  h.message = [](const std::string& text) { ui::ShowMessage(text); };
  h.ask = [](const std::string& question, const std::string& caption) {
    return ui::ShowMessage({question, caption, ui::Buttons::YesNo, ui::Icon::Question}, ui::Answer::No) ==
           ui::Answer::Yes;
  };
  h.setClipboard = [](const std::string& text) {
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
  };
}

}  // namespace tkr
