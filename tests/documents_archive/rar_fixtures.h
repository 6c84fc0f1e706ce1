#pragma once
// Small RAR archives written byte by byte from the published RAR 4 and RAR 5
// formats. Entries are stored (method "store"), which needs no compressor;
// every header carries its correct CRC, so a reader accepts them as real.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tkr::test::rar {

struct Entry {
  std::string name;     // "/" between folders
  std::string data;
  bool folder = false;
  uint32_t mode = 0;    // Unix mode with its type bits; 0: a plain file or folder
  bool encrypted = false;  // RAR 4 only: the header says so (the data is not)
};

inline uint32_t Crc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

inline void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// 2026-12-16 10:20:30 as a DOS date and time.
constexpr uint32_t kDosTime = ((2026 - 1980) << 25) | (12 << 21) | (16 << 16) | (10 << 11) |
                              (20 << 5) | (30 / 2);
constexpr uint32_t kUnixTime = 1797416430;  // 2026-12-16 10:20:30 UTC

// RAR 4: marker block, main header with `mainFlags`, one file header per entry
// followed by its stored data, and the end-of-archive block.
inline std::string MakeRar4(const std::vector<Entry>& entries, uint16_t mainFlags = 0,
                            const std::string& comment = std::string()) {
  std::string out("Rar!\x1a\x07\x00", 7);
  auto block = [&](const std::string& body) {  // body starts at HEAD_TYPE
    std::string b;
    Put16(b, Crc(body) & 0xFFFF);
    b += body;
    return b;
  };
  std::string main;
  main.push_back(0x73);
  Put16(main, mainFlags);
  Put16(main, 13);
  Put16(main, 0);
  Put32(main, 0);
  out += block(main);
  std::vector<Entry> all = entries;
  if (!comment.empty()) all.insert(all.begin(), Entry{"CMT", comment, false, 0});
  for (const Entry& e : all) {
    const bool service = !comment.empty() && &e == &all.front();
    std::string h;
    h.push_back(service ? 0x7A : 0x74);
    uint16_t flags = 0x8000 | (e.folder ? 0x00E0 : 0) | (e.encrypted ? 0x0004 : 0);
    Put16(h, flags);
    Put16(h, static_cast<uint32_t>(32 + e.name.size()));
    Put32(h, static_cast<uint32_t>(e.data.size()));  // packed size
    Put32(h, static_cast<uint32_t>(e.data.size()));  // unpacked size
    h.push_back(3);                                  // host: Unix
    Put32(h, e.folder ? 0 : Crc(e.data));
    Put32(h, kDosTime);
    h.push_back(service ? 29 : 20);  // version needed
    h.push_back(0x30);               // method: store
    Put16(h, static_cast<uint32_t>(e.name.size()));
    Put32(h, service ? 0 : e.mode ? e.mode : e.folder ? (040000 | 0755) : (0100000 | 0644));
    h += e.name;
    out += block(h);
    out += e.data;
  }
  std::string end;
  end.push_back(0x7B);
  Put16(end, 0x4000);
  Put16(end, 7);
  out += block(end);
  return out;
}

inline void PutVint(std::string& s, uint64_t v) {
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    s.push_back(static_cast<char>(b));
  } while (v);
}

// RAR 5: signature, main header with `archiveFlags`, a file header per entry
// with its stored data, and the end-of-archive header.
inline std::string MakeRar5(const std::vector<Entry>& entries, uint64_t archiveFlags = 0,
                            const std::string& comment = std::string()) {
  std::string out("Rar!\x1a\x07\x01\x00", 8);
  auto header = [&](const std::string& fields) {  // fields start at the header type
    std::string sized;
    PutVint(sized, fields.size());
    sized += fields;
    std::string h;
    Put32(h, Crc(sized));
    return h + sized;
  };
  std::string main;
  PutVint(main, 1);  // main archive header
  PutVint(main, 0);  // header flags
  PutVint(main, archiveFlags);
  out += header(main);
  std::vector<Entry> all = entries;
  if (!comment.empty()) all.insert(all.begin(), Entry{"CMT", comment, false, 0});
  for (const Entry& e : all) {
    const bool service = !comment.empty() && &e == &all.front();
    std::string f;
    PutVint(f, service ? 3 : 2);  // service header (the comment) or file header
    PutVint(f, 0x0002);  // header flags: data area present
    PutVint(f, e.data.size());
    PutVint(f, (e.folder ? 0x0001 : 0) | 0x0002 | (e.folder ? 0 : 0x0004));
    PutVint(f, e.data.size());                        // unpacked size
    PutVint(f, service ? 0 : e.mode ? e.mode : e.folder ? (040000 | 0755) : (0100000 | 0644));
    Put32(f, kUnixTime);
    if (!e.folder) Put32(f, Crc(e.data));
    PutVint(f, 0);  // compression: version 0, method store, smallest dictionary
    PutVint(f, 1);  // host: Unix
    PutVint(f, e.name.size());
    f += e.name;
    out += header(f);
    out += e.data;
  }
  std::string end;
  PutVint(end, 5);
  PutVint(end, 0);
  PutVint(end, 0);
  out += header(end);
  return out;
}

}  // namespace tkr::test::rar
