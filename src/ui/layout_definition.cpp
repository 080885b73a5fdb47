#include "ui/layout_definition.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

namespace gerador {
namespace {

enum class Value { kText, kName, kBool, kInt, kIntPair, kRect };

enum KindBit : unsigned {
  kForm = 1u << 0,
  kCombo = 1u << 1,
  kLabel = 1u << 2,
  kEdit = 1u << 3,
  kButton = 1u << 4,
  kMemo = 1u << 5,
};

struct BlockKind {
  std::string_view word;
  unsigned bit;
  ControlKind kind;  // unused for the form
};

constexpr BlockKind kBlockKinds[] = {
    {"form", kForm, ControlKind::kLabel},      {"combobox", kCombo, ControlKind::kComboBox},
    {"label", kLabel, ControlKind::kLabel},    {"labeledit", kEdit, ControlKind::kLabeledEdit},
    {"bitbtn", kButton, ControlKind::kBitBtn}, {"memo", kMemo, ControlKind::kMemo},
};

struct Property {
  std::string_view key;
  Value value;
  unsigned kinds;  // KindBit set that takes it
  bool repeats;    // may stand more than once
  bool required;
};

constexpr unsigned kControls = kCombo | kLabel | kEdit | kButton | kMemo;

constexpr Property kProperties[] = {
    {"class", Value::kName, kForm, false, true},
    {"caption", Value::kText, kForm | kLabel | kEdit | kButton, false, false},
    {"position", Value::kIntPair, kForm, false, true},
    {"clientSize", Value::kIntPair, kForm, false, true},
    {"bounds", Value::kRect, kControls, false, true},
    {"item", Value::kText, kCombo, true, false},
    {"itemIndex", Value::kInt, kCombo, false, false},
    {"text", Value::kText, kCombo | kEdit | kMemo, false, false},
    {"tabOrder", Value::kInt, kCombo | kEdit | kButton | kMemo, false, false},
    {"password", Value::kBool, kEdit, false, false},
    {"labelSize", Value::kIntPair, kEdit, false, false},
    {"onClick", Value::kName, kButton, false, false},
    {"onChange", Value::kName, kCombo, false, false},
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsName(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

class Parser {
 public:
  explicit Parser(std::string_view text) : rest_(text) {
    if (rest_.substr(0, 3) == "\xEF\xBB\xBF") rest_.remove_prefix(3);  // UTF-8 BOM
  }

  FormDefinition Parse() {
    FormDefinition form;
    bool haveForm = false;
    std::string_view line;
    while (NextLine(line)) {
      const std::size_t blank = line.find_first_of(" \t");
      const std::string_view word = line.substr(0, blank);
      const std::string_view name =
          blank == std::string_view::npos ? std::string_view{} : Trim(line.substr(blank));
      const BlockKind* kind = nullptr;
      for (const BlockKind& k : kBlockKinds) {
        if (k.word == word) kind = &k;
      }
      if (kind == nullptr) {
        if (line == "end") Fail("'end' fora de um bloco");
        if (line.find('=') != std::string_view::npos) Fail("propriedade fora de um bloco");
        Fail("tipo de controle desconhecido '" + std::string(word) + "'");
      }
      if (!IsName(name)) Fail("falta um nome depois de '" + std::string(word) + "'");
      if ((kind->bit == kForm) == haveForm) {
        Fail(haveForm ? "um segundo bloco form" : "o primeiro bloco deve ser o form");
      }
      if (!names_.insert(std::string(name)).second) {
        Fail("o nome '" + std::string(name) + "' aparece duas vezes");
      }
      if (kind->bit == kForm) {
        haveForm = true;
        form.name = name;
        ParseBlock(kForm, &form, nullptr);
      } else {
        ControlDefinition control;
        control.kind = kind->kind;
        control.name = name;
        control.line = lineNumber_;
        ParseBlock(kind->bit, nullptr, &control);
        form.controls.push_back(std::move(control));
      }
    }
    if (!haveForm) throw LayoutError(0, "falta o bloco form");
    CheckTabOrders(form);
    return form;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw LayoutError(lineNumber_, what); }

  // The next line that is neither blank nor a comment, trimmed.
  bool NextLine(std::string_view& line) {
    while (!rest_.empty()) {
      const std::size_t end = rest_.find('\n');
      line = Trim(rest_.substr(0, end));
      rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
      ++lineNumber_;
      if (!line.empty() && line.front() != '#') return true;
    }
    return false;
  }

  void ParseBlock(unsigned kindBit, FormDefinition* form, ControlDefinition* control) {
    const int startLine = lineNumber_;
    std::set<std::string_view> seen;
    std::string_view line;
    while (NextLine(line)) {
      if (line == "end") {
        for (const Property& p : kProperties) {
          if (p.required && (p.kinds & kindBit) && !seen.count(p.key)) {
            throw LayoutError(startLine, "falta '" + std::string(p.key) + "' no bloco");
          }
        }
        if (control != nullptr) CheckControl(*control, startLine);
        return;
      }
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) Fail("esperava 'chave = valor' ou 'end'");
      const std::string_view key = Trim(line.substr(0, eq));
      const std::string_view value = Trim(line.substr(eq + 1));
      const Property* property = nullptr;
      for (const Property& p : kProperties) {
        if (p.key == key) property = &p;
      }
      if (property == nullptr) Fail("propriedade desconhecida '" + std::string(key) + "'");
      if (!(property->kinds & kindBit)) {
        Fail("a propriedade '" + std::string(key) + "' não vale para este tipo de controle");
      }
      if (!seen.insert(property->key).second && !property->repeats) {
        Fail("a propriedade '" + std::string(key) + "' aparece duas vezes");
      }
      Apply(*property, value, form, control);
    }
    throw LayoutError(startLine, "o bloco não tem 'end'");
  }

  void Apply(const Property& p, std::string_view value, FormDefinition* form,
             ControlDefinition* control) {
    const std::string_view key = p.key;
    switch (p.value) {
      case Value::kText: {
        std::string text = Text(value);
        if (key == "caption")
          (form ? form->caption : control->caption) = std::move(text);
        else if (key == "text")
          control->text = std::move(text);
        else if (key == "item")
          control->items.push_back(std::move(text));
        return;
      }
      case Value::kName: {
        if (!IsName(value)) Fail("esperava um nome em '" + std::string(key) + "'");
        std::string name(value);
        if (key == "class")
          form->className = std::move(name);
        else if (key == "onClick")
          control->onClick = std::move(name);
        else if (key == "onChange")
          control->onChange = std::move(name);
        return;
      }
      case Value::kBool:
        if (value != "true" && value != "false") Fail("esperava true ou false");
        control->password = value == "true";
        return;
      case Value::kInt: {
        const int n = Integers<1>(value)[0];
        if (key == "itemIndex")
          control->itemIndex = n;
        else if (key == "tabOrder")
          control->tabOrder = NonNegative(n);
        return;
      }
      case Value::kIntPair: {
        const auto v = Integers<2>(value);
        if (key == "position") {
          form->left = v[0];
          form->top = v[1];
        } else if (key == "clientSize") {
          form->clientWidth = NonNegative(v[0]);
          form->clientHeight = NonNegative(v[1]);
        } else if (key == "labelSize") {
          control->labelWidth = NonNegative(v[0]);
          control->labelHeight = NonNegative(v[1]);
        }
        return;
      }
      case Value::kRect: {
        const auto v = Integers<4>(value);
        control->bounds = {v[0], v[1], NonNegative(v[2]), NonNegative(v[3])};
        return;
      }
    }
  }

  int NonNegative(int n) const {
    if (n < 0) Fail("esperava um número não negativo");
    return n;
  }

  template <std::size_t N>
  std::array<int, N> Integers(std::string_view value) const {
    std::array<int, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
      value = Trim(value);
      const char* first = value.data();
      const char* last = value.data() + value.size();
      if (first != last && *first == '+') Fail("esperava um número inteiro");
      const auto [ptr, ec] = std::from_chars(first, last, out[i]);
      if (ec == std::errc::result_out_of_range) Fail("número fora do intervalo");
      if (ec != std::errc() || (ptr != last && !IsBlank(*ptr))) {
        Fail(N == 1 ? "esperava um número inteiro"
                    : "esperava " + std::to_string(N) + " números inteiros");
      }
      value.remove_prefix(static_cast<std::size_t>(ptr - first));
    }
    if (!Trim(value).empty()) Fail("esperava só " + std::to_string(N) + " números");
    return out;
  }

  std::string Text(std::string_view value) const {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
      Fail("esperava um texto entre aspas duplas");
    }
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
      char c = value[i];
      if (c == '\\') {
        if (i + 2 >= value.size() || (value[i + 1] != '"' && value[i + 1] != '\\')) {
          Fail("escape inválido no texto (só \\\" e \\\\)");
        }
        c = value[++i];
      } else if (c == '"') {
        Fail("'\"' sem escape dentro do texto");
      }
      out += c;
    }
    return out;
  }

  void CheckControl(const ControlDefinition& c, int startLine) const {
    if (c.kind == ControlKind::kComboBox &&
        (c.itemIndex < -1 || c.itemIndex >= static_cast<int>(c.items.size()))) {
      throw LayoutError(startLine, "itemIndex " + std::to_string(c.itemIndex) +
                                       " não é uma entrada de '" + c.name + "'");
    }
  }

  static void CheckTabOrders(const FormDefinition& form) {
    std::set<int> orders;
    for (const ControlDefinition& c : form.controls) {
      if (c.tabOrder && !orders.insert(*c.tabOrder).second) {
        throw LayoutError(c.line, "tabOrder " + std::to_string(*c.tabOrder) + " de '" + c.name +
                                      "' aparece duas vezes");
      }
    }
  }

  std::string_view rest_;
  int lineNumber_ = 0;
  std::set<std::string> names_;
};

}  // namespace

LayoutError::LayoutError(int line, const std::string& what)
    : std::runtime_error(what), line_(line) {}

const ControlDefinition* FormDefinition::Find(std::string_view controlName) const {
  for (const ControlDefinition& c : controls) {
    if (c.name == controlName) return &c;
  }
  return nullptr;
}

std::vector<const ControlDefinition*> FormDefinition::TabSequence() const {
  std::vector<const ControlDefinition*> out;
  for (const ControlDefinition& c : controls) {
    if (c.tabOrder) out.push_back(&c);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto* a, const auto* b) { return *a->tabOrder < *b->tabOrder; });
  return out;
}

FormDefinition ParseLayout(std::string_view text) {
  return Parser(text).Parse();
}

}  // namespace gerador
