#pragma once

// Expat's reasons for a malformed document, in Portuguese (its own texts are English).

#include <expat.h>

#include <string>

namespace gerador::xml {

std::string WhyMalformed(XML_Error code);

}  // namespace gerador::xml
