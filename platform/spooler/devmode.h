#pragma once
// The two blocks printer settings travel in: a DEVMODE (paper, orientation,
// copies, colour, duplex, paper source and private bytes) and a DEVNAMES
// (driver, device and port names), kept byte for byte in the layout Windows
// gives them, so that settings files written on either system read on the
// other. The private bytes after the public DEVMODE carry the CUPS options that
// the public fields cannot name (the paper source's option).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tkr::spooler {

using Block = std::vector<std::uint8_t>;
using Options = std::vector<std::pair<std::string, std::string>>;

// The public ANSI DEVMODE: its size and the byte offsets of its fields.
inline constexpr std::size_t kDevModeSize = 156;
inline constexpr std::size_t kDeviceNameSize = 32;
enum DevModeOffset : std::size_t {
  kDmDeviceName = 0,
  kDmSpecVersion = 32,
  kDmDriverVersion = 34,
  kDmSize = 36,
  kDmDriverExtra = 38,
  kDmFields = 40,
  kDmOrientation = 44,
  kDmPaperSize = 46,
  kDmPaperLength = 48,
  kDmPaperWidth = 50,
  kDmScale = 52,
  kDmCopies = 54,
  kDmDefaultSource = 56,
  kDmPrintQuality = 58,
  kDmColor = 60,
  kDmDuplex = 62,
  kDmYResolution = 64,
  kDmTTOption = 66,
  kDmCollate = 68,
  kDmFormName = 70,
};
// dmFields bits.
inline constexpr std::uint32_t kDmFieldOrientation = 0x1, kDmFieldPaperSize = 0x2, kDmFieldScale = 0x10,
                               kDmFieldCopies = 0x100, kDmFieldDefaultSource = 0x200, kDmFieldColor = 0x800,
                               kDmFieldDuplex = 0x1000;
inline constexpr std::uint16_t kDmSpecVersion0401 = 0x0401;

std::uint16_t ReadU16(const Block& b, std::size_t at);  // 0 when outside the block
std::uint32_t ReadU32(const Block& b, std::size_t at);
void WriteU16(Block& b, std::size_t at, std::uint16_t v);  // ignored outside the block
void WriteU32(Block& b, std::size_t at, std::uint32_t v);

// A 16-bit DEVMODE field, widened with its sign.
int DevModeField(const Block& devMode, DevModeOffset field);
void SetDevModeField(Block& devMode, DevModeOffset field, int value);  // keeps the low 16 bits

// The device name up to its first zero byte or the field's end.
std::string DevModeDeviceName(const Block& devMode);

// True when the block holds the public DEVMODE and is at least as long as
// its own dmSize plus dmDriverExtra.
bool DevModeFits(const Block& devMode);
// True when the block holds the four offsets and each points at a name that
// ends with a zero byte inside the block.
bool DevNamesFits(const Block& devNames);

// The device's DEVMODE as a driver makes it from the destination's option
// values (copies, sides, orientation-requested, print-color-mode, media,
// scaling) and its paper source (bin number, with the option that selects it).
// A paper the destination names without a code here (or does not name) gets
// paper size 0: no code stands for it, and none may be written in its place.
struct SourceChoice {
  int number = 0;
  std::string option;  // "media-source" or "InputSlot"
  std::string value;
};
Block MakeDevMode(const std::string& deviceName, const Options& destinationOptions, const SourceChoice& source);

// The CUPS options that a DEVMODE stands for: one per field named in dmFields
// (copies, sides, orientation-requested, print-color-mode, media, scaling) and
// the paper source option carried in the private bytes.
Options DevModeToOptions(const Block& devMode);
// What to write into a destination's user defaults so that it gives `wanted`
// where it gives `current` now: the options of the fields `wanted` names whose
// values differ, nothing else. An empty value drops the user's own value of
// that option: `wanted` holds what a destination that names none of it shows
// (one copy, one-sided, portrait, colour, 100 %, its own paper and source).
Options DevModeChanges(const Block& wanted, const Block& current);
// The paper source option kept in the private bytes (empty when none).
SourceChoice DevModeSource(const Block& devMode);
void SetDevModeSource(Block& devMode, const SourceChoice& source);

// DEVNAMES: four 16-bit values (driver, device, port offsets, default flags),
// then the three zero-terminated names.
Block MakeDevNames(const std::string& driver, const std::string& device, const std::string& port, bool isDefault);
std::string DevNamesDevice(const Block& devNames);  // empty when the block does not fit
std::string DevNamesPort(const Block& devNames);

// Paper size codes and their PWG media names (empty / 0 when not known).
std::string PaperSizeToMedia(int code);
int MediaToPaperSize(const std::string& media);

}  // namespace tkr::spooler
