/*
 * Sorts file names into kinds by their suffixes and turns a row's option text into typed structs.
 * The name tests look only at the text and never touch a file. Each options parser lists its
 * fields with their reset values, lets ParseOptionFields() overwrite them by position and copies
 * the result into its struct, so the order of that list defines the text format.
 */
#include "filelist/directive_names.h"

#include <cstdlib>

namespace tkr {

namespace {
bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
}  // namespace

// "a4.prs.bak" matches because ".prs" may stand anywhere, while "tray2.tra.bak" does not because
// ".tra" must come last.
bool IsDirectiveItemName(std::string_view n) {
  return Contains(n, ".control") || Contains(n, ".printer") || n.ends_with(".tra") ||
         Contains(n, ".paperorientation") || Contains(n, ".vbs") || n.ends_with(".bat") || n.ends_with(".pro") ||
         Contains(n, ".prs") || Contains(n, ".paperscale") || Contains(n, ".papercolor") ||
         Contains(n, ".papersize") || Contains(n, ".papercopies") || Contains(n, ".paperduplex") ||
         n.ends_with(".ppp") || n.ends_with(".pfs");
}

// A separate test, since ".processing" does not end in ".pro" and so is not matched by that suffix
// in the other two.
bool IsProcessingItemName(std::string_view n) { return n.ends_with(".processing"); }

// Narrower than the directive test: "a4.prs" is a directive item but is not always selected, and
// neither are .vbs, .bat and .pfs names.
bool IsAlwaysSelectedName(std::string_view n) {
  for (std::string_view part : {".control", ".printer", ".paperorientation", ".paperscale", ".papercolor",
                                ".papersize", ".papercopies", ".paperduplex"})
    if (Contains(n, part)) return true;
  return n.ends_with(".tra") || n.ends_with(".pro") || n.ends_with(".ppp") || n.ends_with(".processing");
}

void ParseOptionFields(std::string_view text, std::vector<OptionField>& fields) {
  if (text.size() > 4095) text = text.substr(0, 4095);
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos < text.size()) {
    // Skipping whole runs of separators means "1||x" has two parts, not three. An empty text in
    // the middle must be written as a blank, as in "1|0| |1", which the trimming below turns into
    // "".
    size_t start = text.find_first_not_of("|\r\n", pos);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of("|\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    pos = end;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    OptionField& f = fields[i];
    if (i >= parts.size()) {
      // With color options "1|bw", the three later texts are cleared and colorPrintAll keeps its
      // reset value.
      if (f.isNumber) return;  // this and the later fields keep their reset values
      f.text.clear();
      continue;
    }
    if (f.isNumber) {
      // atoi needs a terminated string, which a view into the text is not. Text without leading
      // digits gives 0, and "12abc" gives 12.
      f.number = std::atoi(std::string(parts[i]).c_str());
    } else {
      std::string_view v = parts[i];
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      f.text = std::string(v);
    }
  }
}

namespace {
OptionField Num(int v) { return {true, {}, v}; }
OptionField Txt(const std::string& v) { return {false, v, 0}; }
}  // namespace

// "1|0|out" sets the first three fields; extractOnly and noSubfolder keep the values from r.
ZipOptions ParseZipOptions(std::string_view text, const ZipOptions& r) {
  std::vector<OptionField> f = {Num(r.dontExtract), Num(r.dontDelete), Txt(r.folder), Num(r.extractOnly),
                                Num(r.noSubfolder)};
  ParseOptionFields(text, f);
  return {f[0].number, f[1].number, f[2].text, f[3].number, f[4].number};
}

ColorOptions ParseColorOptions(std::string_view text, const ColorOptions& r) {
  std::vector<OptionField> f = {Num(r.activate), Txt(r.printerBw), Txt(r.printerColor),
                                Txt(r.prsBw),    Txt(r.prsColor),  Num(r.colorPrintAll)};
  ParseOptionFields(text, f);
  // The indices must follow the order of f above; a field added in the middle shifts all later
  // ones.
  return {f[0].number, f[1].text, f[2].text, f[3].text, f[4].text, f[5].number};
}

SeparatorOptions ParseSeparatorOptions(std::string_view text, const SeparatorOptions& r) {
  std::vector<OptionField> f = {Txt(r.separatorFileName),      Txt(r.separatorPrs),
                                Txt(r.templateFileName),       Num(r.generateOnTheFly),
                                Num(r.generateOnTheFlyAfter),  Txt(r.separatorPrsAfter),
                                Txt(r.separatorFileNameAfter), Txt(r.templateFileNameAfter),
                                Num(r.printOnDirChangeOnly),   Num(r.printOnDirChangeOnlyAfter),
                                Num(r.separatorRequestedOnly), Num(r.useNextFilePathInfo),
                                Num(r.actionAfterFileActionFirst)};
  ParseOptionFields(text, f);
  SeparatorOptions o;
  o.separatorFileName = f[0].text;
  o.separatorPrs = f[1].text;
  o.templateFileName = f[2].text;
  // The profile's text is written with a blank before the template's name.
  if (!o.templateFileName.empty() && o.templateFileName.front() == ' ') o.templateFileName.erase(0, 1);
  // Numbers and texts are read from different members of OptionField, so each index must match the
  // Num or Txt at that place in f.
  o.generateOnTheFly = f[3].number;
  o.generateOnTheFlyAfter = f[4].number;
  o.separatorPrsAfter = f[5].text;
  o.separatorFileNameAfter = f[6].text;
  o.templateFileNameAfter = f[7].text;
  o.printOnDirChangeOnly = f[8].number;
  o.printOnDirChangeOnlyAfter = f[9].number;
  o.separatorRequestedOnly = f[10].number;
  o.useNextFilePathInfo = f[11].number;
  o.actionAfterFileActionFirst = f[12].number;
  return o;
}

}  // namespace tkr
