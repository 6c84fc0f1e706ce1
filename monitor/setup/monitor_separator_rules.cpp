/*
 * Checks the separator settings of one monitored folder and converts its per-file setup between a
 * SeparatorSetup and one packed text. SaveMonitorSeparator refuses unusable values through stay
 * and messages, and otherwise may fill in a separator page name. PerFileSetupTextOf and
 * ReadPerFileSetup are a pair and must agree on the order of the thirteen values.
 */
#include "monitor/setup/monitor_separator_rules.h"

#include <algorithm>

#include "monitor/profiles/packed_options.h"
#include "monitor/setup/option_records.h"

namespace tkr::monitor {

bool OpenMonitorSeparator(MonitorSeparator& record) {
  if (record.SeparatorFile.empty() && record.SeparatorPrsFile.empty() && record.TemplateFile.empty())
    record.PerFileSetup = 0;
  return record.PerFileSetup == 1;
}

MonitorSeparatorSave SaveMonitorSeparator(MonitorSeparator& record, const std::string& settingsFolder) {
  MonitorSeparatorSave save;
  // Checked before the record can change: the first name that the packed text cannot keep ends the
  // save with its message.
  for (const auto& [field, value] : {std::pair<const char*, const std::string*>{"Separator Page File:", &record.SeparatorFile},
                                     {"Printer Settings File:", &record.SeparatorPrsFile},
                                     {"Use Template File:", &record.TemplateFile}}) {
    std::string problem = PackedValueProblem(field, *value);
    if (!problem.empty()) {
      save.stay = true;
      save.messages.push_back(problem);
      return save;
    }
  }
  if (record.GenerateOnTheFly != 1) return save;
  // A single character counts as no template at all.
  if (record.TemplateFile.size() <= 1) {
    save.stay = true;
    save.messages.push_back("Please specify template file!");
    return save;
  }
  if (record.SeparatorFile.size() <= 1) {
    // Never a fixed path of the machine: the page is written afresh for every
    // batch, so it lives in this user's settings folder.
    const std::string& t = record.TemplateFile;
    record.SeparatorFile = settingsFolder + "Temp/tmp_tkr_dummyfile." + t.substr(t.size() - 3);
    // These two messages only inform; stay is still false, so the save goes on.
    save.messages.push_back(record.SeparatorFile);
    save.messages.push_back("A dummy separator file has been set for on the fly usage");
  }
  return save;
}

std::string PerFileSetupTextOf(const SeparatorSetup& s) {
  auto n = [](bool on) { return std::string(on ? "1" : "0"); };
  // The settings of the page after come before its file, the reverse of the page before.
  // ReadPerFileSetup reads by position, so a change of order here needs the same change there.
  return s.separatorBefore + " |" + s.separatorBeforeSettings + " | " + s.templateBefore + " |" +
         n(s.generateBefore) + " |" + n(s.generateAfter) + " |" + s.separatorAfterSettings + " |" +
         s.separatorAfter + " |" + s.templateAfter + " |" + n(s.printOnDirChangeOnly) + " |" +
         n(s.printOnDirChangeOnlyAfter) + " |" + n(s.separatorRequestedOnly) + " | " + n(s.useNextFilePathInfo) +
         "| " + n(s.actionAfterFileActionFirst);
}

void ReadPerFileSetup(std::string_view text, SeparatorSetup& s) {
  if (text.empty()) return;
  const std::vector<std::string> pieces = SplitPackedOptions(text.substr(0, std::min<std::size_t>(text.size(), 4095)));
  std::size_t at = 0;
  // Set by the first missing flag; from then on both lambdas leave their targets alone. With only
  // two pieces, templateBefore is still emptied, generateBefore sets ended, and everything after
  // it keeps its old value.
  bool ended = false;
  auto textValue = [&](std::string& into) {
    if (ended) return;
    into = at < pieces.size() ? PackedText(pieces[at]) : std::string();
    ++at;
  };
  auto flag = [&](bool& into) {
    if (ended || at >= pieces.size()) {
      ended = true;
      return;
    }
    into = PackedNumber(pieces[at++]) != 0;
  };
  textValue(s.separatorBefore);
  textValue(s.separatorBeforeSettings);
  textValue(s.templateBefore);
  // The writer puts a blank before the template's name.
  if (!ended && !s.templateBefore.empty() && s.templateBefore.front() == ' ') s.templateBefore.erase(0, 1);
  flag(s.generateBefore);
  flag(s.generateAfter);
  textValue(s.separatorAfterSettings);
  textValue(s.separatorAfter);
  textValue(s.templateAfter);
  flag(s.printOnDirChangeOnly);
  flag(s.printOnDirChangeOnlyAfter);
  flag(s.separatorRequestedOnly);
  flag(s.useNextFilePathInfo);
  flag(s.actionAfterFileActionFirst);
}

bool PerFileSetupOn(const SeparatorSetup& s) {
  return !s.separatorBefore.empty() || !s.separatorAfter.empty() || !s.templateBefore.empty();
}

void TakePerFileSetup(MonitorSeparator& record, const SeparatorSetup& setup) {
  record.PerFileSetup = PerFileSetupOn(setup) ? 1 : 0;
  // The text is written even when the flag is 0, so the values entered are kept.
  record.PerFileSetupText = PerFileSetupTextOf(setup);
}

}  // namespace tkr::monitor
