#include "cli/system/file_reasons.h"

#include <cerrno>

namespace gerador::cli {
namespace {

struct Reason {
  int errnoValue;              // -1: none of its own
  unsigned long windowsError;  // 0: none of its own
  const char* text;
};

// errno values from POSIX (<cerrno>, which MinGW's C library has too); the Windows codes from
// winerror.h, written as numbers so that this table builds on both.
constexpr Reason kReasons[] = {
    {ENOENT, 2, "o arquivo não existe"},       // ERROR_FILE_NOT_FOUND
    {-1, 3, "a pasta do caminho não existe"},  // ERROR_PATH_NOT_FOUND
    {ENOTDIR, 0, "uma parte do caminho não é uma pasta"},
    {EACCES, 5, "sem permissão para abrir o arquivo"},        // ERROR_ACCESS_DENIED
    {EBUSY, 32, "o arquivo está aberto em outro programa"},   // ERROR_SHARING_VIOLATION
    {ENOSPC, 112, "o disco está cheio"},                      // ERROR_DISK_FULL
    {ENOSPC, 39, "o disco está cheio"},                       // ERROR_HANDLE_DISK_FULL
    {EROFS, 19, "o disco é só de leitura"},                   // ERROR_WRITE_PROTECT
    {ENAMETOOLONG, 206, "o nome do arquivo é longo demais"},  // ERROR_FILENAME_EXCED_RANGE
    {EINVAL, 123, "o nome do arquivo não é válido"},          // ERROR_INVALID_NAME
    {EISDIR, 0, "é uma pasta, não um arquivo"},
    {EMFILE, 4, "arquivos abertos demais"},               // ERROR_TOO_MANY_OPEN_FILES
    {EIO, 1117, "erro de leitura ou gravação no disco"},  // ERROR_IO_DEVICE
    {EFBIG, 0, "o arquivo ficou grande demais"},
    {EPIPE, 109, "quem lia a saída a fechou"},  // ERROR_BROKEN_PIPE
    {EPIPE, 232, "quem lia a saída a fechou"},  // ERROR_NO_DATA
#ifdef EDQUOT
    {EDQUOT, 0, "a cota de disco do usuário acabou"},
#endif
};

}  // namespace

std::string FileReasonOfErrno(int error) {
  for (const Reason& r : kReasons) {
    if (r.errnoValue == error) return r.text;
  }
  return "erro " + std::to_string(error) + " do sistema";
}

std::string FileReasonOfWindowsError(unsigned long error) {
  for (const Reason& r : kReasons) {
    if (r.windowsError != 0 && r.windowsError == error) return r.text;
  }
  return "erro " + std::to_string(error) + " do sistema";
}

}  // namespace gerador::cli
