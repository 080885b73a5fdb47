#include "cli/address_run.h"

namespace gerador::cli {
namespace {

std::unique_ptr<AddressSink> SinkFor(const Options& o, Environment& env, RecordWriter& writer,
                                     Testing testing) {
  switch (testing) {
    case Testing::kNo:
      return std::make_unique<WritingSink>(writer, env);
    case Testing::kInputOrder:
      return std::make_unique<AddressTester>(o, env, writer, TestOrder::kInputOrder);
    case Testing::kOkFirst:
      return std::make_unique<AddressTester>(o, env, writer, TestOrder::kOkFirst);
  }
  return nullptr;
}

// What every mode's output shares: a verdict when tested, the CSV's separator and mark.
OutputShape Completed(OutputShape shape, const Options& o, Testing testing) {
  shape.tested = testing != Testing::kNo;
  shape.csvSeparator = o.separator.value_or(',');
  shape.csvByteOrderMark = o.bom;
  return shape;
}

}  // namespace

AddressRun::AddressRun(const Options& o, Environment& env, OutputShape shape, Testing testing)
    : writer_(MakeWriter(o.format, env.out, Completed(std::move(shape), o, testing))),
      sink_(SinkFor(o, env, *writer_, testing)),
      maker_(o, env, *sink_) {}

}  // namespace gerador::cli
