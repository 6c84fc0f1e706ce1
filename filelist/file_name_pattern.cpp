#include "filelist/file_name_pattern.h"

#include <fnmatch.h>

// Matching a file name never needs more than a few million steps; the bound
// makes a runaway expression fail in a fraction of a second. It reaches the
// matcher because names are matched over a vector's iterators, a matcher this
// file instantiates itself rather than the library's prebuilt one.
#define BOOST_REGEX_MAX_STATE_COUNT 4000000
#include <boost/regex.hpp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tkr {

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string BareName(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file type (".pdf"): an alternative that is one, like a folder's plain
// type, takes only names that end with it, so "a.pdf.txt" or "x.ps.bat" is not
// taken by ".pdf|.ps".
bool IsFileType(const std::string& text) {
  return text.size() > 1 && text[0] == '.' && text.find_first_of("./\\", 1) == std::string::npos;
}

// One alternative text: a wildcard is tried on the file's own name, a file
// type on the name's end, anything else is contained in the name as given.
bool TextMatches(const std::string& name, const std::string& text) {
  if (HasWildcard(text)) return fnmatch(text.c_str(), BareName(name).c_str(), FNM_CASEFOLD) == 0;
  if (IsFileType(text)) return EndsWith(name, text);
  return Contains(name, text);
}

// An exclusion text ("!tmp") is a part of the name the file must not hold.
bool ExcludedTextMatches(const std::string& name, const std::string& text) {
  if (HasWildcard(text)) return fnmatch(text.c_str(), BareName(name).c_str(), FNM_CASEFOLD) == 0;
  return Contains(name, text);
}

// The local date `daysBack` calendar days before the clock's day, as
// "YYYYMMDD". Counting days on the calendar (not in 86400 s steps) keeps the
// days that are 23 or 25 hours long from skipping or repeating a date.
std::string DateDaysBack(std::time_t now, int daysBack) {
  std::tm t{};
  localtime_r(&now, &t);
  t.tm_mday -= daysBack;
  t.tm_hour = 12;
  t.tm_min = t.tm_sec = 0;
  t.tm_isdst = -1;
  std::mktime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%4.4d%2.2d%2.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

bool DateTokenMatches(const std::string& name, const std::string& pattern, const PatternClock& clock) {
  std::size_t op = pattern.find('=');
  if (op == std::string::npos) op = pattern.find("<=");
  if (op == std::string::npos) op = pattern.find('<');
  if (op == std::string::npos) return false;
  const int n = std::atoi(pattern.c_str() + op + 1);
  const std::time_t now = clock ? clock() : std::time(nullptr);
  if (Contains(pattern, "]=") && Contains(name, DateDaysBack(now, n))) return true;
  if (Contains(pattern, "<")) {
    const int last = Contains(pattern, "=") ? n + 1 : n;
    for (int i = 0; i <= last - 2; ++i)
      if (Contains(name, DateDaysBack(now, i))) return true;
  }
  return false;
}

}  // namespace

bool RegexMatch(const std::string& fileName, const std::string& expression) {
  try {
    const boost::regex re(expression, boost::regex::perl | boost::regex::icase);
    const std::vector<char> name(fileName.begin(), fileName.end());
    int matches = 0;
    // Matching runs inside the library's complexity bound: a runaway
    // expression throws instead of hanging the scan.
    boost::regex_grep(
        [&matches](const boost::match_results<std::vector<char>::const_iterator>&) {
          ++matches;
          return matches < 2;  // a second match already decides
        },
        name.begin(), name.end(), re);
    return matches == 1;
  } catch (...) {
    return false;
  }
}

bool MatchFileNamePattern(const std::string& fileName, const std::string& pattern, const PatternClock& now) {
  if (Contains(fileName, "-DNPOM-")) return false;
  if (pattern.size() >= 2 && pattern.front() == '{' && pattern.back() == '}')
    return RegexMatch(fileName, pattern.substr(1, pattern.size() - 2));

  if (Contains(pattern, "|")) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar; (bar = pattern.find('|', start)) != std::string::npos; start = bar + 1)
      parts.push_back(pattern.substr(start, bar - start));
    const std::string last = pattern.substr(start);
    for (const std::string& alt : parts)
      if (!alt.empty() && alt[0] != '!' && TextMatches(fileName, alt)) return true;
    if (!last.empty()) {
      if (last[0] == '!') return !ExcludedTextMatches(fileName, last.substr(1));
      if (TextMatches(fileName, last)) return true;
    }
  }
  if (!pattern.empty() && pattern[0] == '!') return !ExcludedTextMatches(fileName, pattern.substr(1));
  if (Contains(pattern, "[YYYYMMDD]")) return DateTokenMatches(fileName, pattern, now);
  if (HasWildcard(pattern)) return TextMatches(fileName, pattern);
  return false;
}

std::string PatternSubject(const std::string& path) {
  std::string name = BareName(path);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

}  // namespace tkr
