#include "cli/sheets/workbook.h"

#include "cli/sheets/ods_workbook.h"
#include "cli/sheets/workbook_parts.h"
#include "cli/sheets/xlsx_workbook.h"

namespace gerador::cli {
namespace {

constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::uint64_t kMostSmallPart = 1 << 20;

// Whether an OpenDocument package's manifest says its parts are encrypted (ODF 1.2 Part 3,
// §4.8: a file entry's encryption-data).
class Encrypted : public xml::Handler {
 public:
  bool found = false;
  void Start(std::string_view, std::string_view local, std::span<const xml::Attribute>) override {
    found = found || local == "encryption-data";
  }
  void Text(std::string_view) override {}
  void End() override {}
};

}  // namespace

std::unique_ptr<Workbook> OpenWorkbook(std::string bytes) {
  std::unique_ptr<ZipArchive> zip;
  try {
    zip = std::make_unique<ZipArchive>(std::move(bytes));
  } catch (const ZipError& e) {
    throw WorkbookError(e.what());
  }
  // An OpenDocument package names its kind first, in "mimetype" (ODF 1.2 Part 3, §3.3).
  if (const ZipMember* mimetype = zip->Find("mimetype"); mimetype != nullptr) {
    std::string kind;
    try {
      kind = zip->ReadAll(*mimetype, kMostSmallPart);
    } catch (const ZipError& e) {
      throw WorkbookError(e.what());
    }
    if (kind != kOdsMimeType) {
      throw WorkbookError("é um documento do tipo \"" + kind.substr(0, 80) +
                          "\", não uma planilha: abra-o e salve a planilha como .ods ou .xlsx");
    }
    Encrypted encrypted;
    ReadPart(*zip, "META-INF/manifest.xml", encrypted, false);
    if (encrypted.found) {
      throw WorkbookError(
          "a planilha está protegida por senha: abra-a, salve uma cópia sem senha e dê essa cópia");
    }
    return OpenOds(std::move(zip));
  }
  if (zip->Find("[Content_Types].xml") != nullptr) return OpenXlsx(std::move(zip));
  throw WorkbookError("é um arquivo ZIP, mas não uma planilha .xlsx nem .ods");
}

}  // namespace gerador::cli
