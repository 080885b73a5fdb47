#pragma once

// The members of a ZIP archive (a workbook: .xlsx and .ods are ZIP files), read from its bytes in
// memory as PKWARE's APPNOTE.TXT describes the format: the central directory at the end is the
// truth (a member's local header may leave its sizes to a data descriptor, flag 0x08, as
// LibreOffice writes them). Only what a workbook needs is taken: members stored or deflated,
// neither encrypted nor ZIP64, and every size, count and offset is checked against the archive
// and against a bound before a byte is inflated.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gerador::cli {

// Bounds of what a workbook may hold.
inline constexpr std::uint64_t kMostArchiveBytes = std::uint64_t{256} << 20;   // the whole file
inline constexpr std::uint64_t kMostMemberBytes = std::uint64_t{64} << 20;     // one, inflated
inline constexpr std::uint64_t kMostInflatedBytes = std::uint64_t{512} << 20;  // all read, inflated
inline constexpr std::size_t kMostMembers = 10000;

// The archive cannot be read as a workbook; what() says why, in the user's words.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bounds one archive is read within; tests give smaller ones.
struct ZipBounds {
  std::uint64_t archive = kMostArchiveBytes;
  std::uint64_t member = kMostMemberBytes;
  std::uint64_t inflated = kMostInflatedBytes;
  std::size_t members = kMostMembers;
};

struct ZipMember {
  std::string name;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;        // inflated, as the directory declares it
  std::uint64_t dataOffset = 0;  // where its compressed bytes start
};

class ZipArchive {
 public:
  // Reads the directory. Throws ZipError for an archive that is malformed, encrypted, ZIP64,
  // spans disks, uses another method, has members that overlap or repeat a name, or passes a
  // bound.
  explicit ZipArchive(std::string bytes, ZipBounds bounds = {});

  const std::vector<ZipMember>& members() const { return members_; }
  // The member of this name, or nullptr.
  const ZipMember* Find(std::string_view name) const;

  // A member's bytes, in pieces of at most 64 KiB as they are inflated.
  class Reader {
   public:
    Reader(ZipArchive& archive, const ZipMember& member);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The next piece, which holds until the next call; "" at the end. Throws ZipError for data
    // that is corrupt, longer or shorter than declared, or whose CRC-32 differs, and once the
    // archive's inflated bytes pass kMostInflatedBytes.
    std::string_view Next();

   private:
    struct Inflating;
    std::string_view Hand(const char* from, std::size_t size);
    ZipArchive& archive_;
    const ZipMember& member_;
    std::string_view data_;
    std::unique_ptr<Inflating> inflating_;  // for a deflated member
    std::string out_;
    std::size_t storedAt_ = 0;
    std::uint64_t produced_ = 0;
    unsigned long crc_ = 0;
    bool ended_ = false;
  };

  // The whole member, for the small ones (at most `most` bytes inflated).
  std::string ReadAll(const ZipMember& member, std::uint64_t most);

 private:
  std::string bytes_;
  ZipBounds bounds_;
  std::vector<ZipMember> members_;
  std::uint64_t inflated_ = 0;
};

}  // namespace gerador::cli
