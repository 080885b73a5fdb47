#pragma once

// What both parsers feed: start, text and end of elements, into a tree with the limits kept.

#include "onvif/xml_document.h"

namespace gerador::onvif {

class XmlBuilder {
 public:
  // Throws XmlError past the depth or element limits.
  void Start(std::string ns, std::string name,
             std::vector<std::pair<std::string, std::string>> attributes);
  void Text(std::string_view text);
  void End();
  // The root, once the document has ended.
  XmlElement Take();

 private:
  XmlElement root_;
  std::vector<XmlElement*> open_;
  std::size_t elements_ = 0;
  bool haveRoot_ = false;
};

}  // namespace gerador::onvif
