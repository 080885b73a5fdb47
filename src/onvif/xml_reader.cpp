// A reply's XML as a tree: the system's parser (xml/xml_stream.h) read into the builder.
#include <string>
#include <utility>
#include <vector>

#include "onvif/xml_builder.h"
#include "xml/xml_stream.h"

namespace gerador::onvif {
namespace {

class Building : public xml::Handler {
 public:
  void Start(std::string_view ns, std::string_view local,
             std::span<const xml::Attribute> attributes) override {
    std::vector<std::pair<std::string, std::string>> byName;
    for (const xml::Attribute& a : attributes) byName.emplace_back(a.local, a.value);
    builder_.Start(std::string(ns), std::string(local), std::move(byName));
  }
  void Text(std::string_view text) override { builder_.Text(text); }
  void End() override { builder_.End(); }
  XmlElement Take() { return builder_.Take(); }

 private:
  XmlBuilder builder_;
};

}  // namespace

XmlElement ParseXml(std::string_view document) {
  if (document.size() > kMaxXmlBytes) {
    throw XmlError("XML com mais de " + std::to_string(kMaxXmlBytes) + " bytes");
  }
  Building building;
  try {
    xml::ReadXml(document, building);
  } catch (const xml::XmlError& e) {
    throw XmlError(e.what());
  }
  return building.Take();
}

}  // namespace gerador::onvif
