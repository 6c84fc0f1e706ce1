/*
 * Passes file names between two starts of the program as text values under one registry key. The
 * sender turns each file token into a Filename and a Params value that share a suffix, and writes
 * them together with the count in a single SetValues call. The receiver reads all values at once,
 * leaves everything alone while the count is the busy marker, and otherwise pairs the values by
 * suffix, deletes them and passes each file on.
 */
#include "app/commandline/registry_handover.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "platform/core/ascii_case.h"
#include "app/commandline/command_line_text.h"
#include "core/program.h"

namespace tkr::handover {

namespace {

using registry::Hive;
using registry::RegistryValue;

constexpr const char* kCount = "NoOfFiles";
constexpr std::string_view kFilename = "Filename";
constexpr std::string_view kParams = "Params";

// Pads both numbers to eight digits: 42 and 3 give "0000004200000003". The buffer also has room
// for the widest long and int, which would come out longer.
std::string Digits(long r, int n) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%8.8ld%8.8d", r, n);
  return buffer;
}

// The path is tidied as text only, so the file need not exist and symbolic links are not followed:
// "../a.pdf" from "/home/u" becomes "/home/a.pdf".
std::string Absolute(const std::string& path, const std::string& workingFolder) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(workingFolder) / p;
  return p.lexically_normal().string();
}

// A "Filename" value's path: blanks around the value and the one pair of
// quotes that encloses the path go; a quote inside the name stays. A value
// of only quotes and blanks names nothing.
std::string HandedPath(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (value.find_first_not_of(" \t\"") == std::string_view::npos) return {};
  return std::string(value);
}

}  // namespace

std::string KeyPath() { return "SOFTWARE\\Morrowfen Software\\Tarnwick " + kEditionWord + "\\Settings"; }

SendResult SendFiles(registry::RegistryStore& store, const std::vector<std::string>& tokens,
                     const std::string& workingFolder) {
  std::vector<ArgumentToken> split;
  for (const std::string& t : tokens) split.push_back(ArgumentToken{t, ArgumentOrigin::kSplitText});
  return SendFiles(store, split, workingFolder);
}

// Both token lists stay parallel, so index i gives the text in one and its origin in the other.
// Without any file token the hand-over still succeeds, with a count of 0.
SendResult SendFiles(registry::RegistryStore& store, const std::vector<ArgumentToken>& argumentTokens,
                     const std::string& workingFolder) {
  SendResult result;
  std::vector<std::string> tokens;
  for (const ArgumentToken& t : argumentTokens) tokens.push_back(t.text);
  const std::string options = cmdline::HandoverOptionText(tokens);
  std::vector<RegistryValue> values;
  // The count is in the list twice: the busy marker comes first and the real number last, so the
  // files lie between them.
  values.push_back({kCount, std::to_string(kBusy)});
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<long> draw(0, 99999999);
  int n = 0;
  // Token 0 is the program, and tokens that start with "-" are options, which travel in each
  // file's Params value instead.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    if (!tokens[i].empty() && tokens[i][0] == '-') continue;
    std::string path = cmdline::FileTokenName(tokens[i], argumentTokens[i].AsGiven());
    if (path.empty()) continue;
    // The random part keeps a second hand-over from overwriting values not yet polled, since n
    // starts at 0 in every call. The upper limit of the draw keeps it within eight digits.
    std::string digits = Digits(draw(random), n);
    values.push_back({std::string(kFilename) + digits, "\"" + Absolute(path, workingFolder) + "\""});
    values.push_back({std::string(kParams) + digits, options});
    ++n;
  }
  values.push_back({kCount, std::to_string(n)});
  // The steps run in this order and the first that fails ends the hand-over, with the store's own
  // error text as the reason.
  if (!store.Ok() || !store.CreateKey(Hive::LocalMachine, KeyPath()) ||
      !store.SetValues(Hive::LocalMachine, KeyPath(), values)) {
    result.error = store.Error();
    return result;
  }
  result.ok = true;
  result.files = n;
  return result;
}

// The loop runs over a copy of the values, so deleting from the store does not disturb it.
int TakeFiles(registry::RegistryStore& store, const std::function<void(const HandedFile&)>& take) {
  if (!store.Ok()) return 0;
  std::vector<RegistryValue> values = store.Values(Hive::LocalMachine, KeyPath());
  std::map<std::string, std::string> byName;  // value names compare without regard to case
  int count = 0;
  for (const auto& v : values) {
    std::string name = AsciiLower(v.name);
    byName[name] = v.data;
    if (name == AsciiLower(kCount)) count = cmdline::ParseNumber(v.data);
  }
  if (count == kBusy) return kBusy;
  int taken = 0;
  for (const auto& v : values) {
    if (v.name.compare(0, kFilename.size(), kFilename) != 0) continue;
    std::string digits = v.name.substr(kFilename.size());
    std::string paramsName = std::string(kParams) + digits;
    // "Filename0000004200000003" looks for "params0000004200000003"; without that value the file
    // goes on with empty options.
    auto params = byName.find(AsciiLower(paramsName));
    HandedFile file{HandedPath(v.data), params == byName.end() ? std::string() : params->second};
    // A file whose value could not be deleted stays for the next poll:
    // taking it now would add it twice.
    if (!store.DeleteValue(Hive::LocalMachine, KeyPath(), v.name)) continue;
    store.DeleteValue(Hive::LocalMachine, KeyPath(), paramsName);
    // A value that names nothing has been deleted by now, so it does not come back at the next
    // poll, and it is not counted.
    if (file.path.empty()) continue;
    take(file);
    ++taken;
  }
  return taken;
}

}  // namespace tkr::handover
