#pragma once
// The name patterns a folder scan accepts beyond "the name contains the type":
//   "{expression}"      a regular expression (Perl grammar, case folded) that
//                       finds exactly one match in the name
//   "abc|def|!tmp"      alternatives read left to right; a leading "!" on the
//                       last one excludes
//   "!word"             every name without the word
//   "*.pdf", "inv?.ps"  a wildcard on the file's own name, case folded
//   "[YYYYMMDD]=N"      the date N calendar days before today
//   "[YYYYMMDD]<N", "[YYYYMMDD]<=N"  today back to N-2 (N-1) days before
// A plain type answers false: the scans test containment themselves. Names
// holding "-DNPOM-" never match.
#include <ctime>
#include <functional>
#include <string>

namespace tkr {

// The clock the date tokens read; tests pass a fixed one.
using PatternClock = std::function<std::time_t()>;

bool MatchFileNamePattern(const std::string& fileName, const std::string& pattern, const PatternClock& now = {});

// True when the expression compiles and finds exactly one match in the name,
// letters compared without regard to case. An expression that does not
// compile, or whose matching runs away, answers false.
bool RegexMatch(const std::string& fileName, const std::string& expression);

// The lower-cased part of a path after its last "/" or "\": what the scans
// hand to MatchFileNamePattern.
std::string PatternSubject(const std::string& path);

}  // namespace tkr
