# cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P embed-text.cmake
# Writes a header holding the file's bytes as a C++ string_view constant.
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${content}")
file(WRITE "${OUTPUT}.tmp"
     "#pragma once\n#include <string_view>\ninline constexpr std::string_view ${NAME}{\"${escaped}\", "
     "sizeof(\"${escaped}\") - 1};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
