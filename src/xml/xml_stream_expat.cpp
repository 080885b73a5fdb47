// XML read with expat, in pieces.
#include <expat.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "xml/expat_reasons.h"
#include "xml/xml_stream.h"

namespace gerador::xml {
namespace {

constexpr char kSeparator = '\x01';  // between a name's namespace URI and its local name

std::pair<std::string_view, std::string_view> Split(const XML_Char* qualified) {
  const char* sep = std::strchr(qualified, kSeparator);
  if (sep == nullptr) return {{}, qualified};
  return {std::string_view(qualified, static_cast<std::size_t>(sep - qualified)), sep + 1};
}

struct State {
  XML_Parser parser;
  Handler& handler;
  int depth = 0;
  std::vector<Attribute> attributes;
  std::string error;
  std::exception_ptr thrown;  // the handler's, thrown again once expat has returned
};

void Stop(State& state, std::string why) {
  if (state.error.empty()) state.error = std::move(why);
  XML_StopParser(state.parser, XML_FALSE);
}

// What a handler throws must not cross expat's C frames: kept, and thrown after.
template <typename F>
void Guarded(State& state, F&& f) {
  if (state.thrown) return;
  try {
    f();
  } catch (...) {
    state.thrown = std::current_exception();
    XML_StopParser(state.parser, XML_FALSE);
  }
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& state = *static_cast<State*>(data);
  if (++state.depth > kMostDepth) {
    Stop(state, "XML com mais de " + std::to_string(kMostDepth) + " níveis");
    return;
  }
  Guarded(state, [&] {
    const auto [ns, local] = Split(name);
    state.attributes.clear();
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      const auto [attributeNs, attributeLocal] = Split(a[0]);
      state.attributes.push_back({attributeNs, attributeLocal, a[1]});
    }
    state.handler.Start(ns, local, state.attributes);
  });
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto& state = *static_cast<State*>(data);
  --state.depth;
  Guarded(state, [&] { state.handler.End(); });
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  auto& state = *static_cast<State*>(data);
  Guarded(state,
          [&] { state.handler.Text(std::string_view(text, static_cast<std::size_t>(length))); });
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Stop(*static_cast<State*>(data), "XML com DTD, que não é aceito");
}

void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                      const XML_Char*, const XML_Char*, const XML_Char*) {
  Stop(*static_cast<State*>(data), "XML com declaração de entidade, que não é aceita");
}

}  // namespace

void ReadXml(const std::function<std::string_view()>& next, Handler& handler) {
  const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
      XML_ParserCreateNS(nullptr, kSeparator), XML_ParserFree);
  if (!parser) throw XmlError("não foi possível criar o leitor de XML");
  State state{parser.get(), handler, 0, {}, {}, {}};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
  XML_SetEntityDeclHandler(parser.get(), OnEntity);
  for (bool last = false; !last;) {
    const std::string_view piece = next();
    last = piece.empty();
    const XML_Status status = XML_Parse(parser.get(), piece.data(), static_cast<int>(piece.size()),
                                        last ? XML_TRUE : XML_FALSE);
    if (state.thrown) std::rethrow_exception(state.thrown);
    if (!state.error.empty()) throw XmlError(state.error);
    if (status != XML_STATUS_OK) {
      throw XmlError("XML malformado (linha " +
                     std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                     "): " + WhyMalformed(XML_GetErrorCode(parser.get())));
    }
  }
}

}  // namespace gerador::xml
