/* vellumcore.so: the PDF library layer of Quirebind, built on qpdf.
 *
 * Quirebind loads this library by absolute path at the start of each
 * operation and binds these calls by name. Every call takes the instance made
 * by DPLCreateLibrary first. Texts are NUL-terminated UTF-8 (Linux file names
 * are bytes, so names are passed through as they are). Calls returning int
 * give 0 on failure unless said otherwise; DPLLastErrorCode then tells why:
 *
 *   1  the file is missing or cannot be read
 *   2  the file is not a PDF file or is damaged beyond repair
 *   3  the file is encrypted and the password does not open it
 *   4  the result could not be written (the old file is left as it was)
 *   5  unknown instance, document or capture
 *   6  a document without pages is never written
 *   7  page number outside the document
 *   8  out of memory or another unexpected failure
 *
 * Coordinates are in points from the bottom-left corner of the page's
 * MediaBox, or from its top-left corner after DPLSetOrigin(1); a box or a
 * drawn page is placed by its left edge and its top edge.
 */
#ifndef TKR_VELLUMCORE_H
#define TKR_VELLUMCORE_H

#ifdef __cplusplus
extern "C" {
#endif

#define VC_API __attribute__((visibility("default")))

VC_API int DPLCreateLibrary(void);
VC_API int DPLReleaseLibrary(int instance);
VC_API int DPLLastErrorCode(int instance);

/* Documents. A loaded document becomes the selected document; ids are above 0. */
VC_API int DPLLoadFromFile(int instance, const char* fileName, const char* password);
VC_API int DPLSelectedDocument(int instance);
VC_API int DPLSelectDocument(int instance, int documentId);
VC_API int DPLRemoveDocument(int instance, int documentId);
/* Appends the pages of that document after the pages of the selected one. */
VC_API int DPLMergeDocument(int instance, int documentId);
/* Writes the selected document, replacing the file atomically. */
VC_API int DPLSaveToFile(int instance, const char* fileName);
/* Appends the selected document's pages to the file (writes it when missing). */
VC_API int DPLAppendToFile(int instance, const char* fileName);

/* Pages of the selected document, counted from 1. */
VC_API int DPLPageCount(int instance);
/* Deletes `count` pages from `startPage` on (a start below 1 counts as 1,
 * the count unchanged); pages past the end are ignored. A deleted page is
 * gone from every file written later: outline entries and links that led to
 * it lead nowhere. Returns the pages left. */
VC_API int DPLDeletePages(int instance, int startPage, int count);
VC_API int DPLSelectPage(int instance, int pageNumber);
VC_API double DPLPageWidth(int instance);
VC_API double DPLPageHeight(int instance);

/* Outline entry leading to destPage at the vertical position destPosition.
 * Outline ids count the existing entries from 1 in document order; a parent
 * of 0 (or one that does not exist) puts the entry at the top level. Returns
 * the new entry's id. */
VC_API int DPLNewOutline(int instance, int parent, const char* title, int destPage, double destPosition);

/* Drawing on the selected page. */
VC_API int DPLSetOrigin(int instance, int origin);
VC_API int DPLSetFillColor(int instance, double red, double green, double blue);
/* 0 opaque .. 100 invisible, for what is drawn next. */
VC_API int DPLSetTransparency(int instance, int transparency);
/* drawOptions: 0 outline, 1 filled, 2 filled with outline, all in the fill
 * colour. Transparency applies to boxes. */
VC_API int DPLDrawBox(int instance, double left, double top, double width, double height, int drawOptions);
/* Takes the page's content out as a drawable copy and leaves the page blank
 * (the page itself stays, with its size and annotations). Returns the
 * capture's id. */
VC_API int DPLCapturePage(int instance, int pageNumber);
VC_API int DPLDrawCapturedPage(int instance, int captureId, double left, double top, double width, double height);

/* Appends the pages firstPage..lastPage of sourceFile (see DPLMergeAdd) to
 * the PDF file fileName as an incremental update, without rewriting what is
 * there: 1 done, 0 failed (the file is left as it was), 2 when the file
 * cannot take such an update (encrypted, damaged; nothing was done). */
VC_API int DPLAppendIncremental(int instance, const char* fileName, const char* sourceFile, const char* password,
                                int firstPage, int lastPage);

/* Merge sessions: one merged document built from many files in a single
 * pass, written once at the end. Each file is checked and appended as it is
 * added, so the caller learns at once whether it joined; a file that fails
 * leaves nothing of itself in the session. Pages, form fields, links and
 * outlines of the files are kept. */
/* Returns the new session's id. */
VC_API int DPLMergeBegin(int instance);
/* Appends the pages firstPage..lastPage of the file (a first page of 1 or
 * less: from the start; a negative last page counts back from the end; a last
 * page at or beyond the page count: to the end). A range that leaves no page
 * fails with 6. */
VC_API int DPLMergeAdd(int instance, int session, const char* fileName, const char* password, int firstPage,
                       int lastPage);
/* The pages in the session so far. */
VC_API int DPLMergePageCount(int instance, int session);
/* Writes the session's document, replacing the file atomically. */
VC_API int DPLMergeSave(int instance, int session, const char* fileName);
/* Releases the session. */
VC_API int DPLMergeEnd(int instance, int session);

#ifdef __cplusplus
}
#endif

#endif /* TKR_VELLUMCORE_H */
