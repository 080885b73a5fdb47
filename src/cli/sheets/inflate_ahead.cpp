#include "cli/sheets/inflate_ahead.h"

namespace gerador::cli {
namespace {

// Pieces of the reader's (at most 64 KiB) are gathered up to this much before they go, and this
// many wait at most.
constexpr std::size_t kPieceBytes = std::size_t{1} << 18, kWaitingPieces = 4;

// The reading gave up: the inflating unwinds.
struct Stopped {};

}  // namespace

InflateAhead::InflateAhead(ZipArchive& archive, const ZipMember& member)
    : thread_([this, &archive, &member] { Inflate(archive, member); }) {}

InflateAhead::~InflateAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  room_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void InflateAhead::Inflate(ZipArchive& archive, const ZipMember& member) {
  try {
    ZipArchive::Reader reader(archive, member);
    std::string piece;
    const auto hand = [&] {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [this] { return stopped_ || full_.size() < kWaitingPieces; });
      if (stopped_) throw Stopped{};
      full_.push_back(std::move(piece));
      piece.clear();
      if (!spare_.empty()) {
        piece = std::move(spare_.back());
        spare_.pop_back();
      }
      lock.unlock();
      ready_.notify_one();
    };
    for (std::string_view more = reader.Next(); !more.empty(); more = reader.Next()) {
      piece += more;
      if (piece.size() >= kPieceBytes) hand();
    }
    if (!piece.empty()) hand();
  } catch (const Stopped&) {
  } catch (...) {
    const std::lock_guard<std::mutex> lock(mutex_);
    error_ = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  ready_.notify_one();
}

std::string_view InflateAhead::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!reading_.empty()) {
    reading_.clear();
    spare_.push_back(std::move(reading_));
  }
  ready_.wait(lock, [this] { return done_ || !full_.empty(); });
  if (full_.empty()) {
    if (error_) std::rethrow_exception(error_);
    return {};
  }
  reading_ = std::move(full_.front());
  full_.pop_front();
  lock.unlock();
  room_.notify_one();
  return reading_;
}

}  // namespace gerador::cli
