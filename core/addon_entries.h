/* The entries an add-on plug-in module ("Addons/TKVAddon<Type>.plg") may
   export, as the program calls them. Plain C, so that modules written in C
   (and the helper-library bridges) share one set of declarations with the
   program. Every entry is optional: the program looks each one up by name and
   calls only those a module exports.

   Buffers: a file name comes in a writable buffer of TKR_ADDON_NAME_SIZE
   bytes that the module reads only. A parameter buffer is owned and cleared
   by the caller; its capacity is given with each call site (256, 512 for the
   image types, 16384 for processing parameters). GetOrigFilename gets a
   buffer of TKR_ADDON_ORIG_NAME_SIZE bytes. A text result stays valid until
   the next call into the same module. */
#ifndef TKR_CORE_ADDON_ENTRIES_H
#define TKR_CORE_ADDON_ENTRIES_H

#ifdef __cplusplus
extern "C" {
#endif

enum { TKR_ADDON_NAME_SIZE = 256, TKR_ADDON_ORIG_NAME_SIZE = 512 };

/* Document modules. */
typedef int TkrAddonIsFileType(char* file);
typedef int TkrAddonGetPageCount(char* file);
typedef void TkrAddonShowDialog(void);
typedef void TkrAddonShowDialogFor(char* file);
typedef void TkrAddonSetParams(const char* params);
typedef void TkrAddonGetParams(char* buffer);
typedef void TkrAddonSetRovadididi(int value);
typedef int TkrAddonPrintFile(char* file);
typedef int TkrAddonPrintFileToPrinter(char* file, char* printer);
typedef int TkrAddonGetStatus(void);
typedef void TkrAddonStop(void);

/* The two processing modules. */
typedef int TkrAddonPrintFileItemPdf(char* file, int row, char* paperTray, char* settingsFolder);
typedef int TkrAddonPrintFileItemForms(char* file, int row, char* settingsFolder);
typedef void TkrAddonGetOrigFilename(char* buffer);

/* The close-app module. */
typedef int TkrAddonCloseProgram(char* program, char* windowTitle);
typedef int TkrAddonProgramRunning(char* program, int unused, char* windowTitle);

/* The custom module. */
typedef void TkrAddonCustomNotify(void);
typedef void TkrAddonCustomProc(char* file);
typedef void TkrAddonCustomSort(char* file, char* key);
typedef void TkrAddonCustomSpoolStatus(unsigned jobId, char* documentName, unsigned totalPages,
                                       unsigned pagesPrinted, unsigned status);

/* The e-mail modules. */
typedef double TkrAddonGetAddonVersion(void);
typedef const char* TkrAddonEmailKey(char* file);
typedef int TkrAddonGetConfirm(void);

/* The print-management module. */
typedef int TkrAddonIsWqxJob(char* file);
typedef int TkrAddonLoadWqxJobFile(char* file);
typedef const char* TkrAddonWqxText(void);
typedef void TkrAddonLoadSetup(void);
typedef int TkrAddonGetLanguageToPrint(void);
typedef void TkrAddonSetLastTypeConverted(char* extension);
typedef void TkrAddonSetLastExcelExitCode(int code);

/* The web log module. */
typedef void TkrAddonLogFile(char* tag, char* time, long size, char* file, char* created, char* modified,
                             int pages, char* printer);
typedef void TkrAddonLogErrorFile(char* tag, char* date, char* time, char* file, char* secondFile,
                                  char* errorText);
typedef void TkrAddonLogApp(char* tag, char* date, char* time, char* text);
typedef void TkrAddonHeartBeat(void);
typedef int TkrAddonHeartBeatValue(int unused);

#ifdef __cplusplus
}
#endif

#endif
