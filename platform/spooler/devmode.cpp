/*
 * Builds and reads DEVMODE and DEVNAMES blocks as raw little-endian bytes and translates them to
 * and from CUPS option lists. MakeDevMode turns option values into fields and DevModeToOptions
 * turns fields back into options; DevModeChanges puts both of its blocks through the latter and
 * compares the results. The paper source's number sits in a public field, but the option selecting
 * it follows the public part, found through dmSize and dmDriverExtra, so dmSize must be set before
 * the source is stored. No mutable state is shared: everything travels in the blocks.
 */
#include "platform/spooler/devmode.h"

#include <algorithm>
#include <cstring>

#include "platform/core/ascii_case.h"

namespace tkr::spooler {
namespace {

constexpr char kPrivateMagic[] = "TKRC";  // starts the private bytes we write

struct PaperName {
  int code;
  const char* media;
};
// Searched in both directions. Each code and each name occurs once, so a paper listed here
// survives the trip from name to code and back.
constexpr PaperName kPapers[] = {
    {1, "na_letter_8.5x11in"},         {3, "na_ledger_11x17in"},        {5, "na_legal_8.5x14in"},
    {7, "na_executive_7.25x10.5in"},   {8, "iso_a3_297x420mm"},         {9, "iso_a4_210x297mm"},
    {11, "iso_a5_148x210mm"},          {12, "jis_b4_257x364mm"},        {13, "jis_b5_182x257mm"},
    {20, "na_number-10_4.125x9.5in"},  {27, "iso_dl_110x220mm"},        {28, "iso_c5_162x229mm"},
    {66, "iso_a2_420x594mm"},          {70, "iso_a6_105x148mm"},
};

// Common short names that destinations give as their media default.
int ShortMediaName(const std::string& media) {
  static const std::pair<const char*, int> kShort[] = {{"letter", 1}, {"legal", 5}, {"a4", 9}, {"a3", 8},
                                                       {"a5", 11},    {"a6", 70},   {"executive", 7}};
  // Case is ignored but the whole name must match: "A4" gives 9, while "a4-plus" gives 0.
  const std::string lower = AsciiLower(media);
  for (const auto& [name, code] : kShort)
    if (lower == name) return code;
  return 0;
}

// The first match wins. An absent option and one with an empty value look the same to callers, who
// then use their default.
std::string Find(const Options& options, const std::string& name) {
  for (const auto& [n, v] : options)
    if (n == name) return v;
  return {};
}

std::string NameAt(const Block& b, std::uint16_t offset) {
  if (offset >= b.size()) return {};
  const auto* start = reinterpret_cast<const char*>(b.data()) + offset;
  // The search stops at the block's end, so a name without its zero byte yields an empty string
  // instead of a read past the block.
  const void* end = std::memchr(start, 0, b.size() - offset);
  if (!end) return {};
  return std::string(start, static_cast<const char*>(end));
}

}  // namespace

std::uint16_t ReadU16(const Block& b, std::size_t at) {
  if (at + 2 > b.size()) return 0;
  // Low byte first: the bytes 9C 00 read as 156.
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t ReadU32(const Block& b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  // Each byte is widened before shifting; otherwise it would promote to a signed int, and a top
  // byte of 0x80 or more shifted by 24 would not fit.
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void WriteU16(Block& b, std::size_t at, std::uint16_t v) {
  if (at + 2 > b.size()) return;
  b[at] = static_cast<std::uint8_t>(v & 0xff);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void WriteU32(Block& b, std::size_t at, std::uint32_t v) {
  if (at + 4 > b.size()) return;
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
}

int DevModeField(const Block& devMode, DevModeOffset field) {
  return static_cast<std::int16_t>(ReadU16(devMode, field));
}

void SetDevModeField(Block& devMode, DevModeOffset field, int value) {
  WriteU16(devMode, field, static_cast<std::uint16_t>(value & 0xffff));
}

std::string DevModeDeviceName(const Block& devMode) {
  std::size_t n = std::min(devMode.size(), kDeviceNameSize);
  const auto* start = reinterpret_cast<const char*>(devMode.data());
  // An empty block may have a null data pointer, so memchr is not called for it.
  const void* end = n ? std::memchr(start, 0, n) : nullptr;
  return std::string(start, end ? static_cast<const char*>(end) : start + n);
}

bool DevModeFits(const Block& devMode) {
  // Both length fields and dmFields must be present first, since ReadU16 gives 0 outside the block
  // and a truncated block would then seem to need no bytes.
  if (devMode.size() < kDmFields + 4) return false;
  std::size_t own = std::size_t{ReadU16(devMode, kDmSize)} + ReadU16(devMode, kDmDriverExtra);
  return devMode.size() >= own;
}

bool DevNamesFits(const Block& devNames) {
  if (devNames.size() < 8) return false;
  for (std::size_t at : {0, 2, 4}) {
    std::uint16_t offset = ReadU16(devNames, at);
    if (offset >= devNames.size()) return false;
    if (!std::memchr(devNames.data() + offset, 0, devNames.size() - offset)) return false;
  }
  return true;
}

Block MakeDevMode(const std::string& deviceName, const Options& options, const SourceChoice& source) {
  Block b(kDevModeSize, 0);
  // Copies at most 31 bytes; the block starts zeroed, so a longer name is cut and still ends with
  // a zero byte.
  std::memcpy(b.data(), deviceName.data(), std::min(deviceName.size(), kDeviceNameSize - 1));
  WriteU16(b, kDmSpecVersion, kDmSpecVersion0401);
  WriteU16(b, kDmSize, static_cast<std::uint16_t>(kDevModeSize));
  // Marks every field filled below, paper size included even when it is 0, so that DevModeChanges
  // can tell "the destination's own paper" from "not stated".
  WriteU32(b, kDmFields,
           kDmFieldOrientation | kDmFieldPaperSize | kDmFieldScale | kDmFieldCopies | kDmFieldDefaultSource |
               kDmFieldColor | kDmFieldDuplex);

  std::string copies = Find(options, "copies");
  // atoi gives 0 for text that is not a number, which the next line turns into one copy.
  int n = copies.empty() ? 1 : std::atoi(copies.c_str());
  SetDevModeField(b, kDmCopies, n > 0 ? n : 1);

  std::string sides = Find(options, "sides");
  SetDevModeField(b, kDmDuplex, sides == "two-sided-long-edge" ? 2 : sides == "two-sided-short-edge" ? 3 : 1);

  std::string orientation = Find(options, "orientation-requested");
  // Both landscape values, 4 and 5, become 2, so a requested 5 comes back from DevModeToOptions as
  // 4.
  SetDevModeField(b, kDmOrientation, orientation == "4" || orientation == "5" ? 2 : 1);

  std::string color = Find(options, "print-color-mode");
  SetDevModeField(b, kDmColor, color == "monochrome" || color == "process-monochrome" ? 1 : 2);

  int paper = MediaToPaperSize(Find(options, "media"));
  SetDevModeField(b, kDmPaperSize, paper);

  std::string scale = Find(options, "scaling");
  int percent = scale.empty() ? 100 : std::atoi(scale.c_str());
  SetDevModeField(b, kDmScale, percent > 0 ? percent : 100);

  // Must follow the write of dmSize, which it reads to place the private bytes, and it lengthens
  // the block.
  SetDevModeSource(b, source);
  return b;
}

Options DevModeToOptions(const Block& devMode) {
  Options out;
  // In a shorter block the missing fields would read as 0 and turn into settings nobody chose.
  if (devMode.size() < kDevModeSize) return out;
  std::uint32_t fields = ReadU32(devMode, kDmFields);
  if (fields & kDmFieldCopies) out.emplace_back("copies", std::to_string(std::max(1, DevModeField(devMode, kDmCopies))));
  if (fields & kDmFieldDuplex) {
    int d = DevModeField(devMode, kDmDuplex);
    out.emplace_back("sides", d == 2 ? "two-sided-long-edge" : d == 3 ? "two-sided-short-edge" : "one-sided");
  }
  if (fields & kDmFieldOrientation)
    out.emplace_back("orientation-requested", DevModeField(devMode, kDmOrientation) == 2 ? "4" : "3");
  if (fields & kDmFieldColor)
    out.emplace_back("print-color-mode", DevModeField(devMode, kDmColor) == 1 ? "monochrome" : "color");
  if (fields & kDmFieldPaperSize) {
    std::string media = PaperSizeToMedia(DevModeField(devMode, kDmPaperSize));
    // A code missing from the table, 0 included, adds no media option.
    if (!media.empty()) out.emplace_back("media", media);
  }
  if (fields & kDmFieldScale) {
    int scale = DevModeField(devMode, kDmScale);
    if (scale > 0) out.emplace_back("scaling", std::to_string(scale));
  }
  if (fields & kDmFieldDefaultSource) {
    SourceChoice source = DevModeSource(devMode);
    if (!source.option.empty() && !source.value.empty()) out.emplace_back(source.option, source.value);
  }
  return out;
}

Options DevModeChanges(const Block& wanted, const Block& current) {
  Options out;
  if (wanted.size() < kDevModeSize) return out;
  const Options want = DevModeToOptions(wanted);
  const Options now = DevModeToOptions(current);
  // A DEVMODE made from no options shows the defaults: one copy, one-sided, "3", colour, scale 100
  // and no media.
  const Options bare = DevModeToOptions(MakeDevMode({}, {}, {}));
  const std::uint32_t fields = ReadU32(wanted, kDmFields);
  const std::pair<std::uint32_t, const char*> kFieldOptions[] = {
      {kDmFieldCopies, "copies"},          {kDmFieldDuplex, "sides"}, {kDmFieldOrientation, "orientation-requested"},
      {kDmFieldColor, "print-color-mode"}, {kDmFieldScale, "scaling"}, {kDmFieldPaperSize, "media"}};
  for (const auto& [bit, option] : kFieldOptions) {
    if (!(fields & bit)) continue;
    const std::string value = Find(want, option);
    // A scale of 0 names nothing; an unknown paper does (the destination's own).
    if (value.empty() && bit != kDmFieldPaperSize) continue;
    if (value == Find(now, option)) continue;
    // A value equal to the default is written as empty. With 3 copies now, wanting 1 gives
    // copies="" and wanting 2 gives copies="2".
    out.emplace_back(option, value == Find(bare, option) ? std::string() : value);
  }
  if (fields & kDmFieldDefaultSource) {
    const SourceChoice to = DevModeSource(wanted), from = DevModeSource(current);
    if (to.option != from.option || to.value != from.value) {
      // When the selecting option itself changes, the old one is dropped too, or both would
      // remain. Going from media-source=tray-1 to InputSlot=Tray2 gives media-source="" and
      // InputSlot="Tray2".
      if (!from.option.empty() && from.option != to.option) out.emplace_back(from.option, "");
      if (!to.option.empty()) out.emplace_back(to.option, to.value);
    }
  }
  return out;
}

// The private bytes: "TKRC", then "option=value", then a zero byte.
SourceChoice DevModeSource(const Block& devMode) {
  SourceChoice out;
  out.number = DevModeField(devMode, kDmDefaultSource);
  std::size_t size = ReadU16(devMode, kDmSize);
  std::size_t extra = ReadU16(devMode, kDmDriverExtra);
  // The number is returned even when the private bytes are unusable. They need the four marker
  // bytes and at least one more, all inside the block.
  if (size < kDevModeSize || size + extra > devMode.size() || extra < 5) return out;
  const auto* p = reinterpret_cast<const char*>(devMode.data()) + size;
  if (std::memcmp(p, kPrivateMagic, 4) != 0) return out;
  std::string text(p + 4, extra - 4);
  text = text.substr(0, text.find('\0'));
  // Splits at the first equals sign, so the value may contain others.
  std::size_t eq = text.find('=');
  if (eq == std::string::npos) return out;
  out.option = text.substr(0, eq);
  out.value = text.substr(eq + 1);
  return out;
}

void SetDevModeSource(Block& devMode, const SourceChoice& source) {
  if (devMode.size() < kDevModeSize) return;
  std::size_t size = ReadU16(devMode, kDmSize);
  if (size < kDevModeSize) size = kDevModeSize;
  // Cuts off whatever followed the public part, so a second call replaces the earlier source
  // instead of adding to it.
  devMode.resize(size);
  SetDevModeField(devMode, kDmDefaultSource, source.number);
  std::string text;
  if (!source.option.empty()) text = std::string(kPrivateMagic) + source.option + "=" + source.value;
  if (!text.empty()) {
    devMode.insert(devMode.end(), text.begin(), text.end());
    devMode.push_back(0);
  }
  // Counts the marker, text and zero byte. For media-source=tray-1 that is 4 + 19 + 1 = 24, making
  // a 156-byte block 180 bytes long; without an option it is 0.
  WriteU16(devMode, kDmDriverExtra, static_cast<std::uint16_t>(devMode.size() - size));
}

Block MakeDevNames(const std::string& driver, const std::string& device, const std::string& port, bool isDefault) {
  // The header must exist before names are added, because WriteU16 ignores positions outside the
  // block.
  Block b(8, 0);
  auto add = [&b](std::size_t at, const std::string& name) {
    // The offset is the block's size before the name is appended. With "drv", "office" and "lp"
    // the offsets are 8, 12 and 19.
    WriteU16(b, at, static_cast<std::uint16_t>(b.size()));
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
  };
  add(0, driver);
  add(2, device);
  add(4, port);
  WriteU16(b, 6, isDefault ? 1 : 0);
  return b;
}

std::string DevNamesDevice(const Block& devNames) {
  // All three names must be sound, so a bad port offset also makes the device name come back
  // empty.
  return DevNamesFits(devNames) ? NameAt(devNames, ReadU16(devNames, 2)) : std::string();
}

std::string DevNamesPort(const Block& devNames) {
  return DevNamesFits(devNames) ? NameAt(devNames, ReadU16(devNames, 4)) : std::string();
}

std::string PaperSizeToMedia(int code) {
  for (const auto& p : kPapers)
    if (p.code == code) return p.media;
  return {};
}

int MediaToPaperSize(const std::string& media) {
  for (const auto& p : kPapers)
    if (media == p.media) return p.code;
  // Reached when no full name matches exactly, case included; 0 means that the short names do not
  // match either.
  return ShortMediaName(media);
}

}  // namespace tkr::spooler
