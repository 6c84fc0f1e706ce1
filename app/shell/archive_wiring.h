#pragma once
// The window's archive and portfolio extraction: the list's insertion and
// the print pass reach it here, with the settings in force at each use.
#include "filelist/archive_rows.h"
#include "filelist/file_inserter.h"

namespace tkr {

class MainDialog;

// The window's ArchiveRows with the current settings (made on first use).
ArchiveRows& WindowArchiveRows(MainDialog& d);
// Sets the insertion hooks that unpack archives and expand portfolios.
void InstallArchiveHooks(MainDialog& d, InsertHooks& hooks);

}  // namespace tkr
