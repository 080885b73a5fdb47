#include "cli/batch/rows_in_pieces.h"

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "cli/sheets/csv_reader.h"
#include "cli/system/output_check.h"
#include "cli/system/system_io.h"

namespace gerador::cli {
namespace {

// What is read past a piece's end at a time, to find the line break it ends at.
constexpr std::size_t kReadOn = 4096;

// A piece that cannot be said as it was made: the rows from there on are read in turn.
struct Stopped {};

// How far a thread makes a piece on past its share, in pieces, for a last row that runs on (a
// quoted cell holding line breaks); past that, the batch's thread makes it.
constexpr std::uint64_t kMostRunOn = 16;
constexpr std::uint64_t kAnyLength = static_cast<std::uint64_t>(-1);

// Says a piece's log: its rows are moved to where the piece begins.
void Say(const PieceLog& log, long firstRow, RowHandler& handler, Warnings& warnings,
         Environment& env) {
  const long moved = firstRow - 1;
  const char* out = log.out.data();
  for (const PieceLog::Event& e : log.events) {
    switch (e.kind) {
      case PieceLog::Kind::kOutput: {
        // Records one after another, with nothing said between them: a write that fails leaves
        // what it would have left, however the records were cut into writes.
        const auto size = static_cast<std::streamsize>(e.size);
        if (env.out.rdbuf()->sputn(out, size) != size) env.out.setstate(std::ios::badbit);
        out += e.size;
        CheckOutput(env);
        break;
      }
      case PieceLog::Kind::kSkip:
        handler.Skip(log.texts[e.text], log.texts[e.text + 1], e.place.Moved(moved));
        break;
      case PieceLog::Kind::kWarn:
        warnings.SayKept(log.texts[e.text], log.texts[e.text + 1], e.place.Moved(moved), e.onceKey);
        break;
      case PieceLog::Kind::kEncoding:
        handler.EncodingChanged(e.place.row + moved);
        break;
    }
  }
}

// The place after the first line break at or after `at` in a file, and whether there is none
// up to its end (the place is then the end).
std::pair<std::uint64_t, bool> LineEndFrom(std::istream& file, std::uint64_t at) {
  char chunk[kReadOn];
  file.clear();
  file.seekg(static_cast<std::streamoff>(at));
  for (;;) {
    file.read(chunk, sizeof chunk);
    const auto got = static_cast<std::size_t>(file.gcount());
    if (const void* lf = std::memchr(chunk, '\n', got)) {
      return {at + static_cast<std::size_t>(static_cast<const char*>(lf) - chunk) + 1, false};
    }
    at += got;
    if (got < sizeof chunk) {  // the end, which `at` may have been past from the start
      file.clear();
      file.seekg(0, std::ios::end);
      return {std::min<std::uint64_t>(at, static_cast<std::uint64_t>(file.tellg())), true};
    }
  }
}

// The bytes [from, to) of a file into the first to - from bytes of `bytes` (grown, never
// shrunk, so that it is not filled with zeros again each time).
void ReadBytes(std::istream& file, std::uint64_t from, std::uint64_t to, std::string& bytes) {
  const auto size = static_cast<std::size_t>(to - from);
  if (bytes.size() < size) bytes.resize(size);
  file.clear();
  file.seekg(static_cast<std::streamoff>(from));
  file.read(bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::size_t>(file.gcount()) != size) {
    throw std::runtime_error("o arquivo mudou enquanto era lido");
  }
}

}  // namespace

void PieceLog::Skip(const std::string& kind, const std::string& why, const Place& place) {
  events.push_back({Kind::kSkip, 0, texts.size(), place});
  texts.push_back(kind);
  texts.push_back(why);
}

void PieceLog::Warn(const std::string& kind, const std::string& text, const Place& place,
                    std::size_t onceKey) {
  events.push_back({Kind::kWarn, 0, texts.size(), place, onceKey});
  texts.push_back(kind);
  texts.push_back(text);
}

struct RowsInPieces::Piece {
  std::uint64_t index = 0;
  bool ready = false;  // made, and not yet said
  // Where its share of the file lies, and whether the share ends where the file does (no piece
  // after it has any); and what it was made from: its share, and on as far as its last row ran.
  std::uint64_t from = 0, end = 0;
  bool last = false;
  std::uint64_t to = 0;
  bool atEnd = false;              // what it was made from ends where the file does
  bool endedInsideQuotes = false;  // its last row runs on past what it was made from
  long rows = 0;                   // the rows it holds
  bool anyRow = false;
  // What its text was read as at its start, whether it holds text outside ASCII, and what its
  // text was at its end.
  bool startedWindows1252 = false, sawNonAscii = false, endedWindows1252 = false;
  std::exception_ptr error;
  PieceLog log;

  void Clear(std::uint64_t i) {
    index = i;
    from = end = to = 0;
    rows = 0;
    last = atEnd = endedInsideQuotes = anyRow = false;
    startedWindows1252 = sawNonAscii = endedWindows1252 = false;
    error = nullptr;
    log.Clear();
  }
};

RowsInPieces::RowsInPieces(PiecesRead read) : read_(std::move(read)) {}

RowsInPieces::~RowsInPieces() {
  Stop();
}

void RowsInPieces::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  room_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void RowsInPieces::Place(std::istream& file, std::uint64_t index, Piece& piece) const {
  // Each cut at the first line break at or after the byte before its place: a line break there
  // makes the piece begin at its place. A line longer than a piece leaves the piece empty.
  const std::uint64_t place = from_.at + index * read_.pieceSize;
  piece.from = index == 0 ? place : LineEndFrom(file, place - 1).first;
  std::tie(piece.end, piece.last) = LineEndFrom(file, place + read_.pieceSize - 1);
  piece.to = piece.end;
  piece.atEnd = piece.last;
}

void RowsInPieces::MakePiece(PieceMaker& maker, std::istream& file, std::string& bytes,
                             Piece& piece, std::uint64_t most) const {
  for (;;) {
    ReadBytes(file, piece.from, piece.to, bytes);
    piece.log.Clear();
    FileText text(piece.startedWindows1252);
    CsvReader reader(std::move(bytes), 0, static_cast<std::size_t>(piece.to - piece.from),
                     read_.separator, 1);
    maker.Into(piece.log);
    piece.anyRow = ReadRows(reader, *read_.layout, text, maker);
    maker.Done();
    piece.rows = reader.nextRow() - 1;
    piece.endedInsideQuotes = reader.endedInsideQuotes();
    piece.sawNonAscii = text.sawNonAscii();
    piece.endedWindows1252 = text.windows1252();
    bytes = std::move(reader).TakeBytes();
    if (!piece.endedInsideQuotes || piece.atEnd || piece.to - piece.from >= most) return;
    // Its last row runs on past it: made again up to the line break after as much again, until
    // that row ends inside it (twice as long each time: a cell of any length costs twice its
    // reading at most).
    std::tie(piece.to, piece.atEnd) = LineEndFrom(file, piece.to + (piece.to - piece.from) - 1);
  }
}

RowsInPieces::Hand::Hand(const PiecesRead& read) {
  try {
    maker = read.maker();
    file.open(PathFromUtf8(read.path), std::ios::binary);
    if (!file) throw std::runtime_error("não foi possível abrir o arquivo de novo");
  } catch (...) {
    setUp = std::current_exception();
  }
}

bool RowsInPieces::Room() const {
  return !stopped_ && !endClaimed_ && claimed_ < said_ + slots_.size();
}

RowsInPieces::Piece& RowsInPieces::Take() {
  Piece& piece = *slots_[claimed_ % slots_.size()];
  piece.Clear(claimed_++);
  piece.startedWindows1252 = read_.shareEncoding ? windows1252Seen_ : from_.windows1252;
  return piece;
}

void RowsInPieces::MakeTaken(Hand& hand, Piece& piece) {
  try {
    if (hand.setUp) std::rethrow_exception(hand.setUp);
    Place(hand.file, piece.index, piece);
    // A piece that began inside a cell may run on far: what it was made from is then wasted,
    // and whoever makes the rows there makes them again.
    MakePiece(*hand.maker, hand.file, hand.bytes, piece, kMostRunOn * read_.pieceSize);
  } catch (...) {
    piece.error = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    piece.ready = true;
    endClaimed_ = endClaimed_ || piece.last;
    windows1252Seen_ = windows1252Seen_ || piece.endedWindows1252;
  }
  ready_.notify_all();
  room_.notify_all();
}

void RowsInPieces::Work() {
  Hand hand(read_);  // a failure here is the first piece's: the run goes on in turn from it
  for (;;) {
    Piece* piece = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [this] { return stopped_ || endClaimed_ || Room(); });
      if (!Room()) return;
      piece = &Take();
    }
    MakeTaken(hand, *piece);
  }
}

RowsInPieces::Outcome RowsInPieces::Run(const RowsPlace& from, RowHandler& handler,
                                        Warnings& warnings, Environment& env) {
  from_ = from;
  windows1252Seen_ = from.windows1252;
  Outcome outcome;
  // Enough pieces waiting for each thread to go on while the one before is said.
  for (unsigned i = 0; i < 2 * read_.threads + 2; ++i) slots_.push_back(std::make_unique<Piece>());
  // This thread makes pieces too, while it waits for the next to say: with no other to be had,
  // it makes them all.
  for (unsigned i = 1; i < read_.threads; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {  // as many as can be had
      break;
    }
  }
  RowsPlace at = from;
  // A piece that does not begin where the rows before end (the one before ran on into it), or
  // that read its text as it was not, is made again here from there: it is the next to be said.
  Piece again;
  Hand hand(read_);
  for (std::uint64_t index = 0;; ++index) {
    Piece* piece = slots_[index % slots_.size()].get();
    {
      // While the next to be said is made, this thread makes one too, where there is one to take.
      std::unique_lock<std::mutex> lock(mutex_);
      while (!piece->ready || piece->index != index) {
        if (Room()) {
          Piece& taken = Take();
          lock.unlock();
          MakeTaken(hand, taken);
          lock.lock();
        } else {
          ready_.wait(lock);
        }
      }
    }
    bool end = piece->last;
    if (piece->end > at.at) {  // its share is not wholly within what was said
      Piece* made = piece;
      try {
        if (piece->error) throw Stopped();
        if (piece->from != at.at || (piece->endedInsideQuotes && !piece->atEnd) ||
            (piece->sawNonAscii && piece->startedWindows1252 != at.windows1252)) {
          if (hand.setUp) std::rethrow_exception(hand.setUp);
          again.Clear(index);
          again.from = at.at;
          again.to = again.end = piece->end;
          again.atEnd = again.last = piece->last;
          again.startedWindows1252 = at.windows1252;
          MakePiece(*hand.maker, hand.file, hand.bytes, again, kAnyLength);
          made = &again;
        }
      } catch (...) {  // what reading in turn meets at the same row
        Stop();
        outcome.rest = at;
        return outcome;
      }
      Say(made->log, at.row, handler, warnings, env);
      outcome.anyRow |= made->anyRow;
      // Only text outside ASCII tells the encoding: a piece without any ends as it began, whatever
      // it was made as.
      if (made->sawNonAscii) at.windows1252 = made->endedWindows1252;
      at.row += made->rows;
      at.at = made->to;
      end = made->atEnd;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      piece->ready = false;
      ++said_;
    }
    room_.notify_all();
    if (end) break;
  }
  Stop();
  return outcome;
}

}  // namespace gerador::cli
