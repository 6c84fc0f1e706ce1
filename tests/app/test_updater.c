/* An updater library for the tests: each call of Update appends its eight
   arguments, one a line, and a line "--" to the file named by
   TKR_TEST_UPDATER_LOG. */
#include <stdio.h>
#include <stdlib.h>

int Update(const char* displayName, const char* version, const char* name, const char* productPage,
           const char* downloadPage, const char* upgradePage, int asked, int always1) {
  const char* path = getenv("TKR_TEST_UPDATER_LOG");
  FILE* f = path ? fopen(path, "a") : NULL;
  if (!f) return 0;
  fprintf(f, "%s\n%s\n%s\n%s\n%s\n%s\n%d\n%d\n--\n", displayName, version, name, productPage, downloadPage,
          upgradePage, asked, always1);
  fclose(f);
  return 1;
}
