#pragma once

// An .xlsx workbook's sheets (see workbook.h).

#include <memory>

#include "cli/sheets/workbook.h"
#include "cli/sheets/zip_archive.h"

namespace gerador::cli {

// Throws WorkbookError for a package without a workbook part or one that cannot be read.
std::unique_ptr<Workbook> OpenXlsx(std::unique_ptr<ZipArchive> zip);

}  // namespace gerador::cli
