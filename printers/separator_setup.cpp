/*
 * Converts the separator page setup to and from its settings text, loads and saves it, and checks
 * it before the dialog saves. Two tables pair each key with a member of the setup, and reading and
 * the lookup by key go through them, while writing names its keys one by one in a fixed order. A
 * new setting therefore needs both a table row and a line in the writer. The save check may change
 * the setup by giving it a dummy page, so it has to run before the save.
 */
#include "printers/separator_setup.h"

#include <sys/stat.h>

#include <cstddef>
#include <utility>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "platform/core/atomic_file.h"
#include "platform/core/paths.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

// Long enough for any path the system can open, so a saved path comes back
// whole.
constexpr std::size_t kLineLimit = 65536;

// A pointer to member lets one loop set or read any flag of whichever setup it is given.
struct FlagKey {
  const char* key;
  bool SeparatorSetup::*flag;
};
constexpr FlagKey kFlags[] = {
    {"GENERATEONTHEFLY", &SeparatorSetup::generateBefore},
    {"GENERATEONTHEFLYAFTER", &SeparatorSetup::generateAfter},
    {"PRINTONDIRCHANGEONLY", &SeparatorSetup::printOnDirChangeOnly},
    {"PRINTONDIRCHANGEONLYAFTER", &SeparatorSetup::printOnDirChangeOnlyAfter},
    {"SEPARATORREQUESTEDONLY", &SeparatorSetup::separatorRequestedOnly},
    {"USENEXTFILEPATHINFO", &SeparatorSetup::useNextFilePathInfo},
    {"ACTIONAFTERFILEACTIONFIRST", &SeparatorSetup::actionAfterFileActionFirst},
    {"DONTCHECKCLEARSEPARATOR", &SeparatorSetup::dontCheckClearSeparator},
};

struct TextKey {
  const char* key;
  std::string SeparatorSetup::*text;
};
constexpr TextKey kTexts[] = {
    {"TEMPLATEFILENAME", &SeparatorSetup::templateBefore},
    {"SEPARATORFILENAME", &SeparatorSetup::separatorBefore},
    {"SEPARATORPRS", &SeparatorSetup::separatorBeforeSettings},
    {"TEMPLATEFILENAMEAFTER", &SeparatorSetup::templateAfter},
    {"SEPARATORFILENAMEAFTER", &SeparatorSetup::separatorAfter},
    {"SEPARATORPRSAFTER", &SeparatorSetup::separatorAfterSettings},
};

// The template's ending for a dummy page: its extension, else its last three
// characters.
std::string TemplateEnding(const std::string& templateFile) {
  // Only the file's name is searched, so a dot in a folder name does not count. "page.html" gives
  // "html", while "note." has nothing after its dot and gives its last three characters, "te.".
  const std::string name = paths::FileNamePart(templateFile);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot + 1 < name.size()) return name.substr(dot + 1);
  return templateFile.size() > 3 ? templateFile.substr(templateFile.size() - 3) : templateFile;
}

}  // namespace

namespace {

settings::SettingsWriter WriterOf(const SeparatorSetup& s) {
  settings::SettingsWriter w;
  w.Flag("SEPARATORREQUESTEDONLY", s.separatorRequestedOnly);
  // The template path is written only along with its generate flag. A setup with generation off
  // leaves the path out of the file, even when the record still holds one.
  if (s.generateBefore) {
    w.Line("GENERATEONTHEFLY");
    w.Value("TEMPLATEFILENAME", s.templateBefore);
  }
  w.Flag("PRINTONDIRCHANGEONLY", s.printOnDirChangeOnly);
  w.Flag("DONTCHECKCLEARSEPARATOR", s.dontCheckClearSeparator);
  if (!s.separatorBefore.empty()) w.Value("SEPARATORFILENAME", s.separatorBefore);
  if (!s.separatorBeforeSettings.empty()) w.Value("SEPARATORPRS", s.separatorBeforeSettings);
  w.Flag("PRINTONDIRCHANGEONLYAFTER", s.printOnDirChangeOnlyAfter);
  if (s.generateAfter) {
    w.Line("GENERATEONTHEFLYAFTER");
    w.Value("TEMPLATEFILENAMEAFTER", s.templateAfter);
  }
  if (!s.separatorAfter.empty()) w.Value("SEPARATORFILENAMEAFTER", s.separatorAfter);
  if (!s.separatorAfterSettings.empty()) w.Value("SEPARATORPRSAFTER", s.separatorAfterSettings);
  w.Flag("USENEXTFILEPATHINFO", s.useNextFilePathInfo);
  w.Flag("ACTIONAFTERFILEACTIONFIRST", s.actionAfterFileActionFirst);
  return w;
}

}  // namespace

std::string SeparatorSetupText(const SeparatorSetup& setup) { return WriterOf(setup).Bytes(); }

void ReadSeparatorSetupText(const std::string& bytes, SeparatorSetup& setup) {
  // The file lists only the flags that are on, so a missing key has to mean off. Without this, a
  // flag set before the read would survive it.
  for (const FlagKey& f : kFlags) setup.*f.flag = false;
  for (const std::string& text : settings::SplitLines(bytes, kLineLimit)) {
    const settings::SettingsLine line = settings::ParseLine(text);
    for (const FlagKey& f : kFlags)
      if (line.key == f.key) setup.*f.flag = true;
    // A key that appears twice takes its last value, as each match assigns again.
    for (const TextKey& t : kTexts)
      if (line.key == t.key) setup.*t.text = line.Value();
  }
}

int SeparatorSetupValue(const SeparatorSetup& setup, const std::string& key) {
  for (const FlagKey& f : kFlags)
    if (key == f.key) return setup.*f.flag ? 1 : 0;
  return 0;
}

int LoadSeparatorSetup(SeparatorSetup& setup) {
  for (const FlagKey& f : kFlags) setup.*f.flag = false;
  std::string bytes;
  const std::string path = SettingsFile(kSeparatorSetupFile);
  struct stat st {};
  // The file type is tested before reading, so a folder or a pipe under this name counts as a file
  // that cannot be opened.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadWholeFile(path, bytes)) return -2;
  ReadSeparatorSetupText(bytes, setup);
  return 0;
}

int SaveSeparatorSetup(const SeparatorSetup& setup) {
  const settings::SaveResult result = settings::SaveSettingsFile(
      SettingsFile(kSeparatorSetupFile), WriterOf(setup), "Can't save to separator_setup.ini file.");
  return result.Ok() ? 0 : -1;
}

std::string DummySeparatorFile(const std::string& settingsFolder, const std::string& templateFile, bool after) {
  return settingsFolder + "Temp/" + (after ? "tmp_tkr_dummyfileafter." : "tmp_tkr_dummyfile.") +
         TemplateEnding(templateFile);
}

SeparatorSaveCheck CheckSeparatorSetupForSave(SeparatorSetup& setup, const std::string& settingsFolder) {
  SeparatorSaveCheck check;
  // The template and page are references into the setup, so assigning the page below changes the
  // caller's record.
  struct Side {
    bool generate;
    const std::string& templateFile;
    std::string& page;
    const char* noTemplate;
    bool after;
  };
  const Side sides[] = {
      {setup.generateBefore, setup.templateBefore, setup.separatorBefore, "Please specify template file!", false},
      {setup.generateAfter, setup.templateAfter, setup.separatorAfter, "Please specify template file for after print!",
       true},
  };
  // The before side is handled first, and a missing template ends the check at once. If the before
  // side gets a dummy page and the after side then lacks a template, the result carries both
  // messages with stay and fieldsChanged set.
  for (const Side& side : sides) {
    if (!side.generate) continue;
    // A single character counts as no file name, here and for the page below.
    if (side.templateFile.size() <= 1) {
      check.stay = true;
      check.messages.emplace_back(side.noTemplate);
      return check;
    }
    if (side.page.size() <= 1) {
      // The name depends only on the folder, the side and the template's ending: "a.rtf" for the
      // after side gives "Temp/tmp_tkr_dummyfileafter.rtf". The folder is made for the owner
      // alone, and the call's result is ignored because the folder may already exist.
      side.page = DummySeparatorFile(settingsFolder, side.templateFile, side.after);
      ::mkdir((settingsFolder + "Temp").c_str(), 0700);
      check.fieldsChanged = true;
      check.messages.emplace_back("A dummy separator file has been set for on the fly usage");
    }
  }
  return check;
}

}  // namespace tkr
