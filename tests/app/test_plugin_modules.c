/* Add-on plug-ins for the module tests, built once per kind:
   PLUGIN_MINIMAL   exports only IsFileType (claims ".pdf") and PrintFile (42);
   PLUGIN_CHDIR     moves the process to "/" while it loads;
   PLUGIN_SETUP     a module with parameters for the setup commands:
                    SETUP_KIND names it, it claims names ending SETUP_ENDING,
                    its dialog (taking the file when SETUP_DIALOG_FILE is
                    set) marks the current parameters, and each call is
                    recorded like the recording kind's;
   PLUGIN_RECORDING the Custom hooks and the processing entries: each call is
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

static void Record(const char* what, const char* text) {
  const char* path = getenv("TKR_PROBE_OUT");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s%s%s\x1e", what, text ? " " : "", text ? text : "");
  fclose(f);
}

void CustomInit(void) { Record("CustomInit", NULL); }
void CustomExit(void) { Record("CustomExit", NULL); }
void CustomPrint(void) { Record("CustomPrint", NULL); }
void CustomEnd(void) { Record("CustomEnd", NULL); }
void CustomProc(char* file) { Record("CustomProc", file); }

int IsFileType(char* file) {
  size_t n = strlen(file);
  return n >= 4 && strcmp(file + n - 4, ".pdf") == 0;
}

/* The processing entries: the call is recorded; the result is the number in
   TKR_PROCESS_RESULT (0 without it). */
void SetParams(const char* params) { Record("SetParams", params); }
int PrintFileItem(char* file, int row, char* tray, char* folder) {
  (void)row;
  (void)tray;
  (void)folder;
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
