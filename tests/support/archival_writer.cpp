#include "archival_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

namespace qz5test {

namespace {

using Bytes = std::vector<uint8_t>;

void put_word(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The sector numbers of a track in the order they pass the head.
std::vector<uint32_t> sector_order(uint32_t per_track, unsigned interleave) {
  std::vector<uint32_t> order(per_track, 0);
  uint32_t place = 0;
  for (uint32_t sector = 1; sector <= per_track; ++sector) {
    while (order[place] != 0) place = (place + 1) % per_track;
    order[place] = sector;
    place = (place + interleave) % per_track;
  }
  return order;
}

bool filled(const uint8_t* data, size_t size) {
  return std::all_of(data, data + size, [&](uint8_t b) { return b == data[0]; });
}

// Each track of the layout in turn, with its sectors in their order.
template <typename Track>
void for_each_track(const Bytes& raw, const ArchivalLayout& layout, const ArchivalOptions& options,
                    Track track) {
  if (raw.size() != size_t{layout.cylinders} * layout.heads * layout.per_track * 512) {
    throw std::invalid_argument("the raw image is not of the layout");
  }
  const auto order = sector_order(layout.per_track, options.interleave);
  for (uint32_t cylinder = 0; cylinder < layout.cylinders; ++cylinder) {
    for (uint32_t head = 0; head < layout.heads; ++head) {
      std::vector<uint32_t> present;
      for (uint32_t sector : order) {
        const uint32_t n = (cylinder * layout.heads + head) * layout.per_track + sector - 1;
        if (options.missing.count(n) == 0) present.push_back(sector);
      }
      track(cylinder, head, present, [&](uint32_t sector) {
        const uint32_t n = (cylinder * layout.heads + head) * layout.per_track + sector - 1;
        return std::pair{raw.data() + size_t{n} * 512, options.bad.count(n) != 0};
      });
    }
  }
}

}  // namespace

ArchivalLayout layout_of_kb(unsigned kb) {
  switch (kb) {
    case 360: return {40, 2, 9};
    case 720: return {80, 2, 9};
    case 1200: return {80, 2, 15};
    case 1440: return {80, 2, 18};
  }
  throw std::invalid_argument("no diskette of " + std::to_string(kb) + " KB");
}

void write_bytes_to(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

uint16_t tele_disk_crc(const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    crc ^= static_cast<uint16_t>(bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
  }
  return crc;
}

// A text header up to 1Ah; per track its mode, cylinder, head, sector
// count, size code (2: 512 bytes) and sector map, then a record a sector:
// 1 its bytes, 2 one byte that fills it, 5 and 6 the same read with an error.
Bytes image_disk_file(const Bytes& raw, const ArchivalLayout& layout,
                      const ArchivalOptions& options) {
  const std::string header = "IMD 1.18: 01/02/1990 12:00:00\r\ntest diskette\x1A";
  Bytes out(header.begin(), header.end());
  const uint8_t mode = layout.per_track > 9 ? 3 : 5;  // MFM at 500 or 250 kbit/s
  for_each_track(raw, layout, options, [&](uint32_t cylinder, uint32_t head,
                                           const std::vector<uint32_t>& sectors, auto data_of) {
    out.insert(out.end(), {mode, static_cast<uint8_t>(cylinder), static_cast<uint8_t>(head),
                           static_cast<uint8_t>(sectors.size()), 2});
    for (uint32_t sector : sectors) out.push_back(static_cast<uint8_t>(sector));
    for (uint32_t sector : sectors) {
      const auto [data, bad] = data_of(sector);
      if (filled(data, 512)) {
        out.insert(out.end(), {static_cast<uint8_t>(bad ? 6 : 2), data[0]});
      } else {
        out.push_back(bad ? 5 : 1);
        out.insert(out.end(), data, data + 512);
      }
    }
  });
  return out;
}

// A 12-byte header with its CRC; per track its sector count, cylinder,
// head and CRC byte; per sector its cylinder, head, number, size code,
// flags (02h: read with a CRC error) and data CRC byte, then a data block:
// its length, and 0 with the bytes or 1 with a two-byte pattern repeated.
Bytes tele_disk_file(const Bytes& raw, const ArchivalLayout& layout,
                     const ArchivalOptions& options) {
  Bytes out = {'T', 'D', 0, 0, 0x15, static_cast<uint8_t>(layout.per_track > 9 ? 2 : 0),
               static_cast<uint8_t>(layout.per_track > 9 ? 2 : 1), 0, 0,
               static_cast<uint8_t>(layout.heads)};
  put_word(out, tele_disk_crc(out.data(), 10));
  for_each_track(raw, layout, options, [&](uint32_t cylinder, uint32_t head,
                                           const std::vector<uint32_t>& sectors, auto data_of) {
    const size_t at = out.size();
    out.insert(out.end(), {static_cast<uint8_t>(sectors.size()), static_cast<uint8_t>(cylinder),
                           static_cast<uint8_t>(head)});
    out.push_back(static_cast<uint8_t>(tele_disk_crc(out.data() + at, 3)));
    for (uint32_t sector : sectors) {
      const auto [data, bad] = data_of(sector);
      out.insert(out.end(), {static_cast<uint8_t>(cylinder), static_cast<uint8_t>(head),
                             static_cast<uint8_t>(sector), 2, static_cast<uint8_t>(bad ? 2 : 0),
                             static_cast<uint8_t>(tele_disk_crc(data, 512))});
      if (filled(data, 512)) {
        put_word(out, 5);
        out.push_back(1);
        put_word(out, 256);
        out.insert(out.end(), {data[0], data[0]});
      } else {
        put_word(out, 513);
        out.push_back(0);
        out.insert(out.end(), data, data + 512);
      }
    }
  });
  out.push_back(0xFF);
  return out;
}

}  // namespace qz5test
