#include "xml/expat_reasons.h"

namespace gerador::xml {
namespace {

// Those a device's reply or a workbook's part meets.
struct Malformed {
  XML_Error code;
  const char* why;
};
constexpr Malformed kMalformed[] = {
    {XML_ERROR_SYNTAX, "erro de sintaxe"},
    {XML_ERROR_NO_ELEMENTS, "nenhum elemento (resposta vazia ou cortada)"},
    {XML_ERROR_INVALID_TOKEN, "caractere ou marca inválida"},
    {XML_ERROR_UNCLOSED_TOKEN, "marca sem fim (resposta cortada)"},
    {XML_ERROR_PARTIAL_CHAR, "caractere cortado no meio"},
    {XML_ERROR_TAG_MISMATCH, "a marca de fim não é a da de início"},
    {XML_ERROR_DUPLICATE_ATTRIBUTE, "atributo repetido"},
    {XML_ERROR_JUNK_AFTER_DOC_ELEMENT, "texto depois do fim do documento"},
    {XML_ERROR_UNDEFINED_ENTITY, "entidade não definida"},
    {XML_ERROR_UNCLOSED_CDATA_SECTION, "seção CDATA sem fim"},
    {XML_ERROR_UNBOUND_PREFIX, "prefixo de namespace não declarado"},
    {XML_ERROR_INCORRECT_ENCODING, "a codificação declarada não é a do texto"},
    {XML_ERROR_UNKNOWN_ENCODING, "codificação desconhecida"},
};

}  // namespace

std::string WhyMalformed(XML_Error code) {
  for (const Malformed& m : kMalformed) {
    if (m.code == code) return m.why;
  }
  return "erro " + std::to_string(static_cast<int>(code)) + " do expat";
}

}  // namespace gerador::xml
