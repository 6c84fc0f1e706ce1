/*
 * Resolves where settings live: the default folder from the environment, a file's full path from
 * the shared g_SettingsPath, and the two fixed name lists. g_SettingsPath must be chosen before
 * SettingsFile is called, since the prefix is read anew on each call.
 */
#include "core/settings_folder.h"

#include <cstdlib>

#include "platform/core/paths.h"

namespace tkr {

// No separator is inserted: "/a/" and "misc.ini" give "/a/misc.ini", but a prefix of "/a" would
// give "/amisc.ini".
std::string SettingsFile(std::string_view name) { return g_SettingsPath + std::string(name); }

const std::array<SettingsFileEntry, 21>& SettingsFileList() {
  // Source and target differ in the TKVNTService.ini entry, so a copy must use the target name.
  // The array size is part of the type and changes with the list.
  static const std::array<SettingsFileEntry, 21> list = {{
      {"balancedprinters.ini", "balancedprinters.ini"},
      {"TKVNTService.ini", "TKRNTService.ini"},
      {"branding.ini", "branding.ini"},
      {"default_addon_setup.ini", "default_addon_setup.ini"},
      {"default_processing_setup.ini", "default_processing_setup.ini"},
      {"email_setup.ini", "email_setup.ini"},
      {"general_setup.ini", "general_setup.ini"},
      {"log_setup.ini", "log_setup.ini"},
      {"misc.ini", "misc.ini"},
      {"password.ini", "password.ini"},
      {"pdfcolorprinters.ini", "pdfcolorprinters.ini"},
      {"printfile.ini", "printfile.ini"},
      {"printlogcheck.ini", "printlogcheck.ini"},
      {"printpdf.ini", "printpdf.ini"},
      {"printxps.ini", "printxps.ini"},
      {"profilessetup.ini", "profilessetup.ini"},
      {"quickjobsetup.ini", "quickjobsetup.ini"},
      {"separator_setup.ini", "separator_setup.ini"},
      {"setup.ini", "setup.ini"},
      {"conversion.ini", "conversion.ini"},
      {"pdfprintsettings.ini", "pdfprintsettings.ini"},
  }};
  return list;
}

const std::array<std::string_view, 4>& SettingsProbeFiles() {
  static const std::array<std::string_view, 4> probes = {"misc.ini", "print.log", "setup.ini",
                                                         "default_addon_setup.ini"};
  return probes;
}

std::string DefaultSettingsFolder() {
  const char* x = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (x && *x) {
    base = x;
  } else {
    // With HOME unset or empty too, the base becomes "./.config", relative to the working folder.
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.config";
  }
  return paths::WithTrailingSeparator(base) + "TarnwickRovadididi/";
}

}  // namespace tkr
