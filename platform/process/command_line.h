#pragma once
// Command-line texts from settings, and the scripts the program may run.
#include <string>
#include <string_view>
#include <vector>

namespace tkr::process {

// Splits a command-line text the way Windows splits one: at blanks and tabs
// outside double quotes; the quotes themselves are removed. The tokens are
// meant for an argument vector and are never parsed again.
std::vector<std::string> SplitCommandLine(std::string_view text);

// Why a script file may not be trusted to run, or "" when it may: the file
// and the folder that holds it (links resolved) must belong to the running
// user or root, and neither may be writable by group or others.
std::string ScriptTrustProblem(const std::string& file);

// The argument vector that runs a script or program file (without its own
// arguments). Only a trusted (ScriptTrustProblem) regular file with its
// execute bit set is run: an
// executable binary or a file with a "#!" line runs by itself (the line
// chooses the interpreter), any other file runs with /bin/sh, as execvp
// would run it. Empty, with the reason in `why`, when the file may not run.
std::vector<std::string> ScriptArgv(const std::string& file, std::string* why = nullptr);

}  // namespace tkr::process
