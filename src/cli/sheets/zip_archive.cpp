#include "cli/sheets/zip_archive.h"

#include <zlib.h>

#include <algorithm>

namespace gerador::cli {
namespace {

// The records' signatures and sizes (APPNOTE.TXT 4.3.7, 4.3.12, 4.3.15, 4.3.16).
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kMostCommentBytes = 0xFFFF;
// General purpose flags (4.4.4): encrypted, strongly encrypted; method 99 is AES (WinZip).
constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kStrongEncryption = 0x0040;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kAes = 99;
constexpr std::size_t kPiece = std::size_t{64} << 10;

constexpr const char* kProtected =
    "a planilha está protegida por senha: abra-a, salve uma cópia sem senha e dê essa cópia";

std::uint16_t U16(std::string_view b, std::uint64_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t U32(std::string_view b, std::uint64_t at) {
  return U16(b, at) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}

// "64 MiB", or in bytes where that would round (the bounds tests give).
std::string Mib(std::uint64_t bytes) {
  return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                : std::to_string(bytes) + " bytes";
}

ZipError Malformed(const std::string& what) {
  return ZipError("o arquivo ZIP da planilha está danificado (" + what +
                  "): abra-o e salve-o de novo");
}

// The end of central directory record: the last one whose comment ends the file.
std::uint64_t FindEnd(std::string_view b) {
  if (b.size() < kEndSize) throw Malformed("curto demais");
  const std::uint64_t last = b.size() - kEndSize;
  const std::uint64_t first = last > kMostCommentBytes ? last - kMostCommentBytes : 0;
  for (std::uint64_t at = last + 1; at-- > first;) {
    if (U32(b, at) == kEndOfDirectory && at + kEndSize + U16(b, at + 20) == b.size()) return at;
  }
  throw Malformed("sem o diretório do fim: cortado?");
}

}  // namespace

ZipArchive::ZipArchive(std::string bytes, ZipBounds bounds)
    : bytes_(std::move(bytes)), bounds_(bounds) {
  const std::string_view b = bytes_;
  if (b.size() > bounds_.archive) {
    throw ZipError("a planilha tem mais de " + Mib(bounds_.archive));
  }
  const std::uint64_t end = FindEnd(b);
  if (end >= kZip64LocatorSize && U32(b, end - kZip64LocatorSize) == kZip64Locator) {
    throw ZipError("a planilha está em ZIP64, que não é lido: salve-a de novo num arquivo menor");
  }
  const std::uint16_t disk = U16(b, end + 4), directoryDisk = U16(b, end + 6);
  const std::uint16_t onDisk = U16(b, end + 8), count = U16(b, end + 10);
  const std::uint32_t directorySize = U32(b, end + 12), directoryAt = U32(b, end + 16);
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF) {
    throw ZipError("a planilha está em ZIP64, que não é lido: salve-a de novo num arquivo menor");
  }
  if (disk != 0 || directoryDisk != 0 || onDisk != count) {
    throw ZipError("o ZIP está dividido em partes: junte-as num arquivo só");
  }
  if (count > bounds_.members) {
    throw ZipError("o ZIP tem mais de " + std::to_string(bounds_.members) + " arquivos dentro");
  }
  if (std::uint64_t{directoryAt} + directorySize > end)
    throw Malformed("diretório fora do arquivo");

  struct Span {
    std::uint64_t from, to;
  };
  std::vector<Span> spans;
  std::uint64_t at = directoryAt;
  const std::uint64_t directoryEnd = std::uint64_t{directoryAt} + directorySize;
  for (std::size_t i = 0; i < count; ++i) {
    if (at + kCentralHeaderSize > directoryEnd || U32(b, at) != kCentralHeader) {
      throw Malformed("diretório com " + std::to_string(i) + " de " + std::to_string(count) +
                      " arquivos");
    }
    const std::uint16_t flags = U16(b, at + 8), method = U16(b, at + 10);
    const std::uint64_t nameSize = U16(b, at + 28), extraSize = U16(b, at + 30),
                        commentSize = U16(b, at + 32);
    const std::uint64_t headerEnd = at + kCentralHeaderSize + nameSize + extraSize + commentSize;
    if (headerEnd > directoryEnd) throw Malformed("nome fora do diretório");
    ZipMember m;
    m.name.assign(b.substr(at + kCentralHeaderSize, nameSize));
    m.method = method;
    m.crc = U32(b, at + 16);
    m.compressedSize = U32(b, at + 20);
    m.size = U32(b, at + 24);
    const std::uint16_t startDisk = U16(b, at + 34);
    const std::uint64_t local = U32(b, at + 42);
    at = headerEnd;

    if ((flags & (kEncrypted | kStrongEncryption)) != 0 || method == kAes) {
      throw ZipError(kProtected);
    }
    if (m.compressedSize == 0xFFFFFFFF || m.size == 0xFFFFFFFF || local == 0xFFFFFFFF) {
      throw ZipError("a planilha está em ZIP64, que não é lido: salve-a de novo num arquivo menor");
    }
    if (startDisk != 0) throw ZipError("o ZIP está dividido em partes: junte-as num arquivo só");
    if (method != kStored && method != kDeflated) {
      throw ZipError("\"" + m.name + "\" está comprimido pelo método " + std::to_string(method) +
                     ", que não é lido (só sem compressão e deflate): salve a planilha de novo");
    }
    if (m.size > bounds_.member) {
      throw ZipError("\"" + m.name + "\" tem mais de " + Mib(bounds_.member) + " descomprimido");
    }
    if (method == kStored && m.compressedSize != m.size)
      throw Malformed("tamanhos de \"" + m.name + "\"");
    // Its local header, whose own name and extra field lengths say where the data starts.
    if (local + kLocalHeaderSize > directoryAt || U32(b, local) != kLocalHeader) {
      throw Malformed("cabeçalho de \"" + m.name + "\"");
    }
    const std::uint64_t localName = U16(b, local + 26), localExtra = U16(b, local + 28);
    m.dataOffset = local + kLocalHeaderSize + localName + localExtra;
    if (m.dataOffset + m.compressedSize > directoryAt ||
        b.substr(local + kLocalHeaderSize, localName) != m.name) {
      throw Malformed("dados de \"" + m.name + "\"");
    }
    if (Find(m.name) != nullptr) throw Malformed("\"" + m.name + "\" duas vezes");
    spans.push_back({local, m.dataOffset + m.compressedSize});
    members_.push_back(std::move(m));
  }
  if (at != directoryEnd) throw Malformed("diretório maior que os seus arquivos");
  // Two members sharing bytes would make one file's data another's: a ZIP bomb's trick.
  std::sort(spans.begin(), spans.end(),
            [](const Span& x, const Span& y) { return x.from < y.from; });
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].from < spans[i - 1].to) throw Malformed("arquivos sobrepostos");
  }
}

const ZipMember* ZipArchive::Find(std::string_view name) const {
  for (const ZipMember& m : members_) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

struct ZipArchive::Reader::Inflating {
  z_stream z{};
  ~Inflating() { inflateEnd(&z); }
};

ZipArchive::Reader::Reader(ZipArchive& archive, const ZipMember& member)
    : archive_(archive),
      member_(member),
      data_(std::string_view(archive.bytes_).substr(member.dataOffset, member.compressedSize)),
      crc_(crc32(0L, Z_NULL, 0)) {
  if (member.method == kDeflated) {
    auto inflating = std::make_unique<Inflating>();
    if (inflateInit2(&inflating->z, -MAX_WBITS) != Z_OK) {
      throw ZipError("sem memória para descomprimir");
    }
    inflating_ = std::move(inflating);
    inflating_->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data_.data()));
    inflating_->z.avail_in = static_cast<uInt>(data_.size());
    out_.resize(kPiece);
  }
}

ZipArchive::Reader::~Reader() = default;

std::string_view ZipArchive::Reader::Hand(const char* from, std::size_t size) {
  produced_ += size;
  archive_.inflated_ += size;
  if (produced_ > member_.size) throw Malformed("\"" + member_.name + "\" maior que o declarado");
  if (archive_.inflated_ > archive_.bounds_.inflated) {
    throw ZipError("a planilha passa de " + Mib(archive_.bounds_.inflated) + " descomprimida");
  }
  crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(from), static_cast<uInt>(size));
  return std::string_view(from, size);
}

std::string_view ZipArchive::Reader::Next() {
  while (!ended_) {
    if (!inflating_) {
      if (storedAt_ < data_.size()) {
        const std::string_view part = data_.substr(storedAt_, kPiece);
        storedAt_ += part.size();
        return Hand(part.data(), part.size());
      }
      ended_ = true;
      break;
    }
    z_stream& z = inflating_->z;
    // At most one byte past the declared size is made: enough to tell it is longer.
    const std::uint64_t room = std::min<std::uint64_t>(out_.size(), member_.size - produced_ + 1);
    z.next_out = reinterpret_cast<Bytef*>(out_.data());
    z.avail_out = static_cast<uInt>(room);
    const uInt before = z.avail_in;
    const int result = inflate(&z, Z_NO_FLUSH);
    const std::size_t made = static_cast<std::size_t>(room - z.avail_out);
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR) {
      throw Malformed("\"" + member_.name + "\" corrompido");
    }
    if (result == Z_STREAM_END) {
      if (z.avail_in != 0) throw Malformed("\"" + member_.name + "\" com bytes a mais");
      ended_ = true;
    } else if (made == 0 && z.avail_in == before) {
      throw Malformed("\"" + member_.name + "\" cortado");
    }
    if (made > 0) return Hand(out_.data(), made);
  }
  if (produced_ != member_.size) throw Malformed("\"" + member_.name + "\" menor que o declarado");
  if (crc_ != member_.crc) throw Malformed("CRC de \"" + member_.name + "\"");
  return {};
}

std::string ZipArchive::ReadAll(const ZipMember& member, std::uint64_t most) {
  if (member.size > most) {
    throw ZipError("\"" + member.name + "\" tem mais de " + Mib(most) + " descomprimido");
  }
  std::string all;
  all.reserve(member.size);
  Reader reader(*this, member);
  for (std::string_view piece = reader.Next(); !piece.empty(); piece = reader.Next()) all += piece;
  return all;
}

}  // namespace gerador::cli
