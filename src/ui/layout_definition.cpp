/*
 * Turns the layout text into a FormDefinition in one pass, line by line. A block's first word is
 * looked up in one table and each of its keys in another, whose function reads the value and
 * stores it in the form or the control. Checks that need a whole block run at its 'end'; the tab
 * order waits until the last block, since it names controls defined after it. The first error
 * throws LayoutError, so the caller gets a complete definition or none.
 */
#include "ui/layout_definition.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <span>

#include "text/ascii_text.h"

namespace gerador {
namespace {

using text::IsBlank;
using text::Trim;

bool IsName(std::string_view s) {
  // The empty test comes first because s[0] is read next.
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Reads a property's value, failing with the property's line.
class ValueReader {
 public:
  explicit ValueReader(int line) : line_(line) {}
  [[noreturn]] void Fail(const std::string& what) const { throw LayoutError(line_, what); }

  std::string Text(std::string_view value) const;
  std::string Name(std::string_view value, std::string_view key) const {
    if (!IsName(value)) Fail("esperava um nome em '" + std::string(key) + "'");
    return std::string(value);
  }
  bool Bool(std::string_view value) const {
    if (value != "true" && value != "false") Fail("esperava true ou false");
    return value == "true";
  }
  int NonNegative(int n) const {
    if (n < 0) Fail("esperava um número não negativo");
    return n;
  }
  // Names separated by blanks.
  std::vector<std::string> Names(std::string_view value, std::string_view key) const {
    std::vector<std::string> names;
    // Trimming before each name makes a run of blanks count as one separator, and an empty value
    // gives an empty list.
    while (!(value = Trim(value)).empty()) {
      // The last name has no blank after it, so the search gives npos; the min turns that into the
      // length left, which remove_prefix needs to stay in range.
      const std::size_t end = std::min(value.find_first_of(" \t"), value.size());
      names.push_back(Name(value.substr(0, end), key));
      value.remove_prefix(end);
    }
    return names;
  }
  template <std::size_t N>
  std::array<int, N> Integers(std::string_view value) const;

 private:
  int line_;
};

// Reads exactly N integers separated by blanks, each from the front of what is left. "400 81 80
// 23" fills N = 4; a fifth number is caught after the loop, and with only three the fourth turn
// finds an empty range, which from_chars reports as an error.
template <std::size_t N>
std::array<int, N> ValueReader::Integers(std::string_view value) const {
  std::array<int, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    value = Trim(value);
    const char* first = value.data();
    const char* last = value.data() + value.size();
    // from_chars takes a leading minus but no plus, so a plus is refused here with its own
    // message.
    if (first != last && *first == '+') Fail("esperava um número inteiro");
    const auto [ptr, ec] = std::from_chars(first, last, out[i]);
    if (ec == std::errc::result_out_of_range) Fail("número fora do intervalo");
    // A number has to end at a blank or at the end of the value, so "12px" fails instead of being
    // read as 12.
    if (ec != std::errc() || (ptr != last && !IsBlank(*ptr))) {
      Fail(N == 1 ? "esperava um número inteiro"
                  : "esperava " + std::to_string(N) + " números inteiros");
    }
    value.remove_prefix(static_cast<std::size_t>(ptr - first));
  }
  if (!Trim(value).empty()) Fail("esperava só " + std::to_string(N) + " números");
  return out;
}

std::string ValueReader::Text(std::string_view value) const {
  // The size test matters for a value of one lone quote, which is its own front and back but no
  // pair.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
    Fail("esperava um texto entre aspas duplas");
  }
  std::string out;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    char c = value[i];
    if (c == '\\') {
      // When i + 2 reaches the size, the backslash stands right before the closing quote: that
      // quote would be the escaped character and nothing would close the text.
      if (i + 2 >= value.size() || (value[i + 1] != '"' && value[i + 1] != '\\')) {
        Fail("escape inválido no texto (só \\\" e \\\\)");
      }
      // Moves past the backslash and takes the next character as it is, so an escaped quote never
      // reaches the test for a bare one.
      c = value[++i];
    } else if (c == '"') {
      Fail("'\"' sem escape dentro do texto");
    }
    out += c;
  }
  return out;
}

// One of the two pointers is set and the other null, as Parse passed them to ParseBlock.
struct Target {
  FormDefinition* form;        // in the form block
  ControlDefinition* control;  // in a control's block
};

// One row a property: its key, and how its value is read and where it goes. Which blocks take
// it is said by each block kind's row.
struct Property {
  std::string_view key;
  bool repeats;   // may stand more than once
  bool required;  // in every block that takes it
  // A plain function pointer, which works because the lambdas below capture nothing. Call it only
  // once the block kind has accepted the key: most of these functions use their Target pointer
  // without testing it.
  void (*apply)(const ValueReader& read, std::string_view value, const Target& to);
};

using V = std::string_view;
using R = const ValueReader&;
using T = const Target&;

// The key "caption" serves both the form and controls, so its function chooses by the pointer that
// is set. A new property needs a row here and its key in the list of each block kind that takes
// it; with the row alone, ParseBlock refuses it everywhere.
constexpr Property kProperties[] = {
    {"class", false, true, [](R r, V v, T t) { t.form->className = r.Name(v, "class"); }},
    {"caption", false, false,
     [](R r, V v, T t) { (t.form != nullptr ? t.form->caption : t.control->caption) = r.Text(v); }},
    {"position", false, true,
     [](R r, V v, T t) {
       // Coordinates may be negative, here and in "bounds"; only widths and heights go through
       // NonNegative.
       const auto p = r.Integers<2>(v);
       t.form->left = p[0];
       t.form->top = p[1];
     }},
    {"clientSize", false, true,
     [](R r, V v, T t) {
       const auto p = r.Integers<2>(v);
       t.form->clientWidth = r.NonNegative(p[0]);
       t.form->clientHeight = r.NonNegative(p[1]);
     }},
    {"tabOrder", false, false, [](R r, V v, T t) { t.form->tabOrder = r.Names(v, "tabOrder"); }},
    {"bounds", false, true,
     [](R r, V v, T t) {
       const auto b = r.Integers<4>(v);
       t.control->bounds = {b[0], b[1], r.NonNegative(b[2]), r.NonNegative(b[3])};
     }},
    {"item", true, false, [](R r, V v, T t) { t.control->items.push_back(r.Text(v)); }},
    {"itemIndex", false, false, [](R r, V v, T t) { t.control->itemIndex = r.Integers<1>(v)[0]; }},
    {"itemHeight", false, false,
     [](R r, V v, T t) { t.control->itemHeight = r.NonNegative(r.Integers<1>(v)[0]); }},
    {"text", false, false, [](R r, V v, T t) { t.control->text = r.Text(v); }},
    {"password", false, false, [](R r, V v, T t) { t.control->password = r.Bool(v); }},
    {"labelSize", false, false,
     [](R r, V v, T t) {
       const auto p = r.Integers<2>(v);
       t.control->labelWidth = r.NonNegative(p[0]);
       t.control->labelHeight = r.NonNegative(p[1]);
     }},
    {"onClick", false, false, [](R r, V v, T t) { t.control->onClick = r.Name(v, "onClick"); }},
    {"onChange", false, false, [](R r, V v, T t) { t.control->onChange = r.Name(v, "onChange"); }},
};

// The properties each block kind takes.
constexpr std::string_view kFormKeys[] = {"class", "caption", "position", "clientSize", "tabOrder"};
constexpr std::string_view kComboBoxKeys[] = {"bounds",     "item", "itemIndex",
                                              "itemHeight", "text", "onChange"};
constexpr std::string_view kLabelKeys[] = {"bounds", "caption"};
constexpr std::string_view kLabeledEditKeys[] = {"bounds", "caption", "text", "password",
                                                 "labelSize"};
constexpr std::string_view kBitBtnKeys[] = {"bounds", "caption", "onClick"};
constexpr std::string_view kMemoKeys[] = {"bounds", "text"};

// One row a block kind: its word, the control kind it makes (none for the form), the properties
// it takes, and whether its control takes the keyboard focus (and so may be in the tab order).
// The window's layer gives each control kind its factory.
struct BlockKind {
  std::string_view word;
  bool isForm;
  // The form's row leaves this empty, which is the value 0 and so equals kComboBox. Test isForm
  // before relying on it: without that test the assertion below would count two rows for
  // kComboBox, and ControlBlock would return the form's row for it.
  ControlKind kind;
  std::span<const std::string_view> keys;
  bool takesFocus;

  constexpr bool Takes(std::string_view key) const {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
};

constexpr BlockKind kBlockKinds[] = {
    {"form", true, {}, kFormKeys, false},
    {"combobox", false, ControlKind::kComboBox, kComboBoxKeys, true},
    {"label", false, ControlKind::kLabel, kLabelKeys, false},
    {"labeledit", false, ControlKind::kLabeledEdit, kLabeledEditKeys, true},
    {"bitbtn", false, ControlKind::kBitBtn, kBitBtnKeys, true},
    {"memo", false, ControlKind::kMemo, kMemoKeys, true},
};

// Every control kind has its block word, once; every key a kind lists is a property.
static_assert([] {
  for (std::size_t k = 0; k < static_cast<std::size_t>(ControlKind::kCount); ++k) {
    int rows = 0;
    for (const BlockKind& b : kBlockKinds)
      rows += !b.isForm && static_cast<std::size_t>(b.kind) == k;
    if (rows != 1) return false;
  }
  // A misspelled key in a list would make Takes refuse the right spelling in every layout; this
  // stops the build instead.
  for (const BlockKind& b : kBlockKinds) {
    for (std::string_view key : b.keys) {
      bool known = false;
      for (const Property& p : kProperties) known = known || p.key == key;
      if (!known) return false;
    }
  }
  return true;
}());

// Gives nullptr only for a value without a row, such as kCount. CheckTabOrder uses the result
// untested because the kinds of parsed controls come from this same table.
const BlockKind* ControlBlock(ControlKind kind) {
  for (const BlockKind& b : kBlockKinds) {
    if (!b.isForm && b.kind == kind) return &b;
  }
  return nullptr;
}

// Parse reads the line that opens a block and ParseBlock the lines up to its 'end'; both advance
// through NextLine and so share rest_ and lineNumber_. The parser holds only a view of the text,
// which must outlive it, while the finished definition owns its strings. One parser serves one
// call of Parse, which uses up the text.
class Parser {
 public:
  explicit Parser(std::string_view text) : rest_(text) {
    // Left in place, the mark would stick to the first word, and "form" on the first line would
    // match no kind.
    if (rest_.substr(0, 3) == "\xEF\xBB\xBF") rest_.remove_prefix(3);  // UTF-8 BOM
  }

  FormDefinition Parse() {
    FormDefinition form;
    bool haveForm = false;
    std::string_view line;
    while (NextLine(line)) {
      // A line of one word gives npos: the word is then the whole line and the name stays empty,
      // which IsName refuses below. Calling substr from npos would throw.
      const std::size_t blank = line.find_first_of(" \t");
      const std::string_view word = line.substr(0, blank);
      const std::string_view name =
          blank == std::string_view::npos ? std::string_view{} : Trim(line.substr(blank));
      const BlockKind* kind = nullptr;
      for (const BlockKind& k : kBlockKinds) {
        if (k.word == word) kind = &k;
      }
      if (kind == nullptr) {
        // A stray 'end' or a property after its block has closed also lands here, so each gets its
        // own message. Fail does not return, so kind is not null below.
        if (line == "end") Fail("'end' fora de um bloco");
        if (line.find('=') != std::string_view::npos) Fail("propriedade fora de um bloco");
        Fail("tipo de controle desconhecido '" + std::string(word) + "'");
      }
      if (!IsName(name)) Fail("falta um nome depois de '" + std::string(word) + "'");
      // Equal in two cases: a form when one was already read (true, true), or a control before the
      // form (false, false). One test thus keeps the form first and single.
      if (kind->isForm == haveForm) {
        Fail(haveForm ? "um segundo bloco form" : "o primeiro bloco deve ser o form");
      }
      // The form's name goes into the same set, so no control can share it.
      if (!names_.insert(std::string(name)).second) {
        Fail("o nome '" + std::string(name) + "' aparece duas vezes");
      }
      if (kind->isForm) {
        haveForm = true;
        form.name = name;
        ParseBlock(*kind, &form, nullptr);
      } else {
        ControlDefinition control;
        control.kind = kind->kind;
        control.name = name;
        // Taken before ParseBlock, which moves lineNumber_ on to the end of the block.
        control.line = lineNumber_;
        ParseBlock(*kind, nullptr, &control);
        form.controls.push_back(std::move(control));
      }
    }
    // Reached when the text holds nothing but blank lines and comments; any other first block has
    // already failed above.
    if (!haveForm) throw LayoutError(0, "falta o bloco form");
    CheckTabOrder(form);
    return form;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw LayoutError(lineNumber_, what); }

  // The next line that is neither blank nor a comment, trimmed.
  bool NextLine(std::string_view& line) {
    while (!rest_.empty()) {
      const std::size_t end = rest_.find('\n');
      line = Trim(rest_.substr(0, end));
      // Without a final line break, end is npos, and end + 1 would wrap to 0: nothing would be
      // removed and the loop would read the last line forever.
      rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
      // Skipped lines count too, so the number in an error matches the text as written.
      ++lineNumber_;
      if (!line.empty() && line.front() != '#') return true;
    }
    return false;
  }

  void ParseBlock(const BlockKind& kind, FormDefinition* form, ControlDefinition* control) {
    // Errors that belong to no single line, such as a missing property or a missing 'end', name
    // the line where the block opens.
    const int startLine = lineNumber_;
    std::set<std::string_view> seen;
    std::string_view line;
    while (NextLine(line)) {
      if (line == "end") {
        for (const Property& p : kProperties) {
          if (p.required && kind.Takes(p.key) && !seen.count(p.key)) {
            throw LayoutError(startLine, "falta '" + std::string(p.key) + "' no bloco");
          }
        }
        // Runs at the end of the block because keys may come in any order: the items may follow
        // itemIndex, and the bounds may follow labelSize.
        if (control != nullptr) CheckControl(*control, startLine);
        return;
      }
      // Splits at the first '=', so the value may hold others: caption = "a=b" keeps a=b.
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) Fail("esperava 'chave = valor' ou 'end'");
      const std::string_view key = Trim(line.substr(0, eq));
      const std::string_view value = Trim(line.substr(eq + 1));
      const Property* property = nullptr;
      for (const Property& p : kProperties) {
        if (p.key == key) property = &p;
      }
      if (property == nullptr) Fail("propriedade desconhecida '" + std::string(key) + "'");
      if (!kind.Takes(property->key)) {
        Fail("a propriedade '" + std::string(key) + "' não vale para este tipo de controle");
      }
      // The set holds the table's own keys. Only "item" has repeats set, so a second "text" in a
      // block fails while a second "item" adds an entry.
      if (!seen.insert(property->key).second && !property->repeats) {
        Fail("a propriedade '" + std::string(key) + "' aparece duas vezes");
      }
      // Kept for CheckTabOrder, which runs when lineNumber_ has already moved to the end of the
      // text.
      if (property->key == "tabOrder") tabOrderLine_ = lineNumber_;
      property->apply(ValueReader(lineNumber_), value, Target{form, control});
    }
    throw LayoutError(startLine, "o bloco não tem 'end'");
  }

  void CheckControl(const ControlDefinition& c, int startLine) const {
    // An edit's caption label is tied to the edit: as designed, it is as wide as the edit.
    if (c.labelWidth != 0 && c.labelWidth != c.bounds.width) {
      throw LayoutError(startLine, "labelSize " + std::to_string(c.labelWidth) +
                                       " não é a largura do edit '" + c.name + "' (" +
                                       std::to_string(c.bounds.width) + ")");
    }
    // With three items, -1 to 2 pass and 3 fails. The cast keeps the comparison signed: against an
    // unsigned size, -1 would become a huge number and be refused.
    if (c.kind == ControlKind::kComboBox &&
        (c.itemIndex < -1 || c.itemIndex >= static_cast<int>(c.items.size()))) {
      throw LayoutError(startLine, "itemIndex " + std::to_string(c.itemIndex) +
                                       " não é uma entrada de '" + c.name + "'");
    }
  }

  // Each name of the tab order is a control that takes the focus, once.
  void CheckTabOrder(const FormDefinition& form) const {
    std::set<std::string_view> seen;
    for (const std::string& name : form.tabOrder) {
      const ControlDefinition* c = form.Find(name);
      if (c == nullptr) {
        throw LayoutError(tabOrderLine_, "tabOrder: não há controle '" + name + "'");
      }
      if (!ControlBlock(c->kind)->takesFocus) {
        throw LayoutError(tabOrderLine_, "tabOrder: '" + name + "' não recebe o foco");
      }
      if (!seen.insert(name).second) {
        throw LayoutError(tabOrderLine_, "tabOrder: '" + name + "' aparece duas vezes");
      }
    }
  }

  std::string_view rest_;
  // The number of the last line taken, counted from 1.
  int lineNumber_ = 0;
  int tabOrderLine_ = 0;
  std::set<std::string> names_;
};

}  // namespace

LayoutError::LayoutError(int line, const std::string& what)
    : std::runtime_error(what), line_(line) {}

// Compares names exactly, including case. The pointer leads into controls, so it is good only
// until that vector changes or the form is gone.
const ControlDefinition* FormDefinition::Find(std::string_view controlName) const {
  for (const ControlDefinition& c : controls) {
    if (c.name == controlName) return &c;
  }
  return nullptr;
}

// Follows tabOrder, not creation order, and skips a name without a control. ParseLayout refuses
// such names, but a FormDefinition filled in by other means may hold them. The pointers have the
// same lifetime as those from Find.
std::vector<const ControlDefinition*> FormDefinition::TabSequence() const {
  std::vector<const ControlDefinition*> out;
  for (const std::string& name : tabOrder) {
    if (const ControlDefinition* c = Find(name)) out.push_back(c);
  }
  return out;
}

FormDefinition ParseLayout(std::string_view text) {
  return Parser(text).Parse();
}

}  // namespace gerador
