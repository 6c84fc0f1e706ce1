/* E-mail add-ons for the mail tests. The "mail" files they read are plain
   text, one instruction a line:
     A name   an attachment: the file name in the unpack folder, holding the
              bytes of the file TKR_MAIL_CONTENT names and a last line
              "%mail-part name", listed
     X name   an attachment that is an executable script touching the file
              TKR_MAIL_MARKER names, listed
     L line   the line put into the list as it is
     M date   (mailbox) a message "Email<date>_000000 message.txt" in the
              "EMAILS" folder,
              listed; its attachments follow it
   MAIL_MESSAGE claims MAIL_ENDING and writes "EmlList.job" into the folder
   its "|-Z" option names; MAIL_MAILBOX claims ".pst", writes the messages
   below the "|-Z" folder and "emaillistPST.job" into it, answers
   TKR_MAIL_RESULT when set, and asks for confirmation when TKR_MAIL_CONFIRM
   is set. MAIL_WQX is a print-management module whose job and user files
   are ".job" files with a first line of their own (see below). Every
   SetParams is recorded in TKR_PROBE_OUT, one record ended by 0x1E. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "core/addon_entries.h"

static char params[1024];

static void Record(const char* what, const char* text) {
  const char* path = getenv("TKR_PROBE_OUT");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s %s\x1e", what, text);
  fclose(f);
}

__attribute__((unused)) static int EndsWith(const char* text, const char* end) {
  size_t n = strlen(text), e = strlen(end);
  return n >= e && strcmp(text + n - e, end) == 0;
}

/* The folder after "|-Z" (else after "-Z"), trailing blanks and separators
   removed. */
static void OptionFolder(char* out, size_t size) {
  const char* at = strstr(params, "|-Z");
  if (at) at += 3;
  else if ((at = strstr(params, "-Z"))) at += 2;
  out[0] = 0;
  if (!at) return;
  snprintf(out, size, "%s", at);
  size_t n = strlen(out);
  while (n > 1 && (out[n - 1] == ' ' || out[n - 1] == '/')) out[--n] = 0;
}

static void CopyContent(const char* to, const char* name, int script) {
  FILE* out = fopen(to, "wb");
  if (!out) return;
  if (script) {
    const char* marker = getenv("TKR_MAIL_MARKER");
    fprintf(out, "#!/bin/sh\ntouch '%s'\n", marker ? marker : "/dev/null");
  } else {
    const char* from = getenv("TKR_MAIL_CONTENT");
    FILE* in = from ? fopen(from, "rb") : NULL;
    char buf[8192];
    size_t n;
    while (in && (n = fread(buf, 1, sizeof buf, in)) > 0) fwrite(buf, 1, n, out);
    if (in) fclose(in);
    fprintf(out, "\n%%mail-part %s\n", name);
  }
  fclose(out);
  if (script) chmod(to, 0755);
}

/* Writes the files the mail names into `folder` and lists them in `list`. */
__attribute__((unused)) static int Unpack(const char* mail, const char* folder, const char* list) {
  FILE* in = fopen(mail, "rb");
  if (!in) return -1;
  FILE* out = fopen(list, "wb");
  if (!out) {
    fclose(in);
    return -2;
  }
  char line[2048], path[4096];
  while (fgets(line, sizeof line, in)) {
    line[strcspn(line, "\n")] = 0;
    if (strlen(line) < 2) continue;
    const char* rest = line + 2;
    if (line[0] == 'L') {
      fprintf(out, "%s\n", rest);
      continue;
    }
    if (line[0] == 'M') snprintf(path, sizeof path, "%s/Email%s_000000 message.txt", folder, rest);
    else snprintf(path, sizeof path, "%s/%s", folder, rest);
    if (line[0] == 'M') {
      FILE* m = fopen(path, "wb");
      if (m) {
        fprintf(m, "message %s\n", rest);
        fclose(m);
      }
    } else {
      CopyContent(path, rest, line[0] == 'X');
    }
    fprintf(out, "%s\n", path);
  }
  fclose(out);
  fclose(in);
  return 42;
}

void SetRovadididi(int value) { (void)value; }
void SetParams(const char* text) {
  Record("SetParams", text);
  snprintf(params, sizeof params, "%s", text);
}
void GetParams(char* buffer) { strcpy(buffer, params); }

#if defined(MAIL_MESSAGE)

int IsFileType(char* file) { return EndsWith(file, MAIL_ENDING); }

int PrintFile(char* file) {
  char folder[1024], list[1100];
  OptionFolder(folder, sizeof folder);
  snprintf(list, sizeof list, "%s/EmlList.job", folder);
  return Unpack(file, folder, list);
}

#elif defined(MAIL_MAILBOX)

int IsFileType(char* file) { return EndsWith(file, ".pst"); }
int GetConfirm(void) { return getenv("TKR_MAIL_CONFIRM") != NULL; }

int PrintFile(char* file) {
  const char* result = getenv("TKR_MAIL_RESULT");
  if (result) return atoi(result);
  char folder[1024], emails[1100], list[1100];
  OptionFolder(folder, sizeof folder);
  snprintf(emails, sizeof emails, "%s/EMAILS", folder);
  mkdir(emails, 0700);
  snprintf(list, sizeof list, "%s/emaillistPST.job", folder);
  return Unpack(file, emails, list);
}

#elif defined(MAIL_WQX)

/* A print-management job: its first line is "WQXJOB" (a job file) or
   "WQXUSER" (a user file); then "PRINTER p", "FOLDER f", "COUNT n" and
   "USER u" lines. */
static char printer[512], folder[512], user[512];

static int FirstLineIs(const char* file, const char* word) {
  FILE* in = fopen(file, "rb");
  if (!in) return 0;
  char line[64] = "";
  if (!fgets(line, sizeof line, in)) line[0] = 0;
  fclose(in);
  line[strcspn(line, "\r\n")] = 0;
  return strcmp(line, word) == 0;
}

int isWQXJOB(char* file) { return FirstLineIs(file, "WQXJOB") ? 1 : FirstLineIs(file, "WQXUSER") ? 2 : 0; }

int LoadWQXJobFile(char* file) {
  FILE* in = fopen(file, "rb");
  if (!in) return -1;
  int count = 0;
  char line[600];
  printer[0] = folder[0] = user[0] = 0;
  while (fgets(line, sizeof line, in)) {
    line[strcspn(line, "\r\n")] = 0;
    if (strncmp(line, "PRINTER ", 8) == 0) snprintf(printer, sizeof printer, "%s", line + 8);
    if (strncmp(line, "FOLDER ", 7) == 0) snprintf(folder, sizeof folder, "%s", line + 7);
    if (strncmp(line, "USER ", 5) == 0) snprintf(user, sizeof user, "%s", line + 5);
    if (strncmp(line, "COUNT ", 6) == 0) count = atoi(line + 6);
  }
  fclose(in);
  return count;
}
const char* GetWQXPrinter(void) { return printer; }
const char* GetWQXmonFolder(void) { return folder; }
const char* GetWQXUserID(void) { return user; }

#endif
