#pragma once

// ZIP archives made in the test, as APPNOTE.TXT lays them out, each field open to a lie: what a
// hostile or broken workbook could hold.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gerador::testing {

struct ZipEntry {
  std::string name{};
  std::string data{};
  bool deflate = true;
  std::uint16_t flags = 0;
  int method = -1;                 // the method written; -1: stored or deflated as made
  std::int64_t sizeError = 0;      // added to the size the directory declares
  std::uint32_t crcError = 0;      // xor'ed into the CRC it declares
  std::int64_t compressedCut = 0;  // taken off the compressed bytes (and their declared size)
  bool descriptor = false;         // sizes and CRC left to a data descriptor, as LibreOffice does
  std::string localName{};         // the local header's name, when it should differ
  std::uint16_t startDisk = 0;
  std::int64_t directoryOffset = -1;  // where the directory says its header is; -1: where it is
};

inline void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

inline std::string Deflated(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct ZipLayout {
  std::string comment{};
  bool zip64Locator = false;
  std::uint16_t disk = 0;
  std::int64_t directoryOffsetError = 0;
};

inline std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipLayout& layout = {}) {
  std::string out, directory;
  std::vector<std::uint32_t> offsets;
  for (const ZipEntry& e : entries) {
    std::string data = e.deflate ? Deflated(e.data) : e.data;
    if (e.compressedCut > 0) data.resize(data.size() - static_cast<std::size_t>(e.compressedCut));
    const std::uint16_t method = e.method >= 0 ? static_cast<std::uint16_t>(e.method)
                                               : static_cast<std::uint16_t>(e.deflate ? 8 : 0);
    const std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                         static_cast<uInt>(e.data.size()))) ^
        e.crcError;
    const auto size =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(e.data.size()) + e.sizeError);
    const auto compressed = static_cast<std::uint32_t>(data.size());
    const std::uint16_t flags = e.flags | (e.descriptor ? 0x08 : 0);
    const std::string& localName = e.localName.empty() ? e.name : e.localName;
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, method);
    Put32(out, 0);  // time and date
    Put32(out, e.descriptor ? 0 : crc);
    Put32(out, e.descriptor ? 0 : compressed);
    Put32(out, e.descriptor ? 0 : size);
    Put16(out, static_cast<std::uint32_t>(localName.size()));
    Put16(out, 0);
    out += localName;
    out += data;
    if (e.descriptor) {
      Put32(out, 0x08074b50);
      Put32(out, crc);
      Put32(out, compressed);
      Put32(out, size);
    }
    Put32(directory, 0x02014b50);
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, flags);
    Put16(directory, method);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, compressed);
    Put32(directory, size);
    Put16(directory, static_cast<std::uint32_t>(e.name.size()));
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, e.startDisk);
    Put16(directory, 0);
    Put32(directory, 0);
    const std::size_t index = offsets.size() - 1;
    Put32(directory,
          e.directoryOffset >= 0 ? static_cast<std::uint32_t>(e.directoryOffset) : offsets[index]);
    directory += e.name;
  }
  const auto directoryAt = static_cast<std::uint32_t>(out.size());
  out += directory;
  if (layout.zip64Locator) {
    Put32(out, 0x07064b50);
    out += std::string(16, '\0');
  }
  Put32(out, 0x06054b50);
  Put16(out, layout.disk);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, static_cast<std::uint32_t>(directoryAt + layout.directoryOffsetError));
  Put16(out, static_cast<std::uint32_t>(layout.comment.size()));
  out += layout.comment;
  return out;
}

}  // namespace gerador::testing
