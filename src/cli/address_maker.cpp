/*
 * Turns one request into its stream addresses. Make resolves manufacturer, stream and channels and
 * throws RequestError before anything reaches the sink, then composes an address for each channel
 * and stream and hands it to sink_. The members channels_, typed_, composed_ and record_ are
 * reused between calls, so a call must set whatever it goes on to read. Warnings pass through Say,
 * which drops repeats using warned_.
 */
#include "cli/address_maker.h"

#include "cli/address_warnings.h"
#include "cli/channel_list.h"
#include "cli/manufacturer_names.h"
#include "cli/stream_names.h"
#include "cli/url_encoding.h"
#include "url/compose_url.h"

namespace gerador::cli {

void AddressMaker::Make(const Request& values, long line) {
  if (values[kFabricante].empty()) throw RequestError("falta o fabricante");
  const std::optional<std::int32_t> position = FindManufacturer(values[kFabricante]);
  if (!position) {
    throw RequestError("fabricante desconhecido: \"" + values[kFabricante] +
                       "\"; os válidos são: " + ManufacturerNames());
  }
  const auto streams = FindStreams(values[kStream].empty() ? kDefaultStream : values[kStream]);
  if (!streams) {
    throw RequestError("stream desconhecido: \"" + values[kStream] + "\" (" + StreamChoiceNames() +
                       ")");
  }
  // channels_ is filled only for a list; with one channel it may hold an earlier request's, so the
  // loop below must not read it then.
  const bool oneChannel = !IsChannelList(values[kCanal]);
  if (!oneChannel) {
    try {
      channels_ = ExpandChannels(values[kCanal]);
    } catch (const ChannelListError& e) {
      throw RequestError(e.what());
    }
  }

  if (line > 0) warned_.clear();
  typed_.FabricanteIndex = *position;
  typed_.IP = values[kIp];
  typed_.Porta = values[kPorta];
  typed_.Usuario = values[kUsuario];
  typed_.Senha = values[kSenha];
  typed_.Canal = values[kCanal];
  // typed_ keeps the text as given while composed_ may be encoded; the sink receives both. For a
  // channel list, Canal still holds the whole list here, and the loop replaces it in both.
  composed_ = typed_;
  if (options_.codificar) {
    EncodeFields(composed_);
  } else {
    for (const std::string& problem : AddressWarnings(composed_)) Say(problem, line);
  }

  const bool withValues = sink_.NeedsValues();
  if (withValues) {
    record_.values.assign(values.begin(), values.end());
    // The table's own spelling replaces the one typed.
    record_.values[kFabricante] = kManufacturers[static_cast<std::size_t>(*position)].text;
  }
  const std::size_t count = oneChannel ? 1 : channels_.size();
  // Channels outside, streams inside: three channels with two streams make six addresses, channel
  // by channel.
  for (std::size_t i = 0; i < count; ++i) {
    if (!oneChannel) {
      composed_.Canal = typed_.Canal = channels_[i];
      if (withValues) record_.values[kCanal] = channels_[i];
    }
    for (std::int32_t stream : *streams) {
      composed_.StreamIndex = typed_.StreamIndex = stream;
      if (withValues) record_.values[kStream] = StreamName(stream);
      record_.url = *ComposeURL(composed_);
      if (const std::string tooLong = LengthWarning(record_.url); !tooLong.empty()) {
        Say(tooLong, line);
      }
      sink_.Take(record_, composed_, typed_);
    }
  }
}

// Each warning once: for one address, though several manufacturers' addresses share it; for a
// CSV row, once in that row (warned_ is emptied at each row).
void AddressMaker::Say(const std::string& problem, long line) {
  if (!warned_.insert(problem).second) return;
  env_.err << "rtspurl: aviso: ";
  if (line > 0) env_.err << "linha " << line << ": ";
  env_.err << problem << "\n";
}

}  // namespace gerador::cli
