// Any rows after a header, cut into pieces of 1 to 64 bytes (the first byte's low bits) and made
// on 1 to 3 threads (its high bits): rows, skipped rows, warnings, the encoding's change and
// whether there was any row are those of the same rows read in turn.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/rows_as_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint64_t pieceSize = (data[0] & 0x3F) + 1;
  const unsigned threads = (data[0] >> 6) % 3 + 1;
  // The pieces are read from a file: one for the process, written again for each input.
  static const std::string path =
      (std::filesystem::temp_directory_path() /
       ("rows-in-pieces-fuzz-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".csv"))
          .string();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "fabricante,ip,canal,local\n";
    file.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  }
  const gerador::testing::Made inTurn = gerador::testing::MakeRows(path, 0, 0);
  const gerador::testing::Made inPieces = gerador::testing::MakeRows(path, threads, pieceSize);
  if (inPieces.out != inTurn.out || inPieces.err != inTurn.err ||
      inPieces.anyRow != inTurn.anyRow) {
    std::abort();
  }
  return 0;
}
