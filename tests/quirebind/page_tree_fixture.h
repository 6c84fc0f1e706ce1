/* PDF files with a page tree of a chosen shape, written byte by byte: qpdf
 * and ghostscript only ever write sound, shallow trees. Plain C, so that the
 * C export test and the C++ tests share it.
 *
 * The tree is a chain of `depth` /Pages nodes, each the only kid of the one
 * above, with `pages` pages under the lowest. Page i says "Page i of file
 * LABEL". The pages inherit everything from the chain: the font resources and
 * /Rotate 90 from the top node, /MediaBox [0 0 400 600] from the middle one. */
#ifndef TKR_TESTS_PAGE_TREE_FIXTURE_H
#define TKR_TESTS_PAGE_TREE_FIXTURE_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef enum {
  kPageTreeSound,
  kPageTreeListsItself,      /* the lowest node is also one of its own kids */
  kPageTreeListsAncestor,    /* the lowest node also lists the top node */
  kPageTreeBranchEveryTwice, /* every node lists the node below it twice */
  kPageTreeKidsHoldThemselves /* the lowest node's /Kids array, an object of its
                                 own, also holds a node whose /Kids is that array */
} PageTreeShape;

/* Returns 0 when the file was written. */
static int MakePageTreePdf(const char* path, const char* label, int depth, int pages, PageTreeShape shape) {
  if (depth < 1 || pages < 1) return -1;
  /* Objects: 1 catalog, 2 font, 3.. the nodes from the top, then the pages,
   * then their content streams, then the lowest node's /Kids array when it
   * is an object of its own. */
  const int firstNode = 3, firstPage = firstNode + depth, firstContent = firstPage + pages;
  const int kidsArray = firstContent + pages;
  const int count = kidsArray + (shape == kPageTreeKidsHoldThemselves ? 1 : 0);
  long* offsets = (long*)calloc((size_t)count, sizeof(long));
  FILE* f = fopen(path, "wb");
  if (!offsets || !f) {
    free(offsets);
    if (f) fclose(f);
    return -1;
  }
  fputs("%PDF-1.4\n", f);
  offsets[1] = ftell(f);
  fprintf(f, "1 0 obj\n<< /Type /Catalog /Pages %d 0 R >>\nendobj\n", firstNode);
  offsets[2] = ftell(f);
  fputs("2 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n", f);
  const int lowest = firstNode + depth - 1;
  for (int n = firstNode; n <= lowest; ++n) {
    offsets[n] = ftell(f);
    fprintf(f, "%d 0 obj\n<< /Type /Pages /Count %d", n, pages);
    if (n == firstNode) fputs(" /Resources << /Font << /F1 2 0 R >> >> /Rotate 90", f);
    if (n == firstNode + depth / 2) fputs(" /MediaBox [0 0 400 600]", f);
    if (n > firstNode) fprintf(f, " /Parent %d 0 R", n - 1);
    if (n < lowest) {
      fprintf(f, " /Kids [ %d 0 R", n + 1);
      if (shape == kPageTreeBranchEveryTwice) fprintf(f, " %d 0 R", n + 1);
      fputs(" ] >>\nendobj\n", f);
    } else if (shape == kPageTreeKidsHoldThemselves) {
      fprintf(f, " /Kids %d 0 R >>\nendobj\n", kidsArray);
    } else {
      fputs(" /Kids [", f);
      for (int p = 0; p < pages; ++p) fprintf(f, " %d 0 R", firstPage + p);
      if (shape == kPageTreeListsItself) fprintf(f, " %d 0 R", n);
      if (shape == kPageTreeListsAncestor) fprintf(f, " %d 0 R", firstNode);
      fputs(" ] >>\nendobj\n", f);
    }
  }
  if (shape == kPageTreeKidsHoldThemselves) {
    offsets[kidsArray] = ftell(f);
    fprintf(f, "%d 0 obj\n[", kidsArray);
    for (int p = 0; p < pages; ++p) fprintf(f, " %d 0 R", firstPage + p);
    fprintf(f, " << /Type /Pages /Count %d /Kids %d 0 R >> ]\nendobj\n", pages, kidsArray);
  }
  for (int p = 0; p < pages; ++p) {
    offsets[firstPage + p] = ftell(f);
    fprintf(f, "%d 0 obj\n<< /Type /Page /Parent %d 0 R /Contents %d 0 R >>\nendobj\n", firstPage + p, lowest,
            firstContent + p);
  }
  for (int p = 0; p < pages; ++p) {
    char text[256];
    snprintf(text, sizeof text, "BT /F1 20 Tf 40 500 Td (Page %d of file %s) Tj ET\n", p + 1, label);
    offsets[firstContent + p] = ftell(f);
    fprintf(f, "%d 0 obj\n<< /Length %zu >>\nstream\n%sendstream\nendobj\n", firstContent + p, strlen(text), text);
  }
  long xref = ftell(f);
  fprintf(f, "xref\n0 %d\n0000000000 65535 f \n", count);
  for (int i = 1; i < count; ++i) fprintf(f, "%010ld 00000 n \n", offsets[i]);
  fprintf(f, "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%ld\n%%%%EOF\n", count, xref);
  free(offsets);
  int failed = ferror(f);
  return fclose(f) == 0 && !failed ? 0 : -1;
}

#endif /* TKR_TESTS_PAGE_TREE_FIXTURE_H */
