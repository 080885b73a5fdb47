#pragma once

// The site sheet the installer hands the client: one self-contained HTML page (its CSS inline,
// its pictures as data: addresses, no script, nothing fetched), printable on A4, with a card per
// device: what it is, its picture, and each address without the password, with what a test
// found.

#include <memory>
#include <ostream>

#include "cli/output/record_writer.h"

namespace gerador::cli {

std::unique_ptr<RecordWriter> MakeSiteSheetWriter(std::ostream& out, OutputShape shape);

}  // namespace gerador::cli
