#include "cli/system/warnings.h"

namespace gerador::cli {

std::string PlaceNames::Name(const Place& place) const {
  return "linha " + std::to_string(place.row);
}

std::string PlaceNames::First(const Place& place) const {
  return "a primeira a " + std::to_string(place.row);
}

const PlaceNames& Warnings::Names() const {
  static const PlaceNames rows;
  return names_ != nullptr ? *names_ : rows;
}

bool Warnings::Count(std::unordered_map<std::string, Seen>& seen, std::vector<std::string>& order,
                     const std::string& kind, const Place& place, bool nameRows) {
  const auto [it, added] = seen.try_emplace(kind);
  Seen& kindSeen = it->second;
  if (added) {
    order.push_back(kind);
    kindSeen.first = place;
  }
  if (place.row > 0 && (added || place.row != kindSeen.last)) {
    ++kindSeen.rows;
    if (nameRows && kindSeen.named.size() < kMostRowsNamed) {
      kindSeen.named.push_back(place.row);
    }
  }
  kindSeen.last = place.row;
  return added;
}

void Warnings::Say(const std::string& kind, const std::string& text, const Place& place) {
  if (keeper_ != nullptr) {
    keeper_->Keep(kind, text, place, WarningsKeeper::kNotOnce);
    return;
  }
  if (!Count(seen_, order_, kind, place, false)) return;
  err_ << "rtspurl: aviso: ";
  if (place.row > 0) err_ << Names().Name(place) << ": ";
  err_ << text << "\n";
}

void Warnings::SayOnce(std::size_t key, const std::string& kind, const std::string& text,
                       const Place& place) {
  if (SaidOnce(key)) return;
  if (once_.size() <= key) once_.resize(key + 1);
  once_[key] = true;
  if (keeper_ != nullptr) {
    keeper_->Keep(kind, text, place, key);
  } else {
    Say(kind, text, place);
  }
}

void Warnings::Refuse(const std::string& kind, const std::string& text, const Place& place) {
  if (!Count(refused_, refusedOrder_, kind, place, true)) return;
  err_ << "rtspurl: ";
  if (place.row > 0) err_ << Names().Name(place) << ": ";
  err_ << text << "; linha ignorada\n";
}

void Warnings::Finish() {
  const PlaceNames& names = Names();
  for (const std::string& kind : order_) {
    const Seen& seen = seen_.at(kind);
    if (seen.rows < 2) continue;
    err_ << "rtspurl: aviso: " << kind << ": em " << seen.rows << " linhas, "
         << names.First(seen.first) << "\n";
  }
  for (const std::string& kind : refusedOrder_) {
    const Seen& seen = refused_.at(kind);
    if (seen.rows < 2) continue;
    err_ << "rtspurl: " << kind << ": " << seen.rows << " linhas ignoradas (";
    for (std::size_t i = 0; i < seen.named.size(); ++i) {
      const bool lastNamed = i + 1 == seen.named.size();
      if (i > 0) err_ << (lastNamed && seen.rows == seen.named.size() ? " e " : ", ");
      err_ << seen.named[i];
    }
    if (seen.rows > seen.named.size()) err_ << " e mais " << seen.rows - seen.named.size();
    err_ << ")\n";
  }
  order_.clear();
  seen_.clear();
  refusedOrder_.clear();
  refused_.clear();
}

}  // namespace gerador::cli
