#pragma once
// Opening the help file "TarnwickRovadididi.chm" of the working folder with
// the desktop's "open" action (xdg-open), not waited for.
#include <string>

namespace tkr {

// The help file's absolute path (the bare name, resolved in the working folder).
std::string HelpFilePath();

// Starts the opener; false, with the reason shown in a message box, when the
// file is missing or the opener cannot be started.
bool OpenHelpFile();

// The help file of walkthrough examples, "TarnwickRovadididiExamples.chm":
// the one of the working folder, else the one the build puts beside the
// program; the working folder's name when there is neither.
inline constexpr const char* kExamplesHelpFile = "TarnwickRovadididiExamples.chm";
std::string ExamplesFilePath();

// Starts the desktop's "open" action on a file or web address, not waited
// for; false, with the reason in `why`, when the opener cannot be started.
bool OpenWithDesktop(const std::string& target, std::string* why);

}  // namespace tkr
