/* A test add-on that serves as the Custom and the Web Log add-on: it writes
   every call it gets into the file named by TKR_PROBE_OUT, and at CustomInit
   it adds rows through the program's exports, as a plug-in does. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Exported by the program that loads this module. */
int ExInsertItemsIntoList(char* file, int selected, char* moveTo);
int ExInsertItemsIntoListPos(char* file, int selected, char* moveTo, int position, char* addonParameters);

static void Say(const char* format, ...) {
  const char* path = getenv("TKR_PROBE_OUT");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

void CustomInit(void) {
  char first[] = "/plug/first.pdf", second[] = "/plug/second.pdf", moveTo[] = "/plug/done";
  char params[] = "PDF;from the plug-in";
  Say("CustomInit");
  Say("ExInsertItemsIntoList %d", ExInsertItemsIntoList(first, 1, moveTo));
  Say("ExInsertItemsIntoListPos %d", ExInsertItemsIntoListPos(second, 1, moveTo, 0, params));
}
void CustomExit(void) { Say("CustomExit"); }

void GetParams(char* buffer) { strcpy(buffer, "web log parameters"); }
void HeartBeat(void) { Say("HeartBeat"); }
int HeartBeatValue(int zero) { return 2 + zero; }
void LogApp(char* tag, char* date, char* time, char* text) {
  (void)date;
  (void)time;
  Say("LogApp %s %s", tag, text);
}
void LogFile(char* tag, char* printTime, long size, char* path, char* created, char* modified, int pages,
             char* printer) {
  (void)printTime, (void)created, (void)modified, (void)printer;
  Say("LogFile %s %ld %s %d", tag, size, path, pages);
}
void LogErrorFile(char* tag, char* date, char* time, char* file, char* secondFile, char* errorText) {
  (void)date, (void)time, (void)secondFile;
  Say("LogErrorFile %s %s %s", tag, file, errorText);
}
