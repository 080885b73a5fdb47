#include "cli/batch/list_header.h"

#include <algorithm>
#include <iterator>

#include "cli/addresses/request.h"
#include "cli/batch/batch_rows.h"
#include "cli/wording/fold.h"
#include "rtsp/reply_parser.h"
#include "text/ascii_text.h"

namespace gerador::cli {

std::string ReadHeader(const std::vector<std::string_view>& fields, Warnings& warnings,
                       Header& header) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string name(fields[i]);
    const std::string_view trimmed = text::Trim(name);
    const auto it = std::find(std::begin(kColumns), std::end(kColumns), Fold(trimmed));
    std::size_t column = kSkippedColumn;
    if (it != std::end(kColumns)) {
      column = static_cast<std::size_t>(it - std::begin(kColumns));
      if (name != *it) warnings.Say("coluna \"" + name + "\" lida como " + *it, 1);
    } else if (trimmed.empty()) {
      warnings.Say("a coluna " + std::to_string(i + 1) + " do cabeçalho não tem nome: ignorada", 1);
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
      return "coluna repetida no cabeçalho: \"" + name + "\"";
    }
    header.columns.push_back(column);
  }
  if (std::none_of(header.columns.begin(), header.columns.end(),
                   [](std::size_t c) { return c < kColumnCount; })) {
    return "o cabeçalho não tem nenhuma das colunas " + ColumnNames() + ": \"" +
           rtsp::Printable(fields.front(), 40) + (fields.size() > 1 ? "\"..." : "\"");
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
