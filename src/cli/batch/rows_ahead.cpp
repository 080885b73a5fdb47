#include "cli/batch/rows_ahead.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace gerador::cli {
namespace {

// A chunk goes when it holds this many rows or bytes of cells, whichever comes first; this many
// wait at most.
constexpr std::size_t kChunkRows = 2048, kChunkBytes = std::size_t{1} << 18, kWaitingChunks = 4;
constexpr std::size_t kMostBytes = 0xFFFFFFFF;  // what a chunk's offsets reach

// The batch gave up: the reading unwinds.
struct Stopped {};

}  // namespace

struct RowsAhead::Chunk {
  enum class Kind : unsigned char { kRequest, kSkip, kWarn, kEncoding };
  // Small, as every row's go from one thread to the other (and their memory back): offsets of
  // 32 bits, a chunk going before its bytes would pass them.
  struct Event {
    Kind kind;
    std::uint32_t count;  // kRequest: its cells, the request's values then the extra ones;
                          // kSkip, kWarn: its place in `places`
    std::uint32_t first;  // kRequest: its first cell; otherwise its kind, then its text
    long line;
  };
  struct Cell {
    std::uint32_t at, size;  // where it lies in bytes
  };
  std::string bytes;  // every cell's text, one after another
  std::vector<Cell> cells;
  std::vector<std::string> texts;
  std::vector<Place> places;
  std::vector<Event> events;

  void Clear() {
    bytes.clear();
    cells.clear();
    texts.clear();
    places.clear();
    events.clear();
  }
  std::string_view Text(std::size_t i) const { return {bytes.data() + cells[i].at, cells[i].size}; }
};

// What reading gives, kept in the chunk being filled.
class RowsAhead::Keeper : public RowHandler {
 public:
  explicit Keeper(RowsAhead& ahead) : ahead_(ahead), chunk_(std::make_unique<Chunk>()) {}

  void Request(const RequestView& values, std::span<const std::string_view> extra,
               std::string_view row, long line) override {
    // The row's bytes at once, and each value where it lies in them; one that does not (an
    // option's value, text converted) on its own.
    const std::less<const char*> before;
    const auto inRow = [&](std::string_view v) {
      return !before(v.data(), row.data()) && !before(row.data() + row.size(), v.data() + v.size());
    };
    std::size_t need = row.size();
    for (std::string_view v : values) need += inRow(v) ? 0 : v.size();
    for (std::string_view v : extra) need += inRow(v) ? 0 : v.size();
    if (need > kMostBytes) throw std::length_error("uma linha do CSV com mais de 4 GiB");
    if (chunk_->bytes.size() > kMostBytes - need) Hand();
    Chunk& c = *chunk_;
    const auto first = static_cast<std::uint32_t>(c.cells.size());
    const auto count = static_cast<std::uint32_t>(values.size() + extra.size());
    c.events.push_back({Chunk::Kind::kRequest, count, first, line});
    const auto rowAt = static_cast<std::uint32_t>(c.bytes.size());
    c.bytes.append(row);
    c.cells.resize(first + count);
    Chunk::Cell* cell = c.cells.data() + first;
    const auto keep = [&](std::string_view v) {
      const auto size = static_cast<std::uint32_t>(v.size());
      if (inRow(v)) {
        *cell++ = {rowAt + static_cast<std::uint32_t>(v.data() - row.data()), size};
      } else {
        *cell++ = {static_cast<std::uint32_t>(c.bytes.size()), size};
        c.bytes.append(v);
      }
    };
    for (std::string_view v : values) keep(v);
    for (std::string_view v : extra) keep(v);
    if (chunk_->events.size() >= kChunkRows || chunk_->bytes.size() >= kChunkBytes) Hand();
  }
  void Skip(const std::string& kind, const std::string& why, const Place& place) override {
    Text(Chunk::Kind::kSkip, kind, why, place);
  }
  void Warn(const std::string& kind, const Place& place) override {
    Text(Chunk::Kind::kWarn, kind, kind, place);
  }
  void EncodingChanged(long line) override {
    chunk_->events.push_back({Chunk::Kind::kEncoding, 0, 0, line});
  }

  // What is kept so far goes.
  void Hand() {
    if (!chunk_->events.empty()) ahead_.Hand(chunk_);
  }

 private:
  void Text(Chunk::Kind kind, const std::string& words, const std::string& text,
            const Place& place) {
    Chunk& c = *chunk_;
    c.events.push_back({kind, static_cast<std::uint32_t>(c.places.size()),
                        static_cast<std::uint32_t>(c.texts.size()), place.row});
    c.texts.push_back(words);
    c.texts.push_back(text);
    c.places.push_back(place);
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
  // Nothing leaves the thread: an error goes over to the batch's thread, after the rows read
  // before it.
  bool anyRow = false;
  std::exception_ptr error;
  try {
    Keeper keeper(*this);
    try {
      anyRow = read(keeper);
    } catch (const Stopped&) {
      throw;
    } catch (...) {
      error = std::current_exception();
    }
    keeper.Hand();
  } catch (const Stopped&) {  // the batch gave up: nothing more to hand over
  } catch (...) {
    if (!error) error = std::current_exception();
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
          for (std::size_t c = 0; c < values.size(); ++c) values[c] = chunk->Text(e.first + c);
          extra.resize(e.count - values.size());
          for (std::size_t x = 0; x < extra.size(); ++x) {
            extra[x] = chunk->Text(e.first + values.size() + x);
          }
          handler.Request(values, extra, {}, e.line);
          break;
        case Chunk::Kind::kSkip:
          handler.Skip(chunk->texts[e.first], chunk->texts[e.first + 1], chunk->places[e.count]);
          break;
        case Chunk::Kind::kWarn:
          handler.Warn(chunk->texts[e.first], chunk->places[e.count]);
          break;
        case Chunk::Kind::kEncoding:
          handler.EncodingChanged(e.line);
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
