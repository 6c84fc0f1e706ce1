/* libquirebind.so: the PDF runner library.
 *
 * Every export is self-contained: it loads vellumcore.so (from the folder
 * this library lies in) at its start and unloads it before it returns; no
 * state carries over between calls, and calls on different threads share
 * nothing. Texts are NUL-terminated UTF-8 and only read. No exception and no
 * message box ever leaves the library.
 *
 * Results of the append, merge and page-range exports:
 *      1          done
 *     -2          vellumcore.so is missing or lacks a call; no file was touched
 *   -300 - e      a PDF file could not be loaded
 *   -400 - e      the result could not be appended or saved
 *     -5          the output of the two-file append could not be removed first
 *     -1          an unexpected failure inside this library (out of memory)
 * with e the PDF library's error code (see vellumcore.h: 1 missing or
 * unreadable, 2 not a PDF or damaged, 3 wrong password, 4 cannot write,
 * 6 no pages left to write). A destination is only ever replaced whole, by
 * rename: a failure leaves it as it was. The two-file append is the one
 * exception: once both sources are loaded it removes its old output, so a
 * failed write after that leaves no output at all.
 *
 * Page ranges count from 1: a first page of 1 or less means from the start;
 * a negative last page counts back from the end (-1: all but the last page);
 * a last page at or beyond the page count (99999) means to the end.
 *
 * The two bookmark exports run the bookmark program Tessarine (from this
 * library's folder) and wait for it, up to TKR_TESSARINE_TIMEOUT seconds
 * (default 300). They return 1 when it succeeded, -2 when it is missing or
 * cannot be started, -300 when it could not load a file, -400 when it could
 * not save the result, -1 on any other failure (ended at the time limit).
 */
#ifndef TKR_QUIREBIND_H
#define TKR_QUIREBIND_H

#ifdef __cplusplus
extern "C" {
#endif

#define QB_API __attribute__((visibility("default")))

QB_API int getQuirebindFile(char* firstFile, char* secondFile, char* outputFile, char* password);
QB_API int getQuirebindFileWithBookmark(char* firstFile, char* secondFile, char* outputFile, char* password,
                                        char* outlineTitle, int outlineParent, int type);
QB_API int getQuirebindToFile(char* sourceFile, char* destinationFile, char* password);
QB_API int getQuirebindToFilePages(char* sourceFile, char* destinationFile, char* password, int firstPage,
                                   int lastPage);
QB_API int getQuirebindToFilePagesWithBookmark(char* sourceFile, char* destinationFile, char* password,
                                               int firstPage, int lastPage, char* outlineTitle,
                                               int outlineParent, int type);
QB_API int getCreatePDFToFilePages(char* sourceFile, char* destinationFile, char* password, int firstPage,
                                   int lastPage);
QB_API int getCreatePDFToFilePagesWithBookmark(char* sourceFile, char* destinationFile, char* password,
                                               int firstPage, int lastPage, char* outlineTitle,
                                               int outlineParent, int type);
/* The page count, 0 on any failure. */
QB_API int getPageCount(char* file, char* password);
/* Colours page 1 behind its content (mode 1: a strip 100 points wide along
 * the right edge; any other mode: the whole page). Colour components 0..1,
 * transparency 0 (opaque) .. 100. Returns 1 done, 0 failed. */
QB_API int changeBackground(char* inputFile, char* outputFile, char* password, int transparency, double red,
                            double green, double blue, int mode);
QB_API int getQuirebindToFileWithBookmark(char* sourceFile, char* destinationFile, char* password,
                                          char* outlineTitle, int outlineParent, int type);
QB_API int getCreatePDFToFileWithBookmark(char* sourceFile, char* destinationFile, char* password,
                                          char* outlineTitle, int outlineParent, int type);
/* Always 0. */
QB_API int ResizePages(char* a, char* b, char* c);
/* Always 0. */
QB_API int GetStatus(void);

#ifdef __cplusplus
}
#endif

#endif /* TKR_QUIREBIND_H */
