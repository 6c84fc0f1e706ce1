/* A tiny add-on plug-in for the tests: it says when it is loaded and when it
   is released, in the file named by TKR_PROBE_OUT. */
#include <stdio.h>
#include <stdlib.h>

static void Say(const char* what) {
  const char* path = getenv("TKR_PROBE_OUT");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s\n", what);
  fclose(f);
}

__attribute__((constructor)) static void Loaded(void) { Say("plugin loaded"); }
__attribute__((destructor)) static void Released(void) { Say("plugin released"); }

int SetRovadididi(void) { return 1; }
int IsFileType(const char* file) { (void)file; return 0; }
