/*
 * Turns the option records into the packed texts a profile keeps and back, checks values before
 * they are kept, normalises the disable times and converts a processing profile file into option
 * text. A Pack function lists its fields in the order of its format, and the matching Read
 * function lists pointers to the same fields in the same order. The two lists must change
 * together, or stored texts are read into the wrong fields. Packing goes through Fill and reading
 * through Read, so the handling of short and empty texts sits in one place.
 */
#include "monitor/setup/option_records.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <variant>
#include <vector>

#include "monitor/profiles/packed_options.h"

namespace tkr::monitor {

namespace {

using Slot = std::variant<int*, std::string*>;
using ConstSlot = std::variant<int, std::string_view>;

// Fills a printf-style template whose only conversions are %d and %s.
std::string Fill(std::string_view format, const std::vector<ConstSlot>& values) {
  // Conversions take the values in turn, and the letter is not compared with the value's type: a
  // %d given a text prints the text. With fewer values than conversions at() throws; surplus
  // values are ignored. The texts are views into the caller's record, which must live until the
  // return.
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == 's')) {
      const ConstSlot& v = values.at(next++);
      if (const int* n = std::get_if<int>(&v)) out += std::to_string(*n);
      else out += std::get<std::string_view>(v);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The reader's buffer: a longer text is cut to it.
bool Read(std::string_view text, std::size_t buffer, const std::vector<Slot>& slots) {
  if (text.empty()) return true;
  // The cut is at buffer - 1, so with 4096 the text keeps its first 4095 characters. A value
  // beyond the cut is shortened or counts as missing.
  const std::vector<std::string> pieces = SplitPackedOptions(text.substr(0, std::min(text.size(), buffer - 1)));
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (std::string* const* s = std::get_if<std::string*>(&slots[i])) {
      **s = i < pieces.size() ? PackedText(pieces[i]) : std::string();
    } else {
      // Slots before the gap are already written when the reading stops. The trigger text "1|print
      // |0" has three pieces: the three source values are taken, then destOn finds no piece and
      // keeps its old number, as do the slots after it.
      if (i >= pieces.size()) return false;
      *std::get<int*>(slots[i]) = PackedNumber(pieces[i]);
    }
  }
  return true;
}

constexpr std::size_t kBuffer = 4096;
constexpr std::size_t kBalancingBuffer = 32768;
// "KEY;9999;" before the value must still fit the settings reader's line.
constexpr std::size_t kLongestValue = 4000;

}  // namespace

bool RunScriptRecord::NothingSet() const {
  // The file names alone decide; an entry with parameters or a wait flag but no file counts as not
  // set.
  for (const Entry& e : entries)
    if (!e.file.empty()) return false;
  return true;
}

std::string PackTrigger(const TriggerOptionsRecord& r) {
  return Fill("%d|%s |%d|%d|%s |%d|%d",
              {r.sourceOn, r.sourceFile, r.sourceAbsolute, r.destOn, r.destFile, r.destAbsolute, r.fileTriggerOn});
}
bool ReadTrigger(std::string_view text, TriggerOptionsRecord& r) {
  return Read(text, kBuffer,
              {&r.sourceOn, &r.sourceFile, &r.sourceAbsolute, &r.destOn, &r.destFile, &r.destAbsolute,
               &r.fileTriggerOn});
}

std::string PackScripts(const RunScriptRecord& r) {
  std::vector<ConstSlot> v;
  for (const auto& e : r.entries) {
    v.emplace_back(std::string_view(e.file));
    v.emplace_back(e.wait);
    v.emplace_back(std::string_view(e.params));
    v.emplace_back(e.passPath);
  }
  return Fill("%s |%d |%s |%d |%s |%d |%s |%d |%s |%d |%s |%d |%s |%d |%s |%d ", v);
}
bool ReadScripts(std::string_view text, RunScriptRecord& r, const std::function<void(const std::string&)>& trace) {
  std::vector<Slot> slots;
  for (auto& e : r.entries) {
    slots.emplace_back(&e.file);
    slots.emplace_back(&e.wait);
    slots.emplace_back(&e.params);
    slots.emplace_back(&e.passPath);
  }
  const bool whole = Read(text, kBuffer, slots);
  // By now Read has filled the slots before the gap, so the record may be partly updated when the
  // complaint is made. An empty text counts as whole and stays silent.
  if (!whole && trace) trace("Catched ParseDosExeParameters error: '" + std::string(text) + "'\r\n");
  return whole;
}

std::string PackArchive(const ArchiveRecord& r) {
  return Fill("%d|%d|%s |%d|%d", {r.dontExtract, r.dontDelete, r.unzipFolder, r.dontAdd, r.dontCreateTemp});
}
bool ReadArchive(std::string_view text, ArchiveRecord& r) {
  return Read(text, kBuffer, {&r.dontExtract, &r.dontDelete, &r.unzipFolder, &r.dontAdd, &r.dontCreateTemp});
}

std::string PackColorBw(const ColorBwRecord& r) {
  return Fill("%d|%s |%s |%s |%s |%d",
              {r.on, r.bwPrinter, r.colorPrinter, r.bwSettings, r.colorSettings, r.wholeOnColor});
}
bool ReadColorBw(std::string_view text, ColorBwRecord& r) {
  return Read(text, kBuffer,
              {&r.on, &r.bwPrinter, &r.colorPrinter, &r.bwSettings, &r.colorSettings, &r.wholeOnColor});
}

std::string PackBalancing(const BalancingRecord& r) {
  std::string out;
  // Ten rounds give 30 values, each closed by "|", and the round-robin number follows as the 31st
  // with no bar after it. ReadBalancing adds its slot last for the same reason.
  for (const auto& p : r.printers) out += Fill("%s |%s |%d |", {p.name, p.settings, p.limit});
  return out + std::to_string(r.roundRobin);
}
bool ReadBalancing(std::string_view text, BalancingRecord& r) {
  std::vector<Slot> slots;
  for (auto& p : r.printers) {
    slots.emplace_back(&p.name);
    slots.emplace_back(&p.settings);
    slots.emplace_back(&p.limit);
  }
  slots.emplace_back(&r.roundRobin);
  return Read(text, kBalancingBuffer, slots);
}

std::string PackSeparator(const SeparatorParamsRecord& r) {
  return Fill("%d |%s |%s |%s |%d ", {r.generate, r.file, r.settings, r.templateFile, r.perFile});
}
bool ReadSeparator(std::string_view text, SeparatorParamsRecord& r) {
  return Read(text, kBuffer, {&r.generate, &r.file, &r.settings, &r.templateFile, &r.perFile});
}

std::string ProfileValueProblem(std::string_view field, std::string_view value) {
  const std::string name = "\"" + std::string(field) + "\"";
  // The checks run in this order and the first hit is the answer, so a text that is too long and
  // holds a ";" is refused for the ";". The length limit is inclusive: 4000 characters pass, 4001
  // do not.
  if (value.find(';') != std::string_view::npos)
    return name + " cannot hold \";\": the monitor settings file uses it to separate its values.";
  if (value.find_first_of("\r\n") != std::string_view::npos)
    return name + " cannot hold a line break: the monitor settings file keeps one value per line.";
  if (value.size() > kLongestValue)
    return name + " is longer than the " + std::to_string(kLongestValue) +
           " characters the monitor settings file can keep on one line.";
  return {};
}

std::string PackedValueProblem(std::string_view field, std::string_view value) {
  if (value.find('|') != std::string_view::npos)
    return "\"" + std::string(field) + "\" cannot hold \"|\": the option text uses it to separate its values.";
  return ProfileValueProblem(field, value);
}

std::string NormaliseDisableTime(std::string time) {
  while (std::count(time.begin(), time.end(), ':') < 2) time += ":00";
  // At least two colons are present by now. A field is padded when the colon after it arrives:
  // "7:5" has become "7:5:00", which gives "07:" and then "05:", and what follows the last colon
  // is added as it stands.
  std::string out;
  std::string field;
  for (char c : time) {
    if (c == ':') {
      if (field.empty()) field = "00";
      else if (field.size() == 1) field = "0" + field;
      out += field + ":";
      field.clear();
    } else {
      field += c;
    }
  }
  return out + field;
}

std::string AcceptDisableTimes(DisableRecord& r) {
  // Empty times are left out because normalising "" would give "00:00:00", and the check below
  // could no longer see that a start time is missing.
  for (int i = 0; i < 3; ++i) {
    if (!r.from[i].empty()) r.from[i] = NormaliseDisableTime(r.from[i]);
    if (!r.to[i].empty()) r.to[i] = NormaliseDisableTime(r.to[i]);
  }
  static const char* const kRefusals[] = {"Please enter a start time 1 e.g. 14:15:00",
                                          "Please enter a start time 2 e.g. 15:15:00",
                                          "Please enter a start time 3 e.g. 16:15:00"};
  for (int i = 0; i < 3; ++i)
    if (!r.to[i].empty() && r.from[i].empty()) return kRefusals[i];
  return {};
}

ProImport ImportProcessingProfile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // Sixteen values: c l S E D X K H M Z I C as numbers, s P T as texts, p a number.
  std::array<std::string, 16> values;
  int counted = 0;
  std::string line;
  for (;;) {
    line.clear();
    char c;
    // `any` tells a blank line from the end of the file. `ended` tells a complete line from a last
    // one without a line feed, which is still stored before the loop stops.
    bool any = false, ended = false;
    while (in.get(c)) {
      any = true;
      if (c == '\n') {
        ended = true;
        break;
      }
      line += c;
      if (line.size() > 254) break;
    }
    if (!any) break;
    // A line past the reader's 254 characters ends the reading.
    if (line.size() > 254) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines take no place in the numbering, and lines after the sixteenth filled one are
    // passed over.
    if (!line.empty()) {
      if (counted < 16) values[counted] = line;
      ++counted;
    }
    if (!ended) break;
  }
  if (in.bad()) return {};
  auto n = [&](int i) { return std::to_string(PackedNumber(values[i])); };
  static const char* const kOptions = "clSEDXKHMZICsPTp";
  std::string out;
  // Letter and value share the index. Values 12 to 14 (s, P, T) are copied as text and the other
  // thirteen go through PackedNumber, so a first line "2" starts the result with "-c2|".
  for (int i = 0; i < 16; ++i) {
    if (i) out += "|";
    out += std::string("-") + kOptions[i] + ((i >= 12 && i <= 14) ? values[i] : n(i));
  }
  return {true, out};
}

}  // namespace tkr::monitor
