/*
 * Keeps the built-in parameter texts for TIFF and IMG and moves two small records of default texts
 * between memory and the key and value lines of their settings files. A load resets the texts
 * first, so a file that cannot be read leaves the built-in or empty texts behind. A save hands the
 * non-empty texts to a SettingsWriter, and an empty text gets no line. The two length functions
 * give the editors a limit that keeps a saved line within what the load reads back.
 */
#include "settings/default_setups.h"

#include "core/settings_folder.h"
#include "core/string_table.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

// The label and font fields that TIFF and IMG share from "-a40" on.
std::string SharedTail() {
  std::string s = "-a40|-b30|-c40|-d300";
  // Each side adds 14 fields after its switch: " 280", twelve times "   0" and "Arial". The
  // separator goes before each field, so the tail has none at its end.
  for (const char* side : {"-H", "-F"}) {
    s += "|";
    s += side;
    s += "| 280";
    for (int i = 0; i < 12; ++i) s += "|   0";
    s += "|Arial";
  }
  return s;
}

// substr cuts the count to what is there, so a text shorter than the prefix compares unequal and
// nothing throws.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

const std::string& DefaultAddonSetup::BuiltInTiff() {
  static const std::string s =
      "-i|-g0|-R0|-r1.000000|-X0|-Y0|-G0|-S1|-P1|-A0|-I0|-C1|-s1|-e9999|-f\"\"|-h\"\"|" + SharedTail();
  return s;
}

const std::string& DefaultAddonSetup::BuiltInImg() {
  static const std::string s =
      "-i|-T0|-L0|-R0|-r1.000000|-X0|-Y0|-S1|-B0|-P0|-A0|-I0|-C1|-s0|-e0|-f\"\"|-h\"\"|" + SharedTail();
  return s;
}

DefaultAddonSetup::DefaultAddonSetup() {
  texts_[TIFF] = BuiltInTiff();
  texts_[IMG] = BuiltInImg();
}

std::string DefaultAddonSetup::FilePath() { return SettingsFile("default_addon_setup.ini"); }

DefaultAddonSetup::Type DefaultAddonSetup::TypeOfKey(std::string_view key) {
  for (int i = 0; i < kTypeCount; ++i)
    if (kKeys[i] == key) return static_cast<Type>(i);
  return kTypeCount;
}

int DefaultAddonSetup::LoadDefaultAddonSetup() {
  for (auto& t : texts_) t.clear();
  commandLineParameters.clear();
  // The built-ins go in before the file is read, so they survive both a failed read and a file
  // with no TIFF or IMG line.
  texts_[TIFF] = BuiltInTiff();
  texts_[IMG] = BuiltInImg();
  settings::SettingsText file = settings::ReadSettingsFile(FilePath(), settings::kLineLimitLarge);
  if (!file.Read()) return -2;
  for (const std::string& raw : file.lines) {
    settings::SettingsLine line = settings::ParseLine(raw);
    if (line.key.empty()) continue;
    Type t = TypeOfKey(line.key);
    if (t == kTypeCount) continue;
    std::string value = line.Value();
    // An empty value clears the text of other types, but for TIFF and IMG it is skipped and the
    // text held so far stays. When a key comes twice, the later line wins.
    if ((t == TIFF || t == IMG) && value.empty()) continue;
    texts_[t] = value;
    if (t == PDF && StartsWith(texts_[t], "INT:")) texts_[t][3] = ';';
  }
  return 0;
}

namespace {

settings::SettingsWriter AddonLines(const std::array<std::string, DefaultAddonSetup::kTypeCount>& texts) {
  settings::SettingsWriter w;
  for (int i = 0; i < DefaultAddonSetup::kTypeCount; ++i) {
    std::string text = texts[i];
    // ";" parts key and value in the file, so the internal-PDF marker is
    // stored with a ":" and turned back on reading.
    if (i == DefaultAddonSetup::PDF && StartsWith(text, "INT;")) text[3] = ':';
    if (!text.empty()) w.Value(DefaultAddonSetup::kKeys[i], text);
  }
  return w;
}

}  // namespace

std::string DefaultAddonSetup::FileBytes() const { return AddonLines(texts_).Bytes(); }

int DefaultAddonSetup::SaveDefaultAddonSetup() {
  if (settings::SettingsWritesOff()) return 0;
  if (StartsWith(texts_[PDF], "INT;")) texts_[PDF][3] = ':';
  settings::SaveResult r =
      settings::SaveSettingsFile(FilePath(), AddonLines(texts_), LoadString(str::kCantSaveDefaultAddonSetup));
  return r.Ok() ? 0 : -1;
}

std::string DefaultProcessingSetup::FilePath() { return SettingsFile("default_processing_setup.ini"); }

int DefaultProcessingSetup::LoadDefaultProcessingSetup() {
  // Emptied before reading, so after -2 both texts are empty and not left from an earlier load.
  forms.clear();
  pdf.clear();
  settings::SettingsText file = settings::ReadSettingsFile(FilePath(), settings::kLineLimitProcessing);
  if (!file.Read()) return -2;
  for (const std::string& raw : file.lines) {
    settings::SettingsLine line = settings::ParseLine(raw);
    if (line.key == "FORMS") forms = line.Value();
    else if (line.key == "PDF") pdf = line.Value();
  }
  return 0;
}

std::string DefaultProcessingSetup::FileBytes() const {
  settings::SettingsWriter w;
  if (!forms.empty()) w.Value("FORMS", forms);
  if (!pdf.empty()) w.Value("PDF", pdf);
  return w.Bytes();
}

int DefaultProcessingSetup::SaveDefaultProcessingSetup() {
  if (settings::SettingsWritesOff()) return 0;
  settings::SettingsWriter w;
  if (!forms.empty()) w.Value("FORMS", forms);
  if (!pdf.empty()) w.Value("PDF", pdf);
  settings::SaveResult r =
      settings::SaveSettingsFile(FilePath(), w, LoadString(str::kCantSaveDefaultProcessingSetup));
  return r.Ok() ? 0 : -1;
}

// The 1 is the ";" between key and text: "TIFF" takes 5 off the limit, "PDF" takes 4. The result
// is unsigned, so a key must be shorter than the limit.
std::size_t MaxAddonTextLength(std::string_view key) { return settings::kLineLimitLarge - key.size() - 1; }
std::size_t MaxProcessingTextLength(std::string_view key) {
  return settings::kLineLimitProcessing - key.size() - 1;
}

}  // namespace tkr
