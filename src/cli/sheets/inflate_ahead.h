#pragma once

// A large member of an archive inflated on a thread of its own while the pieces before are read
// (a sheet's XML: inflating it takes a third of the time reading it does). A few pieces wait at
// most, so memory stays flat whatever the member's size.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/sheets/zip_archive.h"

namespace gerador::cli {

// What a member must inflate to at least for a thread to be worth its start.
inline constexpr std::uint64_t kInflateAheadBytes = std::uint64_t{1} << 20;

class InflateAhead {
 public:
  // Starts inflating; throws std::system_error when no thread can be started. The archive is
  // the thread's until this is gone.
  InflateAhead(ZipArchive& archive, const ZipMember& member);
  // Stops inflating, when the reading gave up before the end, and waits for it.
  ~InflateAhead();
  InflateAhead(const InflateAhead&) = delete;
  InflateAhead& operator=(const InflateAhead&) = delete;

  // As ZipArchive::Reader's: the next piece, which holds until the next call; "" at the end. The
  // inflating's ZipError is thrown again after the pieces before it.
  std::string_view Next();

 private:
  void Inflate(ZipArchive& archive, const ZipMember& member);

  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::string> full_;
  std::vector<std::string> spare_;
  std::string reading_;  // the piece handed out last
  bool done_ = false;
  bool stopped_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: started once the rest is there
};

}  // namespace gerador::cli
