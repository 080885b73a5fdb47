// Any bytes: the layout parser accepts a consistent definition or names a line it has.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "ui/layout_definition.h"

using namespace gerador;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const FormDefinition form = ParseLayout(text);
    std::set<std::string> names{form.name};
    for (const ControlDefinition& c : form.controls) {
      if (!names.insert(c.name).second) std::abort();
      if (c.bounds.width < 0 || c.bounds.height < 0) std::abort();
      if (c.itemIndex < -1 || c.itemIndex >= static_cast<int>(c.items.size())) {
        if (c.kind == ControlKind::kComboBox) std::abort();
      }
    }
    // The tab order names controls of the form, each once.
    const auto sequence = form.TabSequence();
    if (sequence.size() != form.tabOrder.size()) std::abort();
    std::set<const ControlDefinition*> tabbed(sequence.begin(), sequence.end());
    if (tabbed.size() != sequence.size()) std::abort();
  } catch (const LayoutError& e) {
    long lines = 1;
    for (char c : text) lines += c == '\n';
    if (e.line() < 0 || e.line() > lines) std::abort();
  }
  return 0;
}
