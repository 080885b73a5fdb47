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

}  // namespace

OutputShape ForOptions(OutputShape shape, const Options& o, bool tested) {
  shape.tested = tested;
  shape.csvSeparator = o.separator.value_or(',');
  shape.csvByteOrderMark = o.bom;
  return shape;
}

AddressRun::AddressRun(const Options& o, Environment& env, OutputShape shape, Testing testing)
    : writer_(
          MakeWriter(o.format, env.out, ForOptions(std::move(shape), o, testing != Testing::kNo))),
      sink_(SinkFor(o, env, *writer_, testing)),
      maker_(o, env, *sink_) {}

}  // namespace gerador::cli
