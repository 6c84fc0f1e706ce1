/*
 * Turns a print error number into display text from two fixed tables, one for the system's numbers
 * and one for the program's own negative numbers. PrintErrorText first takes the system text
 * through SystemMessageText, then lets the global g_bErrorCode replace it. That global links
 * calls: the first call after it was 0 stores its number there, and later calls find it set. The
 * caller therefore has to set it back to 0 before a new row, as RunRound does.
 */
#include "printengine/pass/print_error_texts.h"

#include <unordered_map>

#include "core/mode_flags.h"

namespace tkr {

namespace {

// Named because it serves twice: as the table's text for 31 and as the text PrintErrorText
// compares with before it adds the hint. Two separate literals could drift apart, and the hint
// would then silently vanish.
constexpr const char* kDeviceNotFunctioning = "A device attached to the system is not functioning.";
constexpr const char* kAssociationHint =
    " - This could be due to an association error, please check the print action in your association setup for "
    "this file type.";
constexpr const char* kNoPrinter = "The printer does not exist";

// The table is built on the first call and lives until the program ends, so the reference and the
// text pointers in it stay valid. Numbers missing from it, such as 7, are found by no lookup and
// give an empty text in SystemMessageText.
const std::unordered_map<int, const char*>& SystemMessages() {
  static const std::unordered_map<int, const char*> table = {
      {0, "The operation completed successfully."},
      {1, "Incorrect function."},
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {4, "The system cannot open the file."},
      {5, "Access is denied."},
      {6, "The handle is invalid."},
      {8, "Not enough memory resources are available to process this command."},
      {11, "An attempt was made to load a program with an incorrect format."},
      {13, "The data is invalid."},
      {14, "Not enough memory resources are available to complete this operation."},
      {15, "The system cannot find the drive specified."},
      {17, "The system cannot move the file to a different disk drive."},
      {19, "The media is write protected."},
      {21, "The device is not ready."},
      {26, "The specified disk or diskette cannot be accessed."},
      {27, "The drive cannot find the sector requested."},
      {28, "The printer is out of paper."},
      {29, "The system cannot write to the specified device."},
      {30, "The system cannot read from the specified device."},
      {31, kDeviceNotFunctioning},
      {32, "The process cannot access the file because it is being used by another process."},
      {33, "The process cannot access the file because another process has locked a portion of the file."},
      {39, "The disk is full."},
      {53, "The network path was not found."},
      {61, "The printer queue is full."},
      {62, "Space to store the file waiting to be printed is not available on the server."},
      {63, "Your file waiting to be printed was deleted."},
      {67, "The network name cannot be found."},
      {80, "The file exists."},
      {87, "The parameter is incorrect."},
      {112, "There is not enough space on the disk."},
      {123, "The filename, directory name, or volume label syntax is incorrect."},
      {145, "The directory is not empty."},
      {183, "Cannot create a file when that file already exists."},
      {206, "The filename or extension is too long."},
      {1155, "No application is associated with the specified file for this operation."},
      {1223, "The operation was canceled by the user."},
      {1460, "This operation returned because the timeout period expired."},
      {1801, "The printer name is invalid."},
      {1804, "The specified datatype is invalid."},
      {1905, "The specified printer has been deleted."},
      {1906, "The state of the printer is invalid."},
  };
  return table;
}

// The keys here are all negative and those of SystemMessages are zero or above, so no number has a
// text in both tables. The number -4 has no entry, because PrintErrorText answers it before it
// looks here.
const std::unordered_map<int, const char*>& ProgramTexts() {
  static const std::unordered_map<int, const char*> table = {
      {-104, "PDF - The Strength parameter passed to the Encrypt function was invalid"},
      {-105,
       "PDF - The Permissions parameter passed to the Encrypt function was invalid. Use the EncodePermissions "
       "function to construct a value for this parameter"},
      {-106, "PDF - The Encrypt function was used on a document that was already encrypted"},
      {-107, "PDF - The Encrypt function failed for an unknown reason"},
      {-204, "PDF - The SetInformation function failed because the document is encrypted"},
      {-205, "PDF - The Key parameter passed to the SetInformation function was out of range"},
      {-304, "PDF - An invalid combination of barcode and option was sent to the DrawBarcode function"},
      {-305, "PDF - Non-numeric characters were sent to DrawBarcode using EAN-13"},
      {-306, "PDF - The EAN-13 barcode has an invalid checksum character"},
      {-404, "PDF - Could not open input file"},
      {-405, "PDF - Output file already exists and could not be deleted"},
      {-406, "PDF - Could not open output file"},
      {-407, "PDF - Invalid password"},
      {-408, "PDF - Document is not encrypted"},
      {-409, "PDF - Document is already encrypted"},
      {-410, "PDF - Invalid encryption strength"},
      {-411, "PDF - Invalid permissions"},
      {-412, "PDF - Invalid file structure, file is damaged"},
      {-413, "PDF - One of the input files is encrypted"},
      {-414, "PDF - File not found"},
      {-415, "PDF - Invalid page range list"},
      {-504, "PDF - The specified FileHandle was invalid"},
  };
  return table;
}

}  // namespace

// An unknown id gives an empty string and not an error, so a caller that shows the text has to
// cope with having nothing to show.
std::string SystemMessageText(int messageId) {
  auto it = SystemMessages().find(messageId);
  return it == SystemMessages().end() ? std::string() : std::string(it->second);
}

// With g_bErrorCode at -407 and messageId 2 the result is the invalid password text. With
// g_bErrorCode at 0 and messageId 5 the result is "Access is denied." and g_bErrorCode becomes 5.
std::string PrintErrorText(int messageId) {
  std::string text = SystemMessageText(messageId);
  // This compares the characters, not the pointers, since text is a std::string.
  if (text == kDeviceNotFunctioning) text += kAssociationHint;
  if (g_bErrorCode != 0) {
    if (g_bErrorCode == -4) return kNoPrinter;
    auto it = ProgramTexts().find(g_bErrorCode);
    // A number without a program text leaves the system text in place. After a first call with 5,
    // a second call with 2 finds 5 set, has no entry for it and returns the text for 2, while
    // g_bErrorCode stays 5.
    if (it != ProgramTexts().end()) text = it->second;
  } else {
    g_bErrorCode = messageId;
  }
  return text;
}

}  // namespace tkr
