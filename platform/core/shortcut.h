#pragma once
// The target of a shortcut: a symbolic link, a freedesktop ".desktop" link
// (Type=Link with a file: URL), or a Windows ".lnk" shell link file read
// from its link-info block. The kind is told by the file itself, not by its
// name.
#include <string>
#include <string_view>

namespace tkr {

// Result codes: 0 resolved; negative on failure.
inline constexpr int kShortcutNotFound = -2;     // the shortcut file cannot be read
inline constexpr int kShortcutNotALink = -3;     // no link of a kind we know
inline constexpr int kShortcutNoTarget = -4;     // a link without a local target
inline constexpr int kShortcutTargetGone = -5;   // a symbolic link whose target is missing

// `target` is emptied first and stays empty on any failure. A relative
// symbolic link is made absolute from the link's folder. A Windows target
// comes back with "/" for "\" (drive letters are kept).
int ResolveShortcut(const std::string& shortcutPath, std::string& target);

// The main window's owner of the resolver (it keeps no state).
class ShortcutResolver {
 public:
  int ResolveShortcut(const std::string& shortcutPath, std::string& target) const {
    return tkr::ResolveShortcut(shortcutPath, target);
  }
};

// The target path of a Windows shell link's bytes ("" when there is none).
// Hostile bytes are safe: every offset is checked.
std::string LnkTargetPath(std::string_view bytes);

// The local target of a ".desktop" link's text ("" when there is none).
std::string DesktopLinkTarget(std::string_view text);

}  // namespace tkr
