#pragma once

// The addresses of the rows of a file's pieces, made on a thread of their own as the run's maker
// makes them, with the run's format and options, into each piece's log.

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "cli/addresses/address_maker.h"
#include "cli/batch/rows_in_pieces.h"
#include "cli/output/record_writer.h"

namespace gerador::cli {

// How the run makes what a piece needs: a writer of its format and shape into a stream (what the
// format begins with written there too), and a maker like its own that hands to a sink.
struct PieceWiring {
  std::function<std::unique_ptr<RecordWriter>(std::ostream& out)> writerInto;
  std::function<AddressMaker(Environment& env, AddressSink& sink)> makerInto;
};

class PieceAddresses : public PieceMaker, private WarningsKeeper {
 public:
  explicit PieceAddresses(const PieceWiring& run);

  void Into(PieceLog& log) override;
  void Request(const RequestView& values, std::span<const std::string_view> extra, std::string_view,
               long line) override;
  void Skip(const std::string& kind, const std::string& why, const Place& place) override {
    Written();
    log_->Skip(kind, why, place);
  }
  void Warn(const std::string& kind, const Place& place) override {
    maker_.warnings().Say(kind, place);
  }
  void EncodingChanged(long line) override {
    Written();
    log_->EncodingChanged(line);
  }
  void Done() override { Written(); }

 private:
  // Writes into a string, grown as it fills; what was written is its first size() bytes.
  class Appending : public std::streambuf {
   public:
    void Into(std::string& to);
    std::size_t size() const { return static_cast<std::size_t>(pptr() - to_->data()); }

   protected:
    int_type overflow(int_type c) override;

   private:
    std::string* to_ = nullptr;
  };
  void Keep(const std::string& kind, const std::string& text, const Place& place,
            std::size_t onceKey) override {
    Written();
    log_->Warn(kind, text, place, onceKey);
  }
  // The records written since the last event go into the log as one, before the next event.
  void Written() {
    log_->Output(buffer_.size() - logged_);
    logged_ = buffer_.size();
  }

  std::string begins_;  // what the writer begins with: the run's own writer wrote it already
  Appending buffer_;
  std::ostream out_;
  std::istream noInput_;
  std::ostream noErrors_;
  Environment env_;
  std::unique_ptr<RecordWriter> writer_;
  WritingSink sink_;  // each record into `out_`, and so into the log
  AddressMaker maker_;
  PieceLog* log_ = nullptr;
  std::size_t logged_ = 0;  // the bytes of the log's `out` it has
};

}  // namespace gerador::cli
