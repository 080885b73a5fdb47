#pragma once

// The rows of a file cut into pieces at line breaks, each piece read and made on one of several
// threads into output and messages of its own, kept, and put together in the file's order: what
// comes out is exactly what reading the rows in turn gives, only sooner.
//
// A cut can fall inside a quoted cell (one holding a line break): the piece before runs on to
// where its last row ends, and the rows from there to the end of the next piece's share are made
// again on the batch's thread; so is a piece read as UTF-8 after the file turned out
// Windows-1252. Where reading or making a piece fails (memory), the pieces stop and the caller
// reads the rest in turn, which meets the failure at the same row.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch/batch_rows.h"
#include "cli/system/environment.h"
#include "cli/system/warnings.h"

namespace gerador::cli {

// What one piece's rows gave, in order: the text of each record written, skipped rows,
// warnings and the encoding's change, with rows counted from the piece's first.
struct PieceLog {
  enum class Kind : unsigned char { kOutput, kSkip, kWarn, kEncoding };
  struct Event {
    Kind kind;
    std::size_t size = 0;  // kOutput: the records' bytes in `out`
    std::size_t text = 0;  // kSkip, kWarn: its kind in `texts`, then its text
    Place place;
    std::size_t onceKey = WarningsKeeper::kNotOnce;  // kWarn: Warnings' once key, if it has one
  };
  // The records' text one after another, grown as it fills and never cleared, so that it is not
  // filled with zeros again each piece; the events say how much of it each run of records is.
  std::string out;
  std::vector<std::string> texts;
  std::vector<Event> events;

  void Clear() {
    texts.clear();
    events.clear();
  }
  void Skip(const std::string& kind, const std::string& why, const Place& place);
  void Warn(const std::string& kind, const std::string& text, const Place& place,
            std::size_t onceKey);
  void EncodingChanged(long line) { events.push_back({Kind::kEncoding, 0, 0, line}); }
  // The text of records, `size` bytes of `out` after those before.
  void Output(std::size_t size) {
    if (size != 0) events.push_back({Kind::kOutput, size, 0, {}});
  }
};

// A thread's maker of the rows of pieces: what each row gives goes into the log it is set to.
class PieceMaker : public RowHandler {
 public:
  // The next piece's log. A piece starts afresh, as if no piece came before (it may be made
  // again, or said after others): what is said once a run goes into each piece's log.
  virtual void Into(PieceLog& log) = 0;
  // After the piece's last row: what is still to go into the log.
  virtual void Done() = 0;
};

// Where rows begin in a file: the byte, its row, and whether the text before was found to be
// Windows-1252.
struct RowsPlace {
  std::uint64_t at = 0;
  long row = 1;
  bool windows1252 = false;
};

struct PiecesRead {
  std::string path;  // a regular file, UTF-8 (as PathFromUtf8 takes it)
  char separator = ',';
  const RowLayout* layout = nullptr;
  unsigned threads = 2;  // that make pieces, the caller's among them
  // Each thread's maker, made on it.
  std::function<std::unique_ptr<PieceMaker>()> maker;
  std::uint64_t pieceSize = std::uint64_t{1} << 17;
  // A piece starts with the text as the pieces made before it was taken found it; false (for
  // tests): as the text before the rows was, so that every piece after a change is made again.
  bool shareEncoding = true;
};

class RowsInPieces {
 public:
  explicit RowsInPieces(PiecesRead read);
  // Stops the threads still making pieces and waits for them.
  ~RowsInPieces();
  RowsInPieces(const RowsInPieces&) = delete;
  RowsInPieces& operator=(const RowsInPieces&) = delete;

  struct Outcome {
    bool anyRow = false;
    // Where reading in turn must go on; nullopt when the pieces reached the end of the file.
    std::optional<RowsPlace> rest;
  };
  // The rows from `from` on: each piece's log said through `handler` (skipped rows, the
  // encoding), `warnings` and env.out, as the rows read in turn by `handler` would say them.
  // Throws what saying them throws (output that failed).
  Outcome Run(const RowsPlace& from, RowHandler& handler, Warnings& warnings, Environment& env);

 private:
  struct Piece;
  // What a thread makes pieces with: its maker, its reading of the file and its buffer, or why
  // they could not be had.
  struct Hand {
    explicit Hand(const PiecesRead& read);
    std::unique_ptr<PieceMaker> maker;
    std::ifstream file;
    std::string bytes;
    std::exception_ptr setUp;
  };
  void Work();
  // Under the lock: whether there is a piece to take and room for it; the next piece, taken.
  bool Room() const;
  Piece& Take();
  // Makes a piece taken, and says it is made.
  void MakeTaken(Hand& hand, Piece& piece);
  // Where piece `index` of the rows from `from_` lies: from the first line that begins in its
  // share up to the line break where the next piece's begins, or to the end of the file.
  void Place(std::istream& file, std::uint64_t index, Piece& piece) const;
  // Reads the piece's bytes into `bytes` (the thread's buffer) and makes its rows into its log;
  // where its last row runs on past its end (a quoted cell holding a line break), it is made
  // again as far on as it takes, while it is shorter than `most` bytes.
  void MakePiece(PieceMaker& maker, std::istream& file, std::string& bytes, Piece& piece,
                 std::uint64_t most) const;
  void Stop();

  PiecesRead read_;
  RowsPlace from_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<std::unique_ptr<Piece>> slots_;  // piece i in slots_[i % size]
  std::uint64_t claimed_ = 0, said_ = 0;       // pieces taken by a thread; said in order
  bool endClaimed_ = false;                    // the last piece was taken
  bool stopped_ = false;
  bool windows1252Seen_ = false;  // a piece's text turned out Windows-1252
  std::vector<std::thread> threads_;
};

}  // namespace gerador::cli
