#pragma once
// What the application shell and the settings dialogs use of the printer
// settings, separators and print-to options. The records below are by-value
// members of the main window; their readers, writers and dialogs belong to the
// printer subsystem, which implements PrinterServices and installs it (see
// app/shell/services.h).
#include <array>
#include <string>

namespace tkr {

// One printer's settings (the main window owns the main one). Its reader,
// writer and printer choice are the printer subsystem's.
struct PrinterSettings {
  static constexpr const char* kNotSet = "printer not set...";

  int printerStatus = 0;      // 9: printer dialog cancelled; -1: default printer change failed
  bool noDefaultPrinter = false;  // "-N": do not take the system default printer
};

// The separator page setup (separator_setup.ini), in the order of its
// settings; the key of each in the file is in its comment. The window holds
// the loaded setup (the dialog edits it, the file keeps it) and a working
// copy that the print engine uses and a monitored row may override.
struct SeparatorSetup {
  std::string separatorBefore;           // SEPARATORFILENAME: page printed before each document
  std::string separatorBeforeSettings;   // SEPARATORPRS: ".prs" loaded for that page (optional)
  std::string templateBefore;            // TEMPLATEFILENAME: template the before-page is made from
  bool generateBefore = false;           // GENERATEONTHEFLY: make the before-page from the template
  bool dontCheckClearSeparator = false;  // DONTCHECKCLEARSEPARATOR: Clear All empties without asking
  bool generateAfter = false;            // GENERATEONTHEFLYAFTER
  std::string separatorAfterSettings;    // SEPARATORPRSAFTER
  std::string separatorAfter;            // SEPARATORFILENAMEAFTER: page printed after each document
  std::string templateAfter;             // TEMPLATEFILENAMEAFTER
  bool printOnDirChangeOnly = false;     // PRINTONDIRCHANGEONLY: before-page only where the folder changes
  bool printOnDirChangeOnlyAfter = false;  // PRINTONDIRCHANGEONLYAFTER
  bool separatorRequestedOnly = false;   // SEPARATORREQUESTEDONLY: only at the list's separator rows
  bool useNextFilePathInfo = false;      // USENEXTFILEPATHINFO: the after-page describes the next row
  bool actionAfterFileActionFirst = false;  // ACTIONAFTERFILEACTIONFIRST: the after-page comes first

  bool operator==(const SeparatorSetup&) const = default;
};

// Dialog 190 "Printers - Load Balancing": ten slots and the round-robin flag
// (its Balanced Printers text is printers/load_balancing.h).
struct LoadBalancingSetup {
  struct Slot {
    std::string printer;
    std::string settingsFile;
    int queueLimit = 0;
  };
  std::array<Slot, 10> slots;
  int roundRobin = 0;
};

// Records of the print-to and conversion option dialogs (printfile.ini,
// printpdf.ini, printxps.ini, pdfcolorprinters.ini, conversion.ini). Their
// fields are the printer subsystem's.
// How the program answers the save window of a print-to-file, PDF or XPS
// printer driver (printfile.ini, printpdf.ini, printxps.ini; keys in the
// comments).
struct PrintToOutputOptions {
  std::string EXTENSION;            // "EXTENSION": of the saved file, with its dot
  std::string PATH;                 // "PATH": folder that receives the saved files
  std::string WINDOWNAME;           // "WINDOWNAME": title of the save window; empty: not looked for
  int USESOURCEPATH = 0;            // "USESOURCEPATH" (PDF and XPS): the document's own folder instead of PATH
  unsigned char OVERWRITE = 1;      // "OVERWRITE": an existing file is replaced...
  unsigned char VERSIONFILE = 0;    // "VERSIONFILE": ...or stays and the new one is numbered
};
struct PrintToFileSetup : PrintToOutputOptions {};
struct PrintToPdfSetup : PrintToOutputOptions {};
struct PrintToXpsSetup : PrintToOutputOptions {};
// The PDF colour printers (pdfcolorprinters.ini; keys in the comments): a
// PDF's pages without colour print on one printer, those with colour on
// another. The window holds the saved setup and the working copy the print
// engine reads, which a monitored row's colour options may override.
struct PdfColorPrinterSetup {
  int activate = 0;          // "PDC_ACTIVATE": split PDF files by colour
  std::string printerBw;     // "PDC_PRINTERBW": empty, the part is not printed
  std::string printerColor;  // "PDC_PRINTERCOLOR"
  std::string prsBw;         // "PDC_PRSBW": ".prs" loaded before the black-and-white part
  std::string prsColor;      // "PDC_PRSCOLOR"
  int colorPrintAll = 0;     // "PDC_COLORPRINTALL": any colour page prints the whole PDF in colour
  bool operator==(const PdfColorPrinterSetup&) const = default;
};
// Which kinds of document become PDF before they print, where a copy of each
// converted PDF goes, and the page size each converter uses. The comment after
// each stored field is its key in conversion.ini. Sizes are whole points
// (1/72 inch) except the web page row, which is in millimetres; 0 leaves the
// size to the converter. Flags hold 0 or 1.
struct ConversionOptions {
  int HTM = 1;                  // "HTM": web pages, .htm/.html files and web addresses
  int JPEG = 0;                 // "JPEG": bmp, jpeg, png, gif, wmf and emf images
  int TXT = 0;                  // "TXT": txt and lst text files
  int WORD = 0;                 // "WORD": Word documents
  std::string PDFDIR;           // "PDFDIR": folder for a copy of each converted PDF; empty: no copy
  int EXCEL = 0;                // "EXCEL": Excel workbooks
  int TIFF = 0;                 // "TIFF": TIFF images
  int IMAGEWIDTH = 0;           // "IMAGEWIDTH"
  int IMAGEHEIGHT = 0;          // "IMAGEHEIGHT"
  int TIFFAUTOROTATE = 0;       // "TIFFAUTOROTATE"
  int TIFFFITTOPAGE = 0;        // "TIFFFITTOPAGE"
  int TIFFSTRETCHTOPAGE = 0;    // "TIFFSTRETCHTOPAGE"
  int TXTHEIGHT = 0;            // "TXTHEIGHT"
  int TIFFHEIGHT = 0;           // "TIFFHEIGHT"
  int TIFFWIDTH = 0;            // "TIFFWIDTH"
  int TXTWIDTH = 0;             // "TXTWIDTH"
  int IMAGESTRETCHTOPAGE = 0;   // "IMAGESTRETCHTOPAGE"
  int IMAGEFITTOPAGE = 0;       // "IMAGEFITTOPAGE"
  int IMAGEAUTOROTATE = 0;      // "IMAGEAUTOROTATE"
  int DOCHEIGHT = 0;            // "DOCHEIGHT"
  int DOCWIDTH = 0;             // "DOCWIDTH"
  double HTMLHEIGHT = 0;        // "HTMLHEIGHT", millimetres
  double HTMLWIDTH = 0;         // "HTMLWIDTH", millimetres
  double HTMLMARGINS = 0;       // "HTMLMARGINS", millimetres
  double HTMLZOOM = 100;        // "HTMLZOOM", percent
  // The dialog's page-size names: never stored, derived from the sizes each
  // time the dialog opens.
  std::string HtmlSizeName = "Custom";
  std::string ImageSizeName = "Custom";
  std::string TiffSizeName = "Custom";
  std::string TxtSizeName = "Custom";
  std::string DocSizeName = "Custom";
  int MHT = 0;                  // "MHT": MHT web archives (1 after every load)
  int ConvertDwg = 0;           // not stored: DWG and DXF drawings, 1 after every load
  std::string DwgSizeName;
  int DWGHEIGHT = 0;            // "DWGHEIGHT"
  int DWGWIDTH = 0;             // "DWGWIDTH"
  unsigned char ShowWqxSetup = 0;  // the WQX add-on module is loaded: show "WQX Setup"
};
// Dialog 218, the printer view.
struct PrinterView {};

class PrinterServices {
 public:
  virtual ~PrinterServices() = default;
  virtual int LoadSeparatorSetup() = 0;
  virtual void LoadPrintFileSettings() = 0;
  virtual void LoadPrintPdfSettings() = 0;
  virtual void LoadPrintXpsSettings() = 0;
  virtual void LoadPdfColorPrinters() = 0;
  virtual void LoadConversionSettings() = 0;
  virtual void SavePdfColorPrinters() = 0;
  virtual void CheckForIEError(const std::string& path) = 0;
  virtual void OnPrinterSetup() = 0;
  // The main printer settings object of the window:
  // takes the system default printer (failures are traced, the caller goes on);
  virtual void CopyDefaultMfcPrinter2() = 0;
  // the printer name it holds ("printer not set..." while it has none);
  virtual std::string GetPrinterName() = 0;
  // writes its settings as a ".prs" file;
  // 0 when the ".prs" file was written, else the system's error number.
  virtual int SavePrinterSettings(const std::string& prsPath) = 0;
  // reads a ".prs" file into it, writes it into that printer's defaults and
  // makes that printer the system default; 0 or a system error number.
  virtual int LoadPrinterSettings(const std::string& prsPath) = 0;
  // One setting of the current printer's defaults; each returns what the
  // printer settings object returns.
  virtual int SetCopies(int copies) = 0;
  virtual int SetDuplex(int duplex) = 0;
  virtual int SetPaperSize(int paperSize) = 0;
  // 8 remembers the orientation, 9 restores the remembered one.
  virtual int SetPaperOrientation(int orientation) = 0;
  virtual int GetPaperOrientation() = 0;
  virtual int SetPaperColor(int color) = 0;  // 1 monochrome, 2 colour
  virtual int SetPaperScale(int percent) = 0;
  // Selects the paper bin a ".tra" file names (or, without the file, the bin
  // named like the file); 1 set, 0 not, -1 no printer.
  virtual int LoadTrayFile(const std::string& traPath) = 0;
  // 1 set, 0 no tray of that name, -1 no printer.
  virtual int SetTrayByName(const std::string& tray) = 0;
  // Makes the printer the user's default destination and takes it as the
  // current printer; the record's printerStatus says how it went.
  virtual int SetDefaultPrinter(const std::string& printer) = 0;
};

}  // namespace tkr
