/* Add-on plug-ins for the module tests, built once per kind:
   PLUGIN_MINIMAL   exports only IsFileType (claims ".pdf") and PrintFile (42);
   PLUGIN_CHDIR     moves the process to "/" while it loads;
   PLUGIN_SETUP     a module with parameters for the setup commands:
                    SETUP_KIND names it, it claims names ending SETUP_ENDING,
                    its dialog (taking the file when SETUP_DIALOG_FILE is
                    set) marks the current parameters, and each call is
                    recorded like the recording kind's;
   PLUGIN_RECORDING the Custom hooks, the processing and the CloseApp entries
                    (the CloseApp ones in the file named by TKR_CLOSEAPP_OUT;
                    its PrintFileItem answers TKR_PRINT_WORKER_FOUND); each call is
                    written to the file named by TKR_PROBE_OUT as one record
                    ended by 0x1E (names may hold line breaks); GetOrigFilename
                    answers the text in TKR_ORIG_NAME, repeated to fill
                    TKR_ORIG_LENGTH bytes when that is set. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/addon_entries.h"

#if defined(PLUGIN_MINIMAL)

int IsFileType(char* file) {
  size_t n = strlen(file);
  return n >= 4 && strcmp(file + n - 4, ".pdf") == 0;
}
int PrintFile(char* file) { return file[0] ? 42 : 0; }

#elif defined(PLUGIN_CHDIR)

__attribute__((constructor)) static void MoveAway(void) {
  if (chdir("/") != 0) abort();
}
int IsFileType(char* file) {
  size_t n = strlen(file);
  return n >= 4 && strcmp(file + n - 4, ".msg") == 0;
}

#elif defined(PLUGIN_SETUP)

static char current[512] = "current-" SETUP_KIND;

static void Record(const char* what, const char* text) {
  const char* path = getenv("TKR_PROBE_OUT");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s %s%s%s\x1e", SETUP_KIND, what, text ? " " : "", text ? text : "");
  fclose(f);
}

int IsFileType(char* file) {
  size_t n = strlen(file), e = strlen(SETUP_ENDING);
  return n >= e && strcmp(file + n - e, SETUP_ENDING) == 0;
}
void SetParams(const char* params) {
  Record("SetParams", params);
  snprintf(current, sizeof current, "%s", params);
}
void GetParams(char* buffer) {
  Record("GetParams", NULL);
  strcpy(buffer, current);
}
void SetRovadididi(int value) { Record("SetRovadididi", value == 1 ? "1" : "other"); }
#ifdef SETUP_DIALOG_FILE
void ShowDialog(char* file) {
  Record("ShowDialog", file);
#else
void ShowDialog(void) {
  Record("ShowDialog", NULL);
#endif
  char marked[512];
  snprintf(marked, sizeof marked, "dialog:%.400s", current);
  strcpy(current, marked);
}

#else

static void RecordIn(const char* variable, const char* what, const char* text) {
  const char* path = getenv(variable);
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s%s%s\x1e", what, text ? " " : "", text ? text : "");
  fclose(f);
}
static void Record(const char* what, const char* text) { RecordIn("TKR_PROBE_OUT", what, text); }

void CustomInit(void) { Record("CustomInit", NULL); }
void CustomExit(void) { Record("CustomExit", NULL); }
void CustomPrint(void) { Record("CustomPrint", NULL); }
void CustomEnd(void) { Record("CustomEnd", NULL); }
void CustomProc(char* file) { Record("CustomProc", file); }
/* The key is the file name as the key buffer holds it, read backwards: the
   list sorts by the names' last letters only when the buffer held the name. */
void CustomSort(char* file, char* key) {
  size_t n = strlen(key);
  Record("CustomSort", strcmp(file, key) == 0 ? "key holds the file name" : key);
  for (size_t i = 0; i < n / 2; ++i) {
    char c = key[i];
    key[i] = key[n - 1 - i];
    key[n - 1 - i] = c;
  }
}

/* The CloseApp entries, recorded in the file named by TKR_CLOSEAPP_OUT:
   PrintFileItem answers TKR_PRINT_WORKER_FOUND (0 without it), PrintFile
   answers 999. */
int PrintFile(char* program, char* title) {
  char both[600];
  snprintf(both, sizeof both, "%s|%s", program, title);
  RecordIn("TKR_CLOSEAPP_OUT", "PrintFile", both);
  return 999;
}

int IsFileType(char* file) {
  size_t n = strlen(file);
  return n >= 4 && strcmp(file + n - 4, ".pdf") == 0;
}

/* The processing entries: the call is recorded; the result is the number in
   TKR_PROCESS_RESULT (0 without it). */
void SetParams(const char* params) { Record("SetParams", params); }
int PrintFileItem(char* file, int row, char* tray, char* folder) {
  (void)row;
  (void)folder;
  /* Asked by the program as the CloseApp module: program, 0, window title. */
  if (strcmp(file, "TKVPrintThread") == 0) {
    char both[600];
    snprintf(both, sizeof both, "%s|%d|%s", file, row, tray);
    RecordIn("TKR_CLOSEAPP_OUT", "PrintFileItem", both);
    const char* found = getenv("TKR_PRINT_WORKER_FOUND");
    return found ? atoi(found) : 0;
  }
  Record("PrintFileItem", file);
  const char* result = getenv("TKR_PROCESS_RESULT");
  return result ? atoi(result) : 0;
}

void GetOrigFilename(char* buffer) {
  const char* name = getenv("TKR_ORIG_NAME");
  const char* length = getenv("TKR_ORIG_LENGTH");
  if (!name || !*name) return;
  size_t want = length ? (size_t)atol(length) : strlen(name);
  if (want >= TKR_ADDON_ORIG_NAME_SIZE) want = TKR_ADDON_ORIG_NAME_SIZE - 1;
  size_t n = strlen(name);
  for (size_t i = 0; i < want; ++i) buffer[i] = name[i % n];
  buffer[want] = 0;
}

#endif
