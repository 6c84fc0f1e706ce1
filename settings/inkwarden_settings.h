#pragma once
// The settings of the maker's PDF printer Inkwarden, kept in the program's
// registry: the file name the next print is saved under, and the printer's
// options loaded from a ".ppp" settings file.
#include <string>

namespace tkr {

inline constexpr const char* kInkwardenKey = "SOFTWARE\\Morrowfen Software\\Inkwarden";
inline constexpr const char* kInkwardenProKey = "SOFTWARE\\Morrowfen Software\\InkwardenPro";

// "TKRPrintFilename" of the Inkwarden key; "" when the key cannot be opened.
std::string GetInkwardenPrintFilename();
// Writes "TKRPrintFilename"; true when the key could be opened or created.
bool SetInkwardenPrintFilename(const std::string& fileName);

// Loads a ".ppp" file: each line "name;value" whose name is one of the
// printer's options becomes a text value of the InkwardenPro key; any other
// name is ignored, and so is "AdvOpenWith" (a program to run after each
// print, which a settings file must not choose). The two passwords are
// stored protected. False (nothing changed) when the file cannot be opened;
// false too when a value could not be stored, with the reason in `why`.
bool InkwardenProLoadSettings(const std::string& pppPath, std::string* why = nullptr);

// The program's registered path (its App Paths entry); "" when none.
std::string GetAppPath();

}  // namespace tkr
