#pragma once

// Why a file could not be read or written, in Portuguese whatever the system's language: the
// reasons users meet (a name mistyped, a file open in Excel, a full disk), each with what it
// means; any other by its number, never in another language.

#include <string>

namespace gerador::cli {

// From errno (the C library's, on both builds).
std::string FileReasonOfErrno(int error);
// From GetLastError() on Windows.
std::string FileReasonOfWindowsError(unsigned long error);

}  // namespace gerador::cli
