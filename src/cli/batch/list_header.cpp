#include "cli/batch/list_header.h"

#include <algorithm>
#include <iterator>

#include "cli/addresses/request.h"
#include "cli/batch/batch_rows.h"
#include "cli/wording/fold.h"
#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::cli {

namespace {

// A cell as written, its accents too ("Inventário"), fit for a terminal (text::Displayable), cut
// at `most` characters.
std::string Shown(std::string_view cell, std::size_t most) {
  const std::string shown = text::Displayable(cell);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if ((static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80 && characters++ == most) {
      return shown.substr(0, i) + "...";
    }
  }
  return shown;
}

// The request's column a header cell names, or kColumnCount.
std::size_t ColumnNamed(std::string_view cell) {
  const std::string name = Fold(text::Trim(cell));
  const auto it = std::find(std::begin(kColumns), std::end(kColumns), name);
  return static_cast<std::size_t>(it - std::begin(kColumns));
}

}  // namespace

bool NamesAnyColumn(std::span<const std::string_view> fields) {
  return std::any_of(fields.begin(), fields.end(),
                     [](std::string_view f) { return ColumnNamed(f) < kColumnCount; });
}

bool NamesMakerOrAddress(std::span<const std::string_view> fields) {
  return std::any_of(fields.begin(), fields.end(), [](std::string_view f) {
    const std::size_t column = ColumnNamed(f);
    return column == kFabricante || column == kIp;
  });
}

std::string ReadHeader(const std::vector<std::string_view>& fields, Warnings& warnings,
                       Header& header, long line) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string name(fields[i]);
    const std::string_view trimmed = text::Trim(name);
    const auto it = std::find(std::begin(kColumns), std::end(kColumns), Fold(trimmed));
    std::size_t column = kSkippedColumn;
    if (it != std::end(kColumns)) {
      column = static_cast<std::size_t>(it - std::begin(kColumns));
      if (name != *it) {
        warnings.Say("coluna \"" + name + "\" lida como " + *it, Place(line, kWholeRow, i));
      }
    } else if (trimmed.empty()) {
      warnings.Say("a coluna " + std::to_string(i + 1) + " do cabeçalho não tem nome: ignorada",
                   Place(line, kWholeRow, i));
    } else {
      const auto same = std::find(header.extraNames.begin(), header.extraNames.end(), trimmed);
      if (same == header.extraNames.end()) {
        column = kColumnCount + header.extraNames.size();
        header.extraNames.emplace_back(trimmed);
      } else {
        column = kColumnCount + static_cast<std::size_t>(same - header.extraNames.begin());
      }
    }
    if (column != kSkippedColumn &&
        std::find(header.columns.begin(), header.columns.end(), column) != header.columns.end()) {
      return "coluna repetida no cabeçalho: \"" + Shown(name, 40) + "\"";
    }
    header.columns.push_back(column);
  }
  if (std::none_of(header.columns.begin(), header.columns.end(),
                   [](std::size_t c) { return c < kColumnCount; })) {
    return "o cabeçalho não tem nenhuma das colunas " + ColumnNames() + ": \"" +
           Shown(fields.front(), 40) + (fields.size() > 1 ? "\"..." : "\"");
  }
  return {};
}

std::optional<FoundHeader> FindHeader(ListRows& rows, FileText& text, std::ostream& err) {
  std::optional<FoundHeader> first, below;
  long looked = 0;
  std::vector<std::string_view> fields;
  rows.Read([&](const ListRow& row) {
    if (!first) {
      first.emplace().row = row.number;
      if (!row.malformed.empty()) {
        first->malformed = row.malformed;
        return false;
      }
    } else if (!row.malformed.empty()) {
      return ++looked < kMostRowsAboveHeader;  // a title's row of its own make
    }
    fields.assign(row.cells.begin(), row.cells.end());
    if (text.Decode(fields, row.bytes)) err << Windows1252Notice(row.number);
    if (looked == 0) {
      first->cells.assign(fields.begin(), fields.end());
      if (NamesAnyColumn(fields)) return false;
      rows.LookingForHeader(true);
    } else if (NamesMakerOrAddress(fields)) {
      below.emplace(FoundHeader{row.number, {fields.begin(), fields.end()}, {}});
      return false;
    }
    return ++looked < kMostRowsAboveHeader;
  });
  rows.LookingForHeader(false);
  return below ? below : first;
}

namespace {

// What other kinds of file a spreadsheet saves begin with: each is no list to read, and is said
// with how to save the list as one.
struct ForeignFormat {
  std::string_view start;  // the file's first bytes, ASCII case ignored
  std::string_view kind;
};
constexpr ForeignFormat kForeignFormats[] = {
    {"<!doctype html", "uma página HTML"},
    {"<html", "uma página HTML"},
    {"<table", "uma tabela HTML (como o Excel salva \"Página da Web\")"},
    {"id;p", "uma planilha SYLK (.slk)"},
    {"table\r\n0,1", "uma planilha DIF (.dif)"},
    {"table\n0,1", "uma planilha DIF (.dif)"},
    {"<?xml", "um arquivo XML (uma planilha .fods ou \"Planilha XML 2003\" do Excel)"},
};

bool StartsFolded(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (text::LowerAscii(text[i]) != start[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view ForeignKind(std::string_view start) {
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
  while (!start.empty() && (start.front() == ' ' || start.front() == '\t' ||
                            start.front() == '\r' || start.front() == '\n')) {
    start.remove_prefix(1);
  }
  for (const ForeignFormat& format : kForeignFormats) {
    if (StartsFolded(start, format.start)) return format.kind;
  }
  return {};
}

bool IsZip(std::string_view head) {
  return head.starts_with(std::string_view("PK\x03\x04", 4));
}

bool IsCompoundFile(std::string_view head) {
  return head == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

}  // namespace gerador::cli
