#pragma once
// Whole-file rewrites that never leave a half-written file behind: the bytes
// go to a temporary file in the same folder, every write and the close are
// checked, the data is synced, and only then is it renamed over the old file.
#include <functional>
#include <string>
#include <string_view>

namespace tkr {

struct WriteResult {
  bool ok = false;
  std::string error;  // the reason, in the program's words, when !ok
  explicit operator bool() const { return ok; }
};

// Replaces `path` with `bytes`. On failure the old file is left byte-identical.
// The new file keeps the old file's permission bits, or gets `mode` when new.
// A private `mode` (nothing for group and others, as for a file holding
// secrets) also narrows a wider old mode to it. The temporary file and every
// other descriptor used here are close-on-exec.
WriteResult WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// The same replacement for writers that produce the content themselves: `body`
// writes into the open temporary file and returns "" or the reason it failed.
WriteResult ReplaceFileAtomic(const std::string& path, const std::function<std::string(int fd)>& body,
                              unsigned mode = 0644);

// write() until every byte is out (retrying on EINTR); false on an error.
bool WriteAll(int fd, std::string_view bytes);

// Reads a whole file (through a close-on-exec descriptor); false, with errno
// set, when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace tkr
