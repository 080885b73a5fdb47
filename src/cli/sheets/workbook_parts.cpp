#include "cli/sheets/workbook_parts.h"

#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/sheets/inflate_ahead.h"
#include "text/ascii_text.h"

namespace gerador::cli {

bool ReadPart(ZipArchive& zip, std::string_view path, xml::Handler& handler, bool required) {
  const ZipMember* member = zip.Find(path);
  if (member == nullptr) {
    if (!required) return false;
    throw WorkbookError("falta \"" + std::string(path) + "\" dentro da planilha: salve-a de novo");
  }
  try {
    // A large part is inflated on a thread of its own as its XML is read, where two may run at
    // once; else, or with no thread to be had, in turn.
    std::optional<InflateAhead> ahead;
    if (member->size >= kInflateAheadBytes && std::thread::hardware_concurrency() != 1) {
      try {
        ahead.emplace(zip, *member);
      } catch (const std::system_error&) {
      }
    }
    if (ahead) {
      xml::ReadXml([&ahead] { return ahead->Next(); }, handler);
    } else {
      ZipArchive::Reader reader(zip, *member);
      xml::ReadXml([&reader] { return reader.Next(); }, handler);
    }
  } catch (const ZipError& e) {
    throw WorkbookError(e.what());
  } catch (const xml::XmlError& e) {
    throw WorkbookError("\"" + std::string(path) +
                        "\" dentro da planilha não pôde ser lido: " + e.what());
  }
  return true;
}

std::string ResolvePart(std::string_view from, std::string_view target) {
  std::vector<std::string_view> parts;
  std::string_view rest = target;
  if (!rest.empty() && rest.front() == '/') {
    rest.remove_prefix(1);
  } else {
    const std::size_t slash = from.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? "" : from.substr(0, slash + 1);
    while (!folder.empty()) {
      const std::size_t slash = folder.find('/');
      parts.push_back(folder.substr(0, slash));
      folder.remove_prefix(slash + 1);
    }
  }
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string path;
  for (const std::string_view part : parts) path += (path.empty() ? "" : "/") + std::string(part);
  return path;
}

std::size_t ColumnOfRef(std::string_view ref, long& row) {
  std::size_t column = 0, letters = 0;
  while (letters < ref.size() && ((ref[letters] >= 'A' && ref[letters] <= 'Z') ||
                                  (ref[letters] >= 'a' && ref[letters] <= 'z'))) {
    const char c = static_cast<char>(ref[letters] & ~0x20);
    column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
    if (++letters > 3 || column > kMostSheetColumns) return std::string_view::npos;
  }
  if (letters == 0) return std::string_view::npos;
  row = 0;
  for (std::size_t i = letters; i < ref.size(); ++i) {
    if (!text::IsDigit(ref[i]) || row > kMostSheetRows) return std::string_view::npos;
    row = row * 10 + (ref[i] - '0');
  }
  return column - 1;
}

std::size_t Count(std::string_view digits, std::size_t most) {
  if (digits.empty()) return most + 1;
  std::size_t n = 0;
  for (const char c : digits) {
    if (!text::IsDigit(c)) return most + 1;
    n = n * 10 + static_cast<std::size_t>(c - '0');
    if (n > most) return most + 1;
  }
  return n;
}

void RefuseLongCell(const std::string& where) {
  throw WorkbookError("a célula " + where + " tem mais de " + std::to_string(kMostCellBytes) +
                      " caracteres");
}

std::string CellName(std::size_t column, long row) {
  std::string letters;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters + std::to_string(row);
}

}  // namespace gerador::cli
