#pragma once
// Print error texts: the one place where a print error number becomes the
// text that a row's Status, a message and error.log show.
//
// The numbers are those the print methods and the platform layers report in
// the Windows numbering the print engine keeps (file not found 2, access
// denied 5, no association 31, ...), plus the program's own negative numbers
// of the PDF library (-104 ... -504) and -4 for a printer that does not exist.
#include <string>

namespace tkr {

// The system's text for a message id ("" for an id the table does not know),
// as one line.
std::string SystemMessageText(int messageId);

// The text for a print error: the system's text of `messageId`, with the
// association hint appended to the "device not functioning" text; while
// g_bErrorCode is set its number chooses the program's own text where it has
// one (-4 wins over everything); while it is 0 the call stores `messageId`
// in it.
std::string PrintErrorText(int messageId);

}  // namespace tkr
