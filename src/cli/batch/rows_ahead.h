#pragma once

// Rows read on a thread of their own while the batch makes the addresses of the rows before, so
// that reading and making overlap. What reading gives is kept in chunks, handed over in order and
// replayed on the batch's thread: output and messages come exactly as when rows are read in turn.
// At most a few chunks wait, so memory stays flat whatever the length of the file.
//
// For input that never waits (a file): the reading thread cannot be stopped while it waits for a
// pipe.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/batch/batch_rows.h"

namespace gerador::cli {

class RowsAhead {
 public:
  // Starts `read` on its thread: it reads every row into the handler it is given and says whether
  // there was any. Throws std::system_error when no thread can be started.
  explicit RowsAhead(std::function<bool(RowHandler&)> read);
  // Stops the reading, when the batch gave up before its end, and waits for it.
  ~RowsAhead();
  RowsAhead(const RowsAhead&) = delete;
  RowsAhead& operator=(const RowsAhead&) = delete;

  // Replays into `handler`, in order, all that reading gives, up to its end; what `read` returned.
  // An exception of the reading is thrown again after what came before it.
  bool ReplayInto(RowHandler& handler);

  struct Chunk;  // what one hand-over holds

 private:
  class Keeper;
  void Read(const std::function<bool(RowHandler&)>& read);
  // The reading thread's side: the full chunk goes, an empty one comes back. Throws Stopped when
  // the batch gave up.
  void Hand(std::unique_ptr<Chunk>& chunk);

  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::unique_ptr<Chunk>> full_;
  std::vector<std::unique_ptr<Chunk>> spare_;
  bool done_ = false;     // the reading ended
  bool stopped_ = false;  // the batch gave up
  bool anyRow_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: started once the rest is there
};

}  // namespace gerador::cli
