#pragma once
// Separator pages made on the fly: a template (plain text, HTML or RTF) is
// copied line by line into the separator page, its bracketed placeholders
// replaced by the facts of the document about to be printed, of the moment
// and of the machine. The page is rewritten for every document.
#include <ctime>
#include <functional>
#include <string>

#include "printers/printer_services.h"

namespace tkr {

// Which side of a separator setup the page is made for.
enum class SeparatorKind { Before, After };

// The template read and the page written by one expansion.
struct SeparatorFiles {
  std::string templateFile;
  std::string separatorFile;
};

// The template and page of one side of a setup (the working copy, so that a
// monitored row's own files hold).
SeparatorFiles SeparatorFilesOf(SeparatorKind kind, const SeparatorSetup& setup);

// The local time an expansion takes once; empty means the system clock.
// Tests fix it.
using SeparatorClock = std::function<std::tm()>;
void SetSeparatorClock(SeparatorClock clock);

// Writes the page afresh from the template with the facts of the document at
// `path`; `pages` is the page-count text as the caller has it. When the
// template cannot be read or the page cannot be written, the message (titled
// "Can't read template file." or "Can't write separator file.", the file's
// path as its text) goes through the program's message function, the old page
// stays byte-identical and the result is false.
bool MakeSeparatorFromTemplate(const SeparatorFiles& files, const std::string& path, const std::string& pages);
// The same for one side of a setup (the monitor separator passes its files).
bool MakeSeparatorFromTemplate(SeparatorKind kind, const SeparatorSetup& setup, const std::string& path,
                               const std::string& pages);

// The size of a file in bytes, 0 when it cannot be opened.
long long FileSizeOf(const std::string& path);

}  // namespace tkr
