#pragma once

// A workbook's numbers as the sheet shows them: .xlsx keeps dates and times as numbers of days,
// and only the cell's number format says which ones are dates (ECMA-376 Part 1, §18.8.30 for the
// built-in formats, §18.8.31 for the codes).

#include <optional>
#include <string>
#include <string_view>

#include "cli/sheets/workbook.h"

namespace gerador::cli {

// What a number format shows: kNumber, kDate, kTime or kDateTime. Built-in ids 14-17 are dates,
// 18-21 and 45-47 times, 22 both; any other id is the number its code shows, classified by the
// letters outside quotes, escapes and brackets (an elapsed [h], [mm] or [ss] is a time).
CellKind FormatKind(int id, std::string_view code);

// The serial number of a date, a time or both, in the workbook's date system, as ISO 8601:
// "2024-01-16", "12:30:00", "2024-01-16 12:30:00". The 1900 system keeps Excel's day 60,
// 1900-02-29. nullopt for a serial outside 0 to 9999-12-31.
std::optional<std::string> SerialText(double serial, CellKind kind, bool date1904);

// A number as stored ("554", "554.0", "1.5", "1E3") as the sheet shows it in General: an integer
// without decimals, anything else as stored.
std::string NumberText(std::string_view stored);

}  // namespace gerador::cli
