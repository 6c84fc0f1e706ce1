#pragma once
// Opening ".job" files with this program from the desktop: a MIME type of
// the user's own for "*.job", a desktop entry that starts the program with
// the working-folder option, and that entry made the type's default.
#include <string>

namespace tkr {

// One argument of a desktop entry's Exec key: quoted, with the characters
// the Desktop Entry rules reserve escaped (inside the quotes ", `, $ and a
// backslash get a backslash; then the key's own string escapes apply, and "%" is
// doubled).
std::string DesktopExecArgument(const std::string& argument);

inline constexpr const char* kJobMimeType = "application/x-tarnwick-rovadididi-job";
inline constexpr const char* kJobDesktopFile = "tarnwick-rovadididi-job.desktop";

// The desktop entry's text: the program, "-i" and its folder, then the file.
std::string JobDesktopEntry(const std::string& program, const std::string& folder);
// The shared-mime-info package that names "*.job" files.
std::string JobMimePackage();

struct JobAssociationTools {
  std::string xdgMime = "/usr/bin/xdg-mime";
  std::string updateMimeDatabase = "/usr/bin/update-mime-database";
};

// Writes the MIME package and the desktop entry under `dataHome` (the user's
// XDG data folder), updates the user's MIME database and makes the entry the
// type's default. "" when done, else what failed.
std::string SetupJobAssociation(const std::string& program, const std::string& dataHome,
                                const JobAssociationTools& tools = {});

// The user's XDG data folder ($XDG_DATA_HOME, else ~/.local/share).
std::string XdgDataHome();

}  // namespace tkr
