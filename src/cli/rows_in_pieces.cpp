#include "cli/rows_in_pieces.h"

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

// Says a piece's log: its lines are moved to where the piece begins.
void Say(const PieceLog& log, long firstLine, RowHandler& handler, Warnings& warnings,
         Environment& env) {
  const long moved = firstLine - 1;
  const char* out = log.out.data();
  for (const PieceLog::Event& e : log.events) {
    switch (e.kind) {
      case PieceLog::Kind::kOutput: {
        // Records one after another, put in the stream's buffer as their writer puts each: it
        // flushes, and fails, where it would have, and nothing else comes between them.
        const auto size = static_cast<std::streamsize>(e.size);
        if (env.out.rdbuf()->sputn(out, size) != size) env.out.setstate(std::ios::badbit);
        out += e.size;
        CheckOutput(env);
        break;
      }
      case PieceLog::Kind::kSkip:
        handler.Skip(log.texts[e.size], e.line + moved);
        break;
      case PieceLog::Kind::kWarn:
        warnings.SayKept(log.texts[e.size], log.texts[e.size + 1], e.line + moved, e.onceKey);
        break;
      case PieceLog::Kind::kEncoding:
        handler.EncodingChanged(e.line + moved);
        break;
    }
  }
}

// The bytes [from, to) of a file.
std::string ReadRange(const std::string& path, std::uint64_t from, std::uint64_t to) {
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  std::string bytes(to - from, '\0');
  file.seekg(static_cast<std::streamoff>(from));
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("o arquivo mudou enquanto era lido");
  return bytes;
}

}  // namespace

void PieceLog::Skip(const std::string& why, long line) {
  events.push_back({Kind::kSkip, texts.size(), line});
  texts.push_back(why);
}

void PieceLog::Warn(const std::string& kind, const std::string& text, long line,
                    std::size_t onceKey) {
  events.push_back({Kind::kWarn, texts.size(), line, onceKey});
  texts.push_back(kind);
  texts.push_back(text);
}

struct RowsInPieces::Piece {
  std::uint64_t index = 0;
  bool ready = false;              // made, and not yet said
  std::uint64_t from = 0, to = 0;  // where it lies in the file
  long lines = 0;                  // the line breaks it holds
  bool atEnd = false;              // it ends where the file does
  bool endedInsideQuotes = false;  // its last line ran on past it
  bool anyRow = false;
  // What its text was read as at its start, whether it holds text outside ASCII, and what its
  // text was at its end.
  bool startedWindows1252 = false, sawNonAscii = false, endedWindows1252 = false;
  std::exception_ptr error;
  PieceLog log;

  void Clear(std::uint64_t i) {
    index = i;
    from = to = 0;
    lines = 0;
    atEnd = endedInsideQuotes = anyRow = false;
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

std::pair<std::size_t, std::size_t> RowsInPieces::ReadPiece(std::istream& file, std::uint64_t index,
                                                            std::string& bytes,
                                                            Piece& piece) const {
  const std::uint64_t size = read_.pieceSize;
  // From the byte before its place: a line break there makes the piece begin at its place.
  const std::uint64_t readFrom = from_.at + index * size - (index > 0 ? 1 : 0);
  std::size_t filled = 0;  // the buffer is the thread's, grown once and never cleared
  bool ended = false;
  const auto readOn = [&](std::size_t most) {
    if (bytes.size() < filled + most) bytes.resize(filled + most);
    file.read(bytes.data() + filled, static_cast<std::streamsize>(most));
    const auto got = static_cast<std::size_t>(file.gcount());
    filled += got;
    ended = got < most;
  };
  // The first line break at or after `at`, reading on as far as it takes; npos: none up to the
  // end of the file.
  const auto lineBreakFrom = [&](std::size_t at) {
    for (;;) {
      if (at < filled) {
        if (const void* lf = std::memchr(bytes.data() + at, '\n', filled - at)) {
          return static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
        }
        at = filled;
      }
      if (ended) return std::string::npos;
      readOn(kReadOn);
    }
  };
  file.clear();
  file.seekg(static_cast<std::streamoff>(readFrom));
  if (!file) throw std::runtime_error("não foi possível ler o arquivo de novo");
  readOn(static_cast<std::size_t>(size) + kReadOn);
  std::size_t begin = 0;
  if (index > 0) {
    const std::size_t lf = lineBreakFrom(0);
    begin = lf == std::string::npos ? filled : lf + 1;
  }
  // Up to the line break at or after the next piece's place (which is where it begins); a line
  // longer than a piece leaves this one empty.
  const std::size_t lf = lineBreakFrom(static_cast<std::size_t>(size - 1 + (index > 0 ? 1 : 0)));
  const std::size_t end = std::max(begin, lf == std::string::npos ? filled : lf + 1);
  piece.atEnd = lf == std::string::npos;
  piece.from = readFrom + begin;
  piece.to = readFrom + end;
  return {begin, end};
}

void RowsInPieces::Work() {
  // A failure here is the first piece's: the run goes on in turn from it.
  std::exception_ptr setUp;
  std::unique_ptr<PieceMaker> maker;
  std::ifstream file;
  std::string bytes;
  try {
    maker = read_.maker();
    file.open(PathFromUtf8(read_.path), std::ios::binary);
    if (!file) throw std::runtime_error("não foi possível abrir o arquivo de novo");
  } catch (...) {
    setUp = std::current_exception();
  }
  for (;;) {
    Piece* piece = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock,
                 [this] { return stopped_ || endClaimed_ || claimed_ < said_ + slots_.size(); });
      if (stopped_ || endClaimed_) return;
      piece = slots_[claimed_ % slots_.size()].get();
      piece->Clear(claimed_++);
      piece->startedWindows1252 = windows1252Seen_;
    }
    try {
      if (setUp) std::rethrow_exception(setUp);
      const auto [begin, end] = ReadPiece(file, piece->index, bytes, *piece);
      FileText text(piece->startedWindows1252);
      CsvReader reader(std::move(bytes), begin, end, read_.separator, 1);
      maker->Into(piece->log);
      piece->anyRow = ReadRows(reader, *read_.layout, text, *maker);
      maker->Done();
      bytes = std::move(reader).TakeBytes();
      piece->lines = reader.nextLine() - 1;
      piece->endedInsideQuotes = reader.endedInsideQuotes();
      piece->sawNonAscii = text.sawNonAscii();
      piece->endedWindows1252 = text.windows1252();
    } catch (...) {
      piece->error = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      piece->ready = true;
      endClaimed_ = endClaimed_ || piece->atEnd;
      windows1252Seen_ = windows1252Seen_ || piece->endedWindows1252;
    }
    ready_.notify_all();
    room_.notify_all();
  }
}

RowsInPieces::Outcome RowsInPieces::Run(const RowsPlace& from, RowHandler& handler,
                                        Warnings& warnings, Environment& env) {
  from_ = from;
  windows1252Seen_ = from.windows1252;
  Outcome outcome;
  // Enough pieces waiting for each thread to go on while the one before is said.
  for (unsigned i = 0; i < 2 * read_.threads + 2; ++i) slots_.push_back(std::make_unique<Piece>());
  for (unsigned i = 0; i < read_.threads; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {  // as many as can be had
      break;
    }
  }
  if (threads_.empty()) {
    outcome.rest = from;
    return outcome;
  }
  RowsPlace at = from;
  for (std::uint64_t index = 0;; ++index) {
    Piece* piece = slots_[index % slots_.size()].get();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [&] { return piece->ready && piece->index == index; });
    }
    if (piece->error || (piece->endedInsideQuotes && !piece->atEnd)) {
      Stop();
      outcome.rest = at;
      return outcome;
    }
    if (piece->sawNonAscii && piece->startedWindows1252 != at.windows1252) {
      // Read as the text turned out to be, in turn.
      std::string bytes = ReadRange(read_.path, piece->from, piece->to);
      const std::size_t size = bytes.size();
      CsvReader reader(std::move(bytes), 0, size, read_.separator, at.line);
      FileText text(at.windows1252);
      outcome.anyRow |= ReadRows(reader, *read_.layout, text, handler);
      at.windows1252 = text.windows1252();
    } else {
      Say(piece->log, at.line, handler, warnings, env);
      outcome.anyRow |= piece->anyRow;
      at.windows1252 = at.windows1252 || piece->endedWindows1252;
    }
    at.line += piece->lines;
    at.at = piece->to;
    const bool end = piece->atEnd;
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
