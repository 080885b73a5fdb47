#include "cli/rows_ahead.h"

#include <functional>
#include <string>
#include <utility>

namespace gerador::cli {
namespace {

// A chunk goes when it holds this many rows or bytes of cells, whichever comes first; this many
// wait at most.
constexpr std::size_t kChunkRows = 2048, kChunkBytes = std::size_t{1} << 18, kWaitingChunks = 4;

// The batch gave up: the reading unwinds.
struct Stopped {};

}  // namespace

struct RowsAhead::Chunk {
  enum class Kind : unsigned char { kRequest, kSkip, kWarn, kNotice };
  struct Event {
    Kind kind;
    long line;
    std::size_t first;  // kRequest: its first cell; otherwise its text
    std::size_t count;  // kRequest: its cells, the request's values then the extra ones
  };
  std::string bytes;                                       // every cell's text, one after another
  std::vector<std::pair<std::size_t, std::size_t>> cells;  // where each lies in bytes
  std::vector<std::string> texts;
  std::vector<Event> events;

  void Clear() {
    bytes.clear();
    cells.clear();
    texts.clear();
    events.clear();
  }
  std::string_view Cell(std::size_t i) const {
    return {bytes.data() + cells[i].first, cells[i].second};
  }
};

// What reading gives, kept in the chunk being filled.
class RowsAhead::Keeper : public RowHandler {
 public:
  explicit Keeper(RowsAhead& ahead) : ahead_(ahead), chunk_(std::make_unique<Chunk>()) {}

  void Request(const RequestView& values, std::span<const std::string_view> extra,
               std::string_view row, long line) override {
    Chunk& c = *chunk_;
    const std::size_t first = c.cells.size();
    c.events.push_back({Chunk::Kind::kRequest, line, first, values.size() + extra.size()});
    // The row's bytes at once, and each value where it lies in them; one that does not (an
    // option's value, text converted) on its own.
    const std::size_t rowAt = c.bytes.size();
    c.bytes.append(row);
    c.cells.resize(first + values.size() + extra.size());
    auto* cell = c.cells.data() + first;
    const std::less<const char*> before;
    const auto keep = [&](std::string_view v) {
      if (!before(v.data(), row.data()) && !before(row.data() + row.size(), v.data() + v.size())) {
        *cell++ = {rowAt + static_cast<std::size_t>(v.data() - row.data()), v.size()};
      } else {
        *cell++ = {c.bytes.size(), v.size()};
        c.bytes.append(v);
      }
    };
    for (std::string_view v : values) keep(v);
    for (std::string_view v : extra) keep(v);
    if (chunk_->events.size() >= kChunkRows || chunk_->bytes.size() >= kChunkBytes) Hand();
  }
  void Skip(const std::string& why, long line) override { Text(Chunk::Kind::kSkip, why, line); }
  void Warn(const std::string& kind, long line) override { Text(Chunk::Kind::kWarn, kind, line); }
  void Notice(const std::string& text) override { Text(Chunk::Kind::kNotice, text, 0); }

  // What is kept so far goes.
  void Hand() {
    if (!chunk_->events.empty()) ahead_.Hand(chunk_);
  }

 private:
  void Text(Chunk::Kind kind, const std::string& text, long line) {
    chunk_->events.push_back({kind, line, chunk_->texts.size(), 0});
    chunk_->texts.push_back(text);
  }

  RowsAhead& ahead_;
  std::unique_ptr<Chunk> chunk_;
};

RowsAhead::RowsAhead(std::function<bool(RowHandler&)> read)
    : thread_([this, read = std::move(read)] { Read(read); }) {}

RowsAhead::~RowsAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  room_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void RowsAhead::Read(const std::function<bool(RowHandler&)>& read) {
  bool anyRow = false;
  std::exception_ptr error;
  Keeper keeper(*this);
  try {
    anyRow = read(keeper);
  } catch (const Stopped&) {
  } catch (...) {
    error = std::current_exception();  // after the rows read before it
  }
  try {
    keeper.Hand();
  } catch (const Stopped&) {
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    anyRow_ = anyRow;
    error_ = error;
  }
  ready_.notify_one();
}

void RowsAhead::Hand(std::unique_ptr<Chunk>& chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return stopped_ || full_.size() < kWaitingChunks; });
  if (stopped_) throw Stopped();
  full_.push_back(std::move(chunk));
  if (spare_.empty()) {
    chunk = std::make_unique<Chunk>();
  } else {
    chunk = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  ready_.notify_one();
}

bool RowsAhead::ReplayInto(RowHandler& handler) {
  std::vector<std::string_view> extra;
  RequestView values;
  for (;;) {
    std::unique_ptr<Chunk> chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return done_ || !full_.empty(); });
      if (full_.empty()) break;  // and done
      chunk = std::move(full_.front());
      full_.pop_front();
    }
    room_.notify_one();
    for (const Chunk::Event& e : chunk->events) {
      switch (e.kind) {
        case Chunk::Kind::kRequest:
          for (std::size_t c = 0; c < values.size(); ++c) values[c] = chunk->Cell(e.first + c);
          extra.resize(e.count - values.size());
          for (std::size_t x = 0; x < extra.size(); ++x) {
            extra[x] = chunk->Cell(e.first + values.size() + x);
          }
          handler.Request(values, extra, {}, e.line);
          break;
        case Chunk::Kind::kSkip:
          handler.Skip(chunk->texts[e.first], e.line);
          break;
        case Chunk::Kind::kWarn:
          handler.Warn(chunk->texts[e.first], e.line);
          break;
        case Chunk::Kind::kNotice:
          handler.Notice(chunk->texts[e.first]);
          break;
      }
    }
    chunk->Clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(chunk));
  }
  thread_.join();
  if (error_) std::rethrow_exception(error_);
  return anyRow_;
}

}  // namespace gerador::cli
