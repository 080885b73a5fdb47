#pragma once

// Output that could not be written ends the run: a full disk or a closed pipe is never reported
// as success.

#include <stdexcept>

#include "cli/system/environment.h"

namespace gerador::cli {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The reader of the output has gone ("| head"): the run ends quietly, as coreutils do.
class OutputReaderGone : public OutputError {
 public:
  OutputReaderGone() : OutputError("quem lê a saída a fechou") {}
};

// Throws OutputError, with the system's reason, once env.out has failed. Called after every
// record and at the end: inline, for the test of a stream that has not failed.
[[noreturn]] void ThrowOutputError(Environment& env);
inline void CheckOutput(Environment& env) {
  if (!env.out) ThrowOutputError(env);
}

}  // namespace gerador::cli
