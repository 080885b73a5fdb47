#pragma once

// A device's XML reply as a small tree, read with the system's parser behind one interface:
// expat natively, XmlLite (xmllite.dll) in rtspurl.exe. Elements are matched by local name, so
// that the prefixes a device picks do not matter. No DTD is accepted (so no entity can expand),
// and size, depth and element count are bounded.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gerador::onvif {

struct XmlElement {
  std::string ns;                                               // namespace URI
  std::string name;                                             // local name
  std::vector<std::pair<std::string, std::string>> attributes;  // by local name
  std::string text;  // the character data directly inside
  std::vector<XmlElement> children;

  // The first child of a local name, or nullptr.
  const XmlElement* Child(std::string_view local) const;
  // The first element of a local name at any depth below, or nullptr.
  const XmlElement* Find(std::string_view local) const;
  // Every element of a local name at any depth below, in document order.
  std::vector<const XmlElement*> FindAll(std::string_view local) const;
  // The value of an attribute, "" when absent.
  std::string_view Attribute(std::string_view local) const;
  // The text of the first element of a local name below, "" when none.
  std::string_view TextOf(std::string_view local) const;
};

inline constexpr std::size_t kMaxXmlBytes = 1 << 20;
inline constexpr int kMaxXmlDepth = 64;
inline constexpr std::size_t kMaxXmlElements = 20000;

class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The document's root element. Throws XmlError for text that is not well-formed XML, has a DTD,
// or passes a limit.
XmlElement ParseXml(std::string_view document);

}  // namespace gerador::onvif
