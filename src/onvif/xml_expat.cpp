// The reply's XML read with expat.
#include <expat.h>

#include <cstring>
#include <memory>

#include "onvif/xml_builder.h"

namespace gerador::onvif {
namespace {

// U+0001 is not a legal character in XML 1.0, so it cannot be part of a URI or a name and the
// split is unambiguous.
constexpr char kSeparator = '\x01';  // between a name's namespace URI and its local name

// "urn:x\x01Body" gives {"urn:x", "Body"}; a name in no namespace has no separator and gives an
// empty URI.
std::pair<std::string, std::string> Split(const XML_Char* qualified) {
  const char* sep = std::strchr(qualified, kSeparator);
  if (sep == nullptr) return {{}, qualified};
  return {std::string(qualified, sep), std::string(sep + 1)};
}

// What the handlers share through expat's user data. The parser pointer is not owned here:
// ParseXml's unique_ptr frees it.
struct State {
  XML_Parser parser;
  XmlBuilder builder;
  std::string error;
};

// Ends the parse for good (XML_FALSE: it cannot be resumed). Expat may still make some callbacks
// after this, so only the first reason is kept.
void Stop(State& state, std::string why) {
  if (state.error.empty()) state.error = std::move(why);
  XML_StopParser(state.parser, XML_FALSE);
}

// XmlError is caught here because an exception must not unwind through expat's C frames; it
// travels as state.error and ParseXml throws it again.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& state = *static_cast<State*>(data);
  try {
    auto [ns, local] = Split(name);
    std::vector<std::pair<std::string, std::string>> attrs;
    // Names and values alternate in one array that ends with a null name. Only the local part of
    // each name is kept.
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      attrs.emplace_back(Split(a[0]).second, a[1]);
    }
    state.builder.Start(std::move(ns), std::move(local), std::move(attrs));
  } catch (const XmlError& e) {
    Stop(state, e.what());
  }
}

// For an empty element this can still run after OnStart stopped the parse, closing a parent
// instead. The tree is then discarded, since ParseXml throws on state.error before it calls Take.
void XMLCALL OnEnd(void* data, const XML_Char*) {
  static_cast<State*>(data)->builder.End();
}

// The text has no terminating NUL, and one run of it may come in several calls, which the builder
// joins.
void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  static_cast<State*>(data)->builder.Text(std::string_view(text, static_cast<std::size_t>(length)));
}

// A DTD could declare entities that expand without end: none is read.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Stop(*static_cast<State*>(data), "XML com DTD, que não é aceito");
}

void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                      const XML_Char*, const XML_Char*, const XML_Char*) {
  Stop(*static_cast<State*>(data), "XML com declaração de entidade, que não é aceita");
}

// Expat's reasons in Portuguese (its own texts are English): those a device's reply meets.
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

// A code outside the table is reported by its number.
std::string WhyMalformed(XML_Error code) {
  for (const Malformed& m : kMalformed) {
    if (m.code == code) return m.why;
  }
  return "erro " + std::to_string(static_cast<int>(code)) + " do expat";
}

}  // namespace

XmlElement ParseXml(std::string_view document) {
  if (document.size() > kMaxXmlBytes) {
    throw XmlError("XML com mais de " + std::to_string(kMaxXmlBytes) + " bytes");
  }
  const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
      XML_ParserCreateNS(nullptr, kSeparator), XML_ParserFree);
  if (!parser) throw XmlError("não foi possível criar o leitor de XML");
  State state{parser.get(), {}, {}};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
  XML_SetEntityDeclHandler(parser.get(), OnEntity);
  // The whole document goes in one call marked as final, so a cut reply is an error here. The size
  // check above keeps the length, at most 1048576, within int.
  const XML_Status status =
      XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE);
  // Looked at before the status: a stopped parse also returns an error status, and its code would
  // say only that the parse was aborted, hiding the reason.
  if (!state.error.empty()) throw XmlError(state.error);
  if (status != XML_STATUS_OK) {
    throw XmlError(std::string("XML malformado (linha ") +
                   std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                   "): " + WhyMalformed(XML_GetErrorCode(parser.get())));
  }
  return state.builder.Take();
}

}  // namespace gerador::onvif
