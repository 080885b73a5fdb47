#pragma once

// An .ods workbook's sheets (see workbook.h).

#include <memory>

#include "cli/sheets/workbook.h"
#include "cli/sheets/zip_archive.h"

namespace gerador::cli {

// Throws WorkbookError for a package without content.xml or one that cannot be read.
std::unique_ptr<Workbook> OpenOds(std::unique_ptr<ZipArchive> zip);

}  // namespace gerador::cli
