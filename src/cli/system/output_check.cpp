/*
 * Turns a failed output stream into an exception: OutputReaderGone when the reader left, otherwise
 * OutputError, with the reason if there is one.
 */
#include "cli/system/output_check.h"

namespace gerador::cli {

void ThrowOutputError(Environment& env) {
  // An empty std::function throws when called, so each is tested first.
  if (env.outputReaderGone && env.outputReaderGone()) throw OutputReaderGone();
  const std::string reason = env.outputFailure ? env.outputFailure() : std::string();
  throw OutputError("não foi possível escrever a saída" +
                    (reason.empty() ? std::string() : ": " + reason));
}

}  // namespace gerador::cli
