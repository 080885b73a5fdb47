/*
 * Prints the first warning of each kind and counts the lines of later ones for Finish to sum up.
 * With a keeper set, warnings are handed over uncounted, and counting happens where they are
 * replayed.
 */
#include "cli/system/warnings.h"

namespace gerador::cli {

void Warnings::Say(const std::string& kind, const std::string& text, long line) {
  if (keeper_ != nullptr) {
    keeper_->Keep(kind, text, line, WarningsKeeper::kNotOnce);
    return;
  }
  const auto [it, added] = seen_.try_emplace(kind);
  Seen& seen = it->second;
  if (added) {
    order_.push_back(kind);
    seen.first = line;
    err_ << "rtspurl: aviso: ";
    if (line > 0) err_ << "linha " << line << ": ";
    err_ << text << "\n";
  }
  if (line > 0 && (added || line != seen.last)) ++seen.lines;
  seen.last = line;
}

void Warnings::SayOnce(std::size_t key, const std::string& kind, const std::string& text,
                       long line) {
  if (SaidOnce(key)) return;
  if (once_.size() <= key) once_.resize(key + 1);
  once_[key] = true;
  // Going through Say would keep it as kNotOnce and lose the key.
  if (keeper_ != nullptr) {
    keeper_->Keep(kind, text, line, key);
  } else {
    Say(kind, text, line);
  }
}

void Warnings::Finish() {
  for (const std::string& kind : order_) {
    const Seen& seen = seen_.at(kind);
    if (seen.lines < 2) continue;
    err_ << "rtspurl: aviso: " << kind << ": em " << seen.lines << " linhas, a primeira a "
         << seen.first << "\n";
  }
  // once_ stays, so keys already said remain silent.
  order_.clear();
  seen_.clear();
}

}  // namespace gerador::cli
