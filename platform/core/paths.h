#pragma once
// Path text rules shared by every subsystem.
//
// The program builds every path with "/", but old settings files and lists may
// still carry "\": readers accept both separators, writers use "/".
#include <filesystem>
#include <string>
#include <string_view>

namespace tkr::paths {

bool IsSeparator(char c);

// Every "\" turned into "/".
std::string ToSlashes(std::string_view path);

// The part up to and including the last separator ("" when there is none).
std::string FolderPart(std::string_view path);

// The part after the last separator.
std::string FileNamePart(std::string_view path);

bool EndsWithSeparator(std::string_view path);

// The folder with exactly one trailing "/" ("" stays "").
std::string WithTrailingSeparator(std::string_view folder);

// folder + name with one "/" between them; an empty folder gives the name.
std::string Join(std::string_view folder, std::string_view name);

// A folder option as typed by a user: trailing blanks trimmed, separators
// normalised; "" or a lone "\" or "/" means the working folder, never the root.
std::string NormalizeFolderOption(std::string_view folder);

// True when one whole component of the path equals "Temp" (case-insensitive).
bool HasTempComponent(std::string_view path);

// Trailing blanks (which Windows ignores in paths) removed.
std::string TrimTrailingBlanks(std::string_view text);

// The folder that holds the running executable (from /proc/self/exe), with a
// trailing "/", as it was at the first call. Our own programs and libraries
// are found there, never on PATH.
std::string InstallFolder();

// The program's own folder in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share), without a trailing "/": the registry store, the secret key
// and the last settings folder live there. Not created here.
std::string UserDataFolder();

// The per-user private work folder: $XDG_RUNTIME_DIR/TarnwickRovadididi/, else
// (services, cron, su) TarnwickRovadididi/ in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), never a shared folder such as /tmp.
// Created 0700 when missing. Throws std::runtime_error when it is a symbolic
// link, owned by another user, or writable by group or others.
std::string PrivateWorkFolder();

// Checks that an existing folder is safe to keep private files in: a real
// folder (not a link), owned by this user, not group/other-writable.
// Returns an empty string when safe, else the reason.
std::string CheckPrivateFolder(const std::string& folder);

// Creates the folder (and parents) with mode 0700 when missing, then checks it.
// Returns an empty string on success, else the reason.
std::string EnsurePrivateFolder(const std::string& folder);

}  // namespace tkr::paths
