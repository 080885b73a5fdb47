#include "cli/batch/piece_addresses.h"

#include "cli/addresses/request.h"

namespace gerador::cli {

PieceAddresses::PieceAddresses(const PieceWiring& run)
    : out_((buffer_.Into(begins_), &buffer_)),
      noInput_(nullptr),
      noErrors_(nullptr),
      env_{noInput_, out_, noErrors_, {}, {}, {}, false, {}},
      writer_(run.writerInto(out_)),
      sink_(*writer_, env_),
      maker_(run.makerInto(env_, sink_)) {
  // A record that cannot be kept is memory run out, as it is on the batch's own thread.
  out_.exceptions(std::ios::badbit);
  maker_.warnings().KeepIn(this);
}

void PieceAddresses::Appending::Into(std::string& to) {
  to_ = &to;
  if (to.size() < 4096) to.resize(4096);
  setp(to.data(), to.data() + to.size());
}

PieceAddresses::Appending::int_type PieceAddresses::Appending::overflow(int_type c) {
  const std::size_t used = size();
  to_->resize(to_->size() * 2);
  setp(to_->data() + used, to_->data() + to_->size());
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

void PieceAddresses::Into(PieceLog& log) {
  log_ = &log;
  logged_ = 0;
  buffer_.Into(log.out);
  maker_.warnings().KeepIn(this);  // a piece may be made again: it knows no piece before
}

void PieceAddresses::Request(const RequestView& values, std::span<const std::string_view> extra,
                             std::string_view, long line) {
  try {
    maker_.Make(values, line, extra);
  } catch (const RequestError& e) {
    Skip(e.kind(), e.what(), Place(line, e.column()));
  }
}

}  // namespace gerador::cli
