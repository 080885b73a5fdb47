// A file's rows cut into pieces of every size, made on one to three threads and put together,
// give exactly what the same rows read in turn give: rows, skipped rows, warnings and the
// encoding's change, in order, with their lines. Where a cut may fall badly the pieces stop and
// the rest is read in turn, as the batch does.

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch_rows.h"
#include "cli/rows_in_pieces.h"
#include "cli/sheets/csv_reader.h"

namespace gerador::cli {
namespace {

// fabricante, ip, canal and a column kept as it came.
const Request kDefaults = {"", "", "554", "", "", "", "primario"};
const RowLayout kLayout{{kFabricante, kIp, kCanal, kColumnCount}, 1, &kDefaults};

// A row as a line of text, as an address is: its line is only in what is said of it. "uma vez"
// in the channel is a warning said once a run.
std::string RowText(const RequestView& values, std::span<const std::string_view> extra) {
  std::string text;
  for (std::string_view v : values) text += std::string(v) + "|";
  for (std::string_view v : extra) text += std::string(v) + "|";
  return text + "\n";
}

// What reading in turn gives, every event into one stream so that their order shows.
class RowsAsText : public RowHandler {
 public:
  RowsAsText(std::ostream& out, Warnings& warnings) : out_(out), warnings_(warnings) {}
  void Request(const RequestView& values, std::span<const std::string_view> extra, std::string_view,
               long line) override {
    out_ << RowText(values, extra);
    if (values[kCanal] == "uma vez")
      warnings_.SayOnce(0, "uma vez", "uma vez: " + RowText(values, extra), line);
  }
  void Skip(const std::string& why, long line) override {
    out_ << "ignorada " << line << ": " << why << "\n";
  }
  void Warn(const std::string& kind, long line) override { warnings_.Say(kind, line); }
  void EncodingChanged(long line) override { out_ << "Windows-1252 desde " << line << "\n"; }

 private:
  std::ostream& out_;
  Warnings& warnings_;
};

// The same into a piece's log, as a thread's maker keeps it. A row whose channel is "falha"
// fails there (memory run out, say), as it would not in turn.
class PieceAsText : public PieceMaker, private WarningsKeeper {
 public:
  PieceAsText() : warnings_(std::cerr) { warnings_.KeepIn(this); }
  void Into(PieceLog& log) override {
    log_ = &log;
    used_ = pending_ = 0;
  }
  void Request(const RequestView& values, std::span<const std::string_view> extra, std::string_view,
               long line) override {
    if (values[kCanal] == "falha") throw std::bad_alloc();
    const std::string text = RowText(values, extra);
    if (log_->out.size() < used_ + text.size()) log_->out.resize(used_ + text.size());
    log_->out.replace(used_, text.size(), text);
    used_ += text.size();
    pending_ += text.size();
    if (values[kCanal] == "uma vez") warnings_.SayOnce(0, "uma vez", "uma vez: " + text, line);
  }
  void Skip(const std::string& why, long line) override {
    Done();
    log_->Skip(why, line);
  }
  void Warn(const std::string& kind, long line) override { warnings_.Say(kind, line); }
  void EncodingChanged(long line) override {
    Done();
    log_->EncodingChanged(line);
  }
  void Done() override {
    log_->Output(pending_);
    pending_ = 0;
  }

 private:
  void Keep(const std::string& kind, const std::string& text, long line,
            std::size_t onceKey) override {
    Done();
    log_->Warn(kind, text, line, onceKey);
  }

  Warnings warnings_;
  PieceLog* log_ = nullptr;
  std::size_t used_ = 0, pending_ = 0;
};

struct Made {
  std::string out, err;
  bool anyRow = false;
  bool inTurnAfter = false;  // the pieces stopped and the rest was read in turn
};

class RowsFile {
 public:
  explicit RowsFile(const std::string& rows,
                    const std::string& header = "fabricante,ip,canal,local\n") {
    static int count = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = ::testing::TempDir() + "rows-in-pieces-" + test->name() + "-" +
            std::to_string(++count) + ".csv";
    std::ofstream(path_, std::ios::binary) << header << rows;
  }
  ~RowsFile() { std::remove(path_.c_str()); }
  RowsFile(const RowsFile&) = delete;
  RowsFile& operator=(const RowsFile&) = delete;

  // threads 0: every row read in turn.
  Made Make(unsigned threads, std::uint64_t pieceSize) const {
    std::ifstream file(path_, std::ios::binary);
    std::ostringstream out, err;
    Warnings warnings(err);
    RowsAsText rows(out, warnings);
    CsvReader reader(file);
    std::vector<std::string_view> fields;
    reader.Next(fields);
    FileText text;
    if (text.Decode(fields, reader.record())) rows.EncodingChanged(reader.line());
    Made made;
    CsvReader* rest = &reader;
    std::optional<CsvReader> after;
    if (threads > 0) {
      std::istringstream none;
      Environment env{none, out, err, {}, {}, {}, false, {}};
      RowsInPieces pieces({path_, ',', &kLayout, threads,
                           [] { return std::make_unique<PieceAsText>(); }, pieceSize});
      const RowsPlace from{static_cast<std::uint64_t>(file.tellg()) - reader.unread(),
                           reader.nextLine(), text.windows1252()};
      const RowsInPieces::Outcome outcome = pieces.Run(from, rows, warnings, env);
      made.anyRow = outcome.anyRow;
      if (!outcome.rest) {
        warnings.Finish();
        made.out = out.str();
        made.err = err.str();
        return made;
      }
      made.inTurnAfter = true;
      file.clear();
      file.seekg(static_cast<std::streamoff>(outcome.rest->at));
      rest = &after.emplace(file, ',', outcome.rest->line);
      text = FileText(outcome.rest->windows1252);
    }
    made.anyRow = ReadRows(*rest, kLayout, text, rows) || made.anyRow;
    warnings.Finish();
    made.out = out.str();
    made.err = err.str();
    return made;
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
      {"quoted cells holding line breaks and quotes",
       Rows(12, "1,h#,1,\"sala\ncom quebra #\"\n1,h#,2,\"com \"\"aspas\"\"\"\n"), true},
      {"a quote never closed at the end", Rows(6, "1,h#,1,a\n") + "1,h,1,\"sem fim\nmais\n", true},
      {"UTF-8, then a row that is not, then Windows-1252, ASCII and rows skipped",
       Rows(6, "1,h#,1,s\xC3\xA9#\n") + "1,h,1,s\xE9nha\n" + Rows(6, "1,h#,1,\xC3\xA9#\n1,a,1,b\n1,short\n"),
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
  std::vector<std::uint64_t> sizes;
  for (std::uint64_t s = 1; s <= 48; ++s) sizes.push_back(s);
  for (std::uint64_t s : {64, 100, 333, 1 << 17}) sizes.push_back(s);
  for (const Case& c : Cases()) {
    const RowsFile file(c.rows);
    const Made inTurn = file.Make(0, 0);
    int stopped = 0;
    for (unsigned threads : {1u, 2u, 3u}) {
      for (std::uint64_t size : sizes) {
        const Made inPieces = file.Make(threads, size);
        const std::string what = std::string(c.name) + ", pieces of " + std::to_string(size) +
                                 " on " + std::to_string(threads);
        ASSERT_EQ(inPieces.out, inTurn.out) << what;
        ASSERT_EQ(inPieces.err, inTurn.err) << what;
        ASSERT_EQ(inPieces.anyRow, inTurn.anyRow) << what;
        stopped += inPieces.inTurnAfter;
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
