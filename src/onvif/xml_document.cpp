/*
 * Lookups over a parsed tree by local name, ignoring namespaces; the pointers and views returned
 * point into the tree and last only as long as it does.
 */
#include "onvif/xml_document.h"

namespace gerador::onvif {
namespace {

// Pre-order walk below `e`, which is itself never matched: a match is stored before its
// descendants are visited, which gives document order. With `first`, the check at the top of the
// loop unwinds all levels once one match is stored.
void Collect(const XmlElement& e, std::string_view local, std::vector<const XmlElement*>& out,
             bool first) {
  for (const XmlElement& c : e.children) {
    if (first && !out.empty()) return;
    if (c.name == local) out.push_back(&c);
    Collect(c, local, out, first);
  }
}

}  // namespace

const XmlElement* XmlElement::Child(std::string_view local) const {
  for (const XmlElement& c : children) {
    if (c.name == local) return &c;
  }
  return nullptr;
}

const XmlElement* XmlElement::Find(std::string_view local) const {
  std::vector<const XmlElement*> found;
  Collect(*this, local, found, true);
  return found.empty() ? nullptr : found.front();
}

std::vector<const XmlElement*> XmlElement::FindAll(std::string_view local) const {
  std::vector<const XmlElement*> found;
  Collect(*this, local, found, false);
  return found;
}

std::string_view XmlElement::Attribute(std::string_view local) const {
  for (const auto& [name, value] : attributes) {
    if (name == local) return value;
  }
  return {};
}

std::string_view XmlElement::TextOf(std::string_view local) const {
  const XmlElement* e = Find(local);
  return e != nullptr ? std::string_view(e->text) : std::string_view();
}

}  // namespace gerador::onvif
