/*
 * Works out the path to enter in a print driver's save dialog, starting from the printed file's
 * name. A path that is already taken is either cleared by deleting the old file or passed over for
 * a numbered one.
 */
#include "printengine/windows/save_target.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/paths.h"

namespace tkr {

namespace fs = std::filesystem;

namespace {

// Looks at a link itself, not at its target, so a dangling link also counts as taken.
bool Taken(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

std::string SaveTargetBaseName(std::string_view printFile) {
  std::string title = paths::FileNamePart(printFile);
  std::size_t dot = title.find('.', 1);
  return dot == std::string::npos ? title : title.substr(0, dot);
}

std::string BuildSaveTargetName(const PrintToSetup& setup, bool sourcePathAllowed,
                                std::string_view printFile) {
  std::string folder = sourcePathAllowed && setup.useSourcePath
                           ? paths::FolderPart(paths::ToSlashes(printFile))
                           : paths::NormalizeFolderOption(setup.path);
  // The name goes to another program, whose working folder is not ours.
  if (folder.empty()) {
    std::error_code ec;
    folder = fs::current_path(ec).string();
  }
  const std::string base = SaveTargetBaseName(printFile);
  std::string name = paths::Join(folder, base + setup.extension);
  if (!Taken(name)) return name;
  std::error_code ec;
  // A directory is never removed; it and a file that cannot be deleted lead on to the versions
  // below.
  if (setup.overwrite && !fs::is_directory(fs::symlink_status(name, ec)) && fs::remove(name, ec)) {
    return name;
  }
  for (int version = 1; version < 999999; ++version) {
    char suffix[16];
    // Four digits are a minimum: 7 gives "_v0007", 12345 gives "_v12345".
    std::snprintf(suffix, sizeof suffix, "_v%.4d", version);
    std::string candidate = paths::Join(folder, base + suffix + setup.extension);
    if (!Taken(candidate)) return candidate;
  }
  return {};
}

}  // namespace tkr
