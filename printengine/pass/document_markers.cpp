#include "printengine/pass/document_markers.h"

#include <filesystem>

#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/core/input_file.h"

namespace tkr {

namespace {

constexpr std::string_view kCopiesMarker = "[TKRCOPIES";
constexpr std::string_view kRepeatMarker = "[TKRCOPIESR";
constexpr std::size_t kCommandFileBytes = 4095;
constexpr std::size_t kCommandFileTokens = 254;

}  // namespace

int CopiesMarkerNumber(std::string_view name, std::string_view marker) {
  std::size_t at = name.find(marker);
  if (at == std::string_view::npos) return 0;
  std::string_view digits = name.substr(at + marker.size(), 6);
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string ReplaceCopiesOption(const std::string& params, int copies) {
  std::size_t at = params.find("-c");
  if (at == std::string::npos) return params;
  std::size_t end = params.find('|', at);
  const std::string option = params.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const std::string wanted = "-c" + std::to_string(copies);
  std::string out;
  std::size_t from = 0;
  for (std::size_t hit = params.find(option); hit != std::string::npos; hit = params.find(option, from)) {
    out.append(params, from, hit - from);
    out += wanted;
    from = hit + option.size();
  }
  out.append(params, from, std::string::npos);
  return out;
}

std::vector<std::string> CommandFileTokens(std::string_view text, int* dropped) {
  if (text.size() > kCommandFileBytes) text = text.substr(0, kCommandFileBytes);
  std::vector<std::string> tokens;
  int left = 0;
  std::string token;
  bool quoted = false;
  auto store = [&] {
    if (tokens.size() < kCommandFileTokens) tokens.push_back(std::move(token));
    else ++left;
    token.clear();
  };
  for (char c : text) {
    token.push_back(c);
    if (c == '"') quoted = !quoted;
    else if (c == ' ' && !quoted) store();
  }
  store();
  if (dropped) *dropped = left;
  return tokens;
}

bool IsDocumentOption(std::string_view token) {
  if (token.size() < 2 || token[0] != '-') return false;
  return std::string_view("PtCXZOM0$JARbkyz@").find(token[1]) != std::string_view::npos;
}

int DocumentMarkers::ParseRepeatCopiesMarker(const std::string& name, int& count) {
  count = 1;
  int n = CopiesMarkerNumber(name, kRepeatMarker);
  if (n <= 0) return 0;
  count = n;
  return 1;
}

int DocumentMarkers::ApplyCopiesMarker(const std::string& name, int row) {
  int repeat = 1;
  if (ParseRepeatCopiesMarker(name, repeat) == 1) return 1;
  const int n = CopiesMarkerNumber(name, kCopiesMarker);
  if (n <= 0) return 0;
  const bool hasRow = row >= 0 && row < list_.GetItemCount();
  const std::string addon = hasRow ? list_.GetItemText(row, col::kAddonParameters) : std::string();
  const std::string processing = hasRow ? list_.GetItemText(row, col::kProcessingParameters) : std::string();
  if (!addon.empty()) {
    if (addon.find("-c") != std::string::npos) list_.SetItemText(row, col::kAddonParameters, ReplaceCopiesOption(addon, n));
  } else if (processing.empty()) {
    host_.SetCopies(n);
  } else if (processing.find("-c") != std::string::npos) {
    list_.SetItemText(row, col::kProcessingParameters, ReplaceCopiesOption(processing, n));
  }
  return 1;
}

int DocumentMarkers::ApplyDocumentCommandFile(const std::string& name, int row) {
  copiesMarkerApplied = ApplyCopiesMarker(name, row) == 1;
  const std::string path = name + ".tkr";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  InputFile in(path);
  if (!in) return 0;
  std::string text(kCommandFileBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));

  int dropped = 0;
  std::vector<std::string> tokens = CommandFileTokens(text, &dropped);
  if (dropped > 0) host_.Trace("Command file " + path + ": " + std::to_string(dropped) + " tokens after the 254th left out");
  std::vector<std::string> allowed;
  for (const std::string& token : tokens) {
    if (IsDocumentOption(token)) {
      allowed.push_back(token);
      continue;
    }
    std::string shown = token.substr(0, 60);
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    host_.Trace("Command file " + path + ": \"" + shown + "\" is not an option for one document, left out");
  }
  host_.RunDocumentOptions(allowed);
  if (!host_.CommandLineAddonParams().empty()) std::filesystem::remove(path, ec);
  if (row >= 0 && row < list_.GetItemCount()) {
    if (!host_.CommandLineAddonParams().empty())
      list_.SetItemText(row, col::kAddonParameters, host_.CommandLineAddonParams());
    if (!host_.CommandLineProcessingParams().empty())
      list_.SetItemText(row, col::kProcessingParameters, host_.CommandLineProcessingParams());
  }
  return 1;
}

}  // namespace tkr
