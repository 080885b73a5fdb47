// A file's rows cut into pieces of every size, made on one to three threads and put together,
// give exactly what the same rows read in turn give: rows, skipped rows, warnings and the
// encoding's change, in order, with their lines. Where a cut may fall badly the pieces stop and
// the rest is read in turn, as the batch does.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "rows_as_text.h"

namespace gerador::cli {
namespace {

using testing::Made;

class RowsFile {
 public:
  explicit RowsFile(const std::string& rows,
                    const std::string& header = "fabricante,ip,canal,local\n") {
    static int count = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Named after the test: ctest runs tests side by side, each in a process of its own.
    path_ = ::testing::TempDir() + "rows-in-pieces-" + test->name() + "-" +
            std::to_string(++count) + ".csv";
    std::ofstream(path_, std::ios::binary) << header << rows;
  }
  ~RowsFile() { std::remove(path_.c_str()); }
  RowsFile(const RowsFile&) = delete;
  RowsFile& operator=(const RowsFile&) = delete;

  // threads 0: every row read in turn.
  Made Make(unsigned threads, std::uint64_t pieceSize, bool shareEncoding = true) const {
    return testing::MakeRows(path_, threads, pieceSize, shareEncoding);
  }

 private:
  std::string path_;
};

std::string Rows(int count, const std::string& row) {
  std::string rows;
  for (int i = 0; i < count; ++i) {
    std::string r = row;
    for (std::size_t at; (at = r.find('#')) != std::string::npos;)
      r.replace(at, 1, std::to_string(i));
    rows += r;
  }
  return rows;
}

struct Case {
  const char* name;
  std::string rows;
  // Whether some cut falls where the pieces must stop (at the smallest pieces at least).
  bool stops;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain rows, CR LF among them, the last without a line break",
       Rows(30, "1,10.0.0.#,#,sala #\n") + Rows(5, "2,h#,1,b\r\n") + "3,h,1,fim", false},
      {"a line longer than many pieces among short ones",
       Rows(5, "1,h#,1,x\n") + "1,h,1," + std::string(300, 'y') + "\n" + Rows(5, "1,g#,2,z\n"),
       false},
      {"blank lines, a wrong count of fields, broken quotes, a date and blanks around a cell",
       Rows(4, "1,h#,1,a\n\n") + "1,h\n1,h,1,a\"b\n1,h,1,\"a\"b\n1,h,16/jan,x\n 1 ,h, 2,x\n" +
           Rows(4, "1,'1-#,1,a\n"),
       false},
      {"quoted cells holding line breaks and quotes, a warning said once a run among them",
       Rows(12, "1,h#,1,\"sala\ncom quebra #\"\n1,h#,2,\"com \"\"aspas\"\"\"\n") +
           Rows(6, "1,h#,uma vez,\"x\ny\"\n"),
       false},
      {"a quoted cell longer than many pieces, holding line breaks",
       Rows(4, "1,h#,1,a\n") + "1,h,1,\"" + Rows(40, "linha #\n") + "\"\n" + Rows(4, "1,g#,2,b\n"),
       false},
      {"a quote never closed at the end", Rows(6, "1,h#,1,a\n") + "1,h,1,\"sem fim\nmais\n", false},
      {"UTF-8, then a row that is not, then Windows-1252, ASCII and rows skipped",
       Rows(6, "1,h#,1,s\xC3\xA9#\n") + "1,h,1,s\xE9nha\n" +
           Rows(6, "1,h#,1,\xC3\xA9#\n1,a,1,b\n1,short\n"),
       false},
      // A piece that begins inside the quoted cell reads a row that is not UTF-8 there, which
      // reading in turn skips whole: the pieces after it, taken as Windows-1252, hold only ASCII,
      // and the file turns Windows-1252 only at the row after them.
      {"a row that is not UTF-8 seen only by a piece that began inside a cell",
       Rows(3, "1,h#,1,a\n") + "1,h,1,\"x\n1,h,1,\xE9\nab\"z\n" + Rows(8, "1,g#,1,b\n") +
           "1,h,1,s\xE9nha\n" + Rows(3, "1,k#,1,\xE9\n"),
       false},
      {"a warning said once a run, in many pieces", Rows(12, "1,h#,uma vez,x\n1,h#,1,y\n"), false},
      {"rows that fail on a thread of their own",
       Rows(8, "1,h#,1,x\n") + "1,h,falha,x\n" + Rows(8, "1,g#,2,y\n"), true},
      {"no row", "", false},
      {"only blank lines", "\n\n\r\n", false},
  };
  return cases;
}

TEST(RowsInPiecesTest, EveryCutGivesWhatReadingInTurnGives) {
  // Pieces of a byte or a few (each cut somewhere else in a row), longer than most rows, and the
  // batch's own.
  const std::uint64_t sizes[] = {1,  2,  3,  4,  5,  7,  9,   12,  16,
                                 20, 25, 31, 40, 48, 64, 100, 333, 1 << 17};
  for (const Case& c : Cases()) {
    const RowsFile file(c.rows);
    const Made inTurn = file.Make(0, 0);
    int stopped = 0;
    for (unsigned threads : {1u, 2u, 3u}) {
      for (std::uint64_t size : sizes) {
        // Each piece made as the pieces before found the text, and each as the header did: a
        // piece taken before the text changed is made again, which otherwise only a race shows.
        for (bool shareEncoding : {true, false}) {
          const Made inPieces = file.Make(threads, size, shareEncoding);
          const std::string what = std::string(c.name) + ", pieces of " + std::to_string(size) +
                                   " on " + std::to_string(threads) +
                                   (shareEncoding ? "" : ", each from the header's encoding");
          ASSERT_EQ(inPieces.out, inTurn.out) << what;
          ASSERT_EQ(inPieces.err, inTurn.err) << what;
          ASSERT_EQ(inPieces.anyRow, inTurn.anyRow) << what;
          stopped += inPieces.inTurnAfter;
        }
      }
    }
    // Either way is taken where it should be: a test that never stops, or always does, would
    // not show the other way right.
    if (c.stops) {
      EXPECT_GT(stopped, 0) << c.name;
    } else {
      EXPECT_EQ(stopped, 0) << c.name;
    }
  }
}

TEST(RowsInPiecesTest, AHeaderThatIsNotUtf8IsReadAsThePiecesGoOn) {
  // The header decided the encoding: every piece reads its rows as Windows-1252 from the start.
  const RowsFile file(Rows(10, "1,h#,1,\xE7\xE3o #\n1,h,1,\xC3\xA9\n"),
                      "fabricante,ip,canal,observa\xE7\xE3o\n");
  const Made inTurn = file.Make(0, 0);
  ASSERT_NE(inTurn.out.find("Windows-1252 desde 1"), std::string::npos);
  for (std::uint64_t size : {1, 7, 30, 1 << 17}) {
    const Made inPieces = file.Make(2, size);
    EXPECT_EQ(inPieces.out, inTurn.out) << size;
    EXPECT_FALSE(inPieces.inTurnAfter) << size;
  }
}

}  // namespace
}  // namespace gerador::cli
