/*
 * Builds an XmlElement tree from a parser's start, text and end events, with open_ as the path
 * from the root to the innermost open element.
 */
#include "onvif/xml_builder.h"

namespace gerador::onvif {

void XmlBuilder::Start(std::string ns, std::string name,
                       std::vector<std::pair<std::string, std::string>> attributes) {
  // Counted before the check, so element 20000 passes and 20001 throws.
  if (++elements_ > kMaxXmlElements) {
    throw XmlError("XML com mais de " + std::to_string(kMaxXmlElements) + " elementos");
  }
  if (open_.size() >= static_cast<std::size_t>(kMaxXmlDepth)) {
    throw XmlError("XML aninhado além de " + std::to_string(kMaxXmlDepth) + " níveis");
  }
  XmlElement element{std::move(ns), std::move(name), std::move(attributes), {}, {}};
  if (open_.empty()) {
    root_ = std::move(element);
    haveRoot_ = true;
    open_.push_back(&root_);
  } else {
    // Growing this vector moves only siblings that are already closed. The pointers in open_ are
    // to ancestors, whose own vectors stay put while they are open.
    open_.back()->children.push_back(std::move(element));
    open_.push_back(&open_.back()->children.back());
  }
}

void XmlBuilder::Text(std::string_view text) {
  if (!open_.empty()) open_.back()->text.append(text);
}

void XmlBuilder::End() {
  if (!open_.empty()) open_.pop_back();
}

XmlElement XmlBuilder::Take() {
  if (!haveRoot_) throw XmlError("XML sem elemento");
  if (!open_.empty()) throw XmlError("XML malformado: elemento sem fechamento");
  return std::move(root_);
}

}  // namespace gerador::onvif
