// Any bytes as a workbook's archive: the directory is read or refused with ZipError, and every
// member it lets through is inflated within its declared size and the archive's bound, or refused
// the same way; nothing else is thrown and nothing is read outside the bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/sheets/zip_archive.h"

using gerador::cli::ZipArchive;
using gerador::cli::ZipBounds;
using gerador::cli::ZipError;
using gerador::cli::ZipMember;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ZipBounds bounds{.archive = 1 << 20, .member = 1 << 18, .inflated = 1 << 19, .members = 64};
  try {
    ZipArchive zip(std::string(reinterpret_cast<const char*>(data), size), bounds);
    std::uint64_t all = 0;
    for (const ZipMember& member : zip.members()) {
      if (member.size > bounds.member) std::abort();
      try {
        ZipArchive::Reader reader(zip, member);
        std::uint64_t produced = 0;
        for (std::string_view piece = reader.Next(); !piece.empty(); piece = reader.Next()) {
          produced += piece.size();
          all += piece.size();
          if (produced > member.size || all > bounds.inflated) std::abort();
        }
        if (produced != member.size) std::abort();  // a member read whole is its declared size
      } catch (const ZipError&) {
      }
    }
  } catch (const ZipError&) {
  }
  return 0;
}
