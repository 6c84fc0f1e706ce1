#pragma once
// The commands that edit the main list: move, drag, delete, re-path, Move To
// folder, priorities, "Clear All With Status 'Done'", the Custom add-on's
// sort, replication rows and the commands that add single files, web pages
// and FTP/SFTP files. Registered by id with the window's command registry;
// the list's click and drag are watched here too.
#include <string>

namespace tkr {

class MainDialog;

void InstallListEditCommands(MainDialog& window);

// The shell's print command for HTML files from the registry store
// ("htmlfile\shell\Print\command" of the classes, the user's first), with
// every "%1", "/p" and double quote taken out and trailing blanks cut; empty
// when none is stored.
std::string GetHtmlPrintCommand();

}  // namespace tkr
