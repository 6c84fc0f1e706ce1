/*
 * Decides from a name and the switched-on kinds whether a document is converted. CheckToConvert
 * tries the kinds one after another and answers true at the first that is wanted, switched on and
 * matches the file type. A web address is the exception: once the web kind is wanted and on,
 * WebAddressIsPage gives the final answer for it and no later kind is tried.
 */
#include "printers/conversion/conversion_decision.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "platform/core/ascii_case.h"
#include "platform/secrets/secrets.h"

namespace tkr {

namespace {

bool EndsIn(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

bool EndsInAny(std::string_view text, std::initializer_list<std::string_view> endings) {
  for (std::string_view ending : endings)
    if (EndsIn(text, ending)) return true;
  return false;
}

bool IsOneOf(std::string_view fileType, std::initializer_list<std::string_view> types) {
  for (std::string_view type : types)
    if (fileType == type) return true;
  return false;
}

// How a web address ends decides whether it is a page to convert.
bool WebAddressIsPage(const std::string& address) {
  // Page endings are tested on the whole address before document endings. An address that matches
  // neither list goes on to the query test.
  if (EndsInAny(address, {".htm", ".html", ".asp", ".aspx", ".php", "/", ".com"})) return true;
  if (EndsInAny(address, {".doc", ".docx", ".rtf", ".docm", ".xml", ".jpg", ".jpeg", ".png", ".gif", ".emf", ".wmf",
                          ".psd", ".bmp", ".pdf", ".pdfx", ".txt", ".zip", ".rar", ".gz", ".7z", ".url", ".mht",
                          ".dwg", ".dxf"}))
    return false;
  const std::size_t query = address.rfind('?');
  if (query != std::string::npos && query > 5) {
    const std::string_view before = std::string_view(address).substr(0, query);
    if (EndsInAny(before, {".htm", ".html", ".asp", ".aspx", ".php", "/"})) return true;
    if (EndsInAny(before, {".doc", ".docx", ".xml", ".docm", ".jpg", ".jpeg", ".png", ".gif", ".emf", ".wmf", ".psd",
                           ".bmp", ".pdf", ".pdfx", ".txt", ".rtf", ".zip", ".rar", ".gz", ".7z", ".url"}))
      return false;
  }
  return true;
}

bool Wanted(int kind, ConversionKind own) { return kind == kConvertAny || kind == own; }

}  // namespace

std::string ConversionFileType(const std::string& fileName) {
  // Four characters keep the dot of a short ending and drop that of a longer one: "a.htm" gives
  // ".htm", "a.html" gives "html". The type lists in CheckToConvert are written to match.
  const std::string lower = AsciiLower(fileName);
  return lower.size() <= 4 ? lower : lower.substr(lower.size() - 4);
}

bool IsWebAddress(const std::string& fileName) {
  const std::string lower = AsciiLower(fileName);
  return lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0;
}

bool CheckToConvert(const ConversionOptions& options, const std::string& fileType, const std::string& fileName,
                    int kind, const std::function<void(const std::string&)>& trace) {
  if (trace)
    trace(secrets::MaskSecrets("CheckToConvert():  szFileType: " + fileType + ", szFilename: " + fileName +
                               ", type: " + std::to_string(kind) + "\r\n"));
  const std::string lower = AsciiLower(fileName);

  if (Wanted(kind, kConvertWeb) && options.HTM) {
    if (fileType == ".htm") return true;
    // ".mhtml" also yields the type "html", so the full name is searched to keep such files from
    // passing as web pages.
    if (fileType == "html" && lower.find(".mhtml") == std::string::npos) return true;
    if (IsWebAddress(lower)) return WebAddressIsPage(lower);
  }
  if (Wanted(kind, kConvertImage) && options.JPEG &&
      IsOneOf(fileType, {".jpg", "jpeg", ".bmp", ".png", ".gif", ".wmf", ".emf"}))
    return true;
  if (Wanted(kind, kConvertText) && options.TXT && IsOneOf(fileType, {".txt", ".lst", "text"})) return true;
  if (Wanted(kind, kConvertWord) && options.WORD && IsOneOf(fileType, {".doc", "docx", "docm", ".rtf", ".xml"}))
    return true;
  if (Wanted(kind, kConvertExcel) && options.EXCEL && IsOneOf(fileType, {".csv", ".xls", "xlsx", "xlsm"})) return true;
  if (Wanted(kind, kConvertTiff) && options.TIFF && IsOneOf(fileType, {".tif", "tiff"})) return true;
  if (Wanted(kind, kConvertMht) && options.MHT && fileType == ".mht") return true;
  if (Wanted(kind, kConvertDrawing) && options.ConvertDwg && IsOneOf(fileType, {".dwg", ".dxf"})) return true;
  return false;
}

}  // namespace tkr
