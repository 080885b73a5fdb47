#pragma once

// "testando 3 de 40" on a terminal's standard error, rewritten in place; nothing elsewhere.

#include <cstddef>

#include "cli/system/environment.h"

namespace gerador::cli {

class Progress {
 public:
  Progress(Environment& env, std::size_t total) : env_(env), total_(total) {}
  void Show(std::size_t done);
  // Blanks the line, before anything else is written there.
  void Clear();

 private:
  Environment& env_;
  std::size_t total_;
  std::size_t shown_ = 0;
};

}  // namespace gerador::cli
