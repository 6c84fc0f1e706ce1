#pragma once
// Small helpers the print pass asks at print time: whether a row's print is
// confirmed through the spooler, and the text added to print-error mails.
#include <array>
#include <string>

namespace tkr {

class GeneralSetup;

// True when the spooler confirmation is skipped for a row of type `typeName`
// ("PDF"): DONTCHECKSPOOLERFORPRINT off gives false; a types list shorter
// than 6 characters, or whose "only listed" flag is not 1, exempts every
// type; otherwise only the names in `types` (compared with case) are exempt.
bool DontCheckSpoolerFor(const GeneralSetup& general, const std::array<std::string, 26>& types,
                         const std::string& typeName);

// "\r\n\r\n" followed by each line of "msgerrorprint.txt" in `folder`
// (its line ends removed) and "\r\n"; "\r\n\r\n" alone without the file.
std::string ErrorMessageText(const std::string& folder);

}  // namespace tkr
