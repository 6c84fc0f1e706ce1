#pragma once
// Answers the error window a browser component can leave open while a
// document prints, so that an unattended pass does not stall: the window
// titled as the document gets its control 10, then its Cancel button.
#include <functional>
#include <string>

namespace tkr::desktop {
class Desktop;
}

namespace tkr::printers {

void CheckForIEError(desktop::Desktop& desktop, const std::string& title,
                     const std::function<void(const std::string&)>& trace);

}  // namespace tkr::printers
