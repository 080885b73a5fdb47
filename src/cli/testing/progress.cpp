/*
 * Redraws one counter line in place, blanking the old text by its remembered length; with fewer
 * than two targets nothing is shown.
 */
#include "cli/testing/progress.h"

#include <string>

namespace gerador::cli {

void Progress::Show(std::size_t done) {
  if (!env_.errIsTerminal || total_ < 2) return;
  Clear();
  const std::string text = "testando " + std::to_string(done) + " de " + std::to_string(total_);
  env_.err << text;
  shown_ = text.size();
}

void Progress::Clear() {
  if (shown_ == 0) return;
  env_.err << '\r' << std::string(shown_, ' ') << '\r';
  shown_ = 0;
}

}  // namespace gerador::cli
