/* An add-on plug-in for the list's wiring tests, built once per type
   (ADDON_DOC, ADDON_TIFF, ADDON_MSG). It claims the files whose names end in
   its own ending, counts 7 pages after a pause of TKR_COUNT_MS milliseconds,
   reads an e-mail's subject from the first line of the file, reports the
   version in TKR_MSG_VERSION, and notes each call in the file named by
   TKR_PROBE_OUT. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#if defined(ADDON_DOC)
#define KIND "DOC"
#define ENDING ".doc"
#elif defined(ADDON_TIFF)
#define KIND "TIFF"
#define ENDING ".tif"
#else
#define KIND "MSG"
#define ENDING ".msg"
#endif

static void Note(const char* what, const char* text) {
  const char* path = getenv("TKR_PROBE_OUT");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s %s %s\n", KIND, what, text);
  fclose(f);
}

int IsFileType(char* file) {
  size_t n = strlen(file), e = strlen(ENDING);
  return n >= e && strcmp(file + n - e, ENDING) == 0;
}

void SetParams(const char* params) { Note("SetParams", params); }

int GetPageCount(char* file) {
  Note("GetPageCount", file);
  const char* ms = getenv("TKR_COUNT_MS");
  if (ms) {
    long v = atol(ms);
    struct timespec t = {v / 1000, (v % 1000) * 1000000L};
    nanosleep(&t, NULL);
  }
  return 7;
}

double GetAddonVersion(void) {
  const char* v = getenv("TKR_MSG_VERSION");
  return v ? atof(v) : 0.0;
}

const char* GetEmailSubject(char* file) {
  static char subject[256];
  subject[0] = '\0';
  FILE* f = fopen(file, "r");
  if (!f) return subject;
  if (!fgets(subject, sizeof subject, f)) subject[0] = '\0';
  fclose(f);
  subject[strcspn(subject, "\r\n")] = '\0';
  return subject;
}
