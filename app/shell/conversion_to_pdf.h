#pragma once
// The window's side of turning a row into a PDF before it prints: the list's
// cells, the status line, the trace, the WQX module and the run's error flags.
#include <string>

#include "documents/conversion/converter_commands.h"

namespace tkr {

class MainDialog;

// Converts the row's document when a conversion takes it; returns the PDF to
// print and sets `converted`, or returns the name unchanged. A failed
// conversion sets the row's error text and the run's error flags.
std::string ConvertRowToPdf(MainDialog& window, const std::string& document, unsigned char& converted, int row);

// A page that is no row's (a separator page) made into a PDF to print by
// `conversion`; "" with the reason in `why` when it could not be.
std::string ConvertPageToPdf(MainDialog& window, const std::string& page, conversion::Conversion conversion,
                             std::string& why);

// Removes a converted PDF and its folder once no one prints it any more (a
// worker that printed it has ended).
void RemoveConvertedRowPdf(const std::string& pdf);

// Removes what conversions of processes that ended without cleaning up left
// in the private work folder. Called once at start-up.
void RemoveStaleConversions();

}  // namespace tkr
