#pragma once
// A small helper the print pass asks at print time: the text added to
// print-error mails. (Whether a row's print is confirmed through the spooler
// is the general settings' rule, settings/general_setup_rules.h.)
#include <string>

namespace tkr {

// "\r\n\r\n" followed by each line of "msgerrorprint.txt" in `folder`
// (its line ends removed) and "\r\n"; "\r\n\r\n" alone without the file.
std::string ErrorMessageText(const std::string& folder);

}  // namespace tkr
