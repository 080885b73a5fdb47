#pragma once

// XML read as it comes, piece by piece, with the system's parser behind one interface: expat
// natively, XmlLite (xmllite.dll) in the Windows programs. Nothing of the document is kept: each
// element's start, text and end go to a handler as they are read, so that a file of any length
// takes the same memory. No DTD is accepted (so no entity can expand), and the depth is bounded.

#include <functional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace gerador::xml {

inline constexpr int kMostDepth = 64;

struct Attribute {
  std::string_view ns;     // namespace URI, "" for none
  std::string_view local;  // local name
  std::string_view value;
};

// The value of the attribute of this local name and namespace ("" for none), "" when absent.
inline std::string_view AttributeOf(std::span<const Attribute> attributes, std::string_view local,
                                    std::string_view ns = {}) {
  for (const Attribute& a : attributes) {
    if (a.local == local && a.ns == ns) return a.value;
  }
  return {};
}

class Handler {
 public:
  virtual ~Handler() = default;
  // Elements by namespace URI and local name, whatever prefix the document gives them. The views
  // hold for the call only.
  virtual void Start(std::string_view ns, std::string_view local,
                     std::span<const Attribute> attributes) = 0;
  // Character data inside the element open last, in as many pieces as the parser makes of it.
  virtual void Text(std::string_view text) = 0;
  virtual void End() = 0;
};

class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The document whose bytes `next` gives, a piece at a time ("" at its end), read into `handler`.
// Throws XmlError for text that is not well-formed XML, has a DTD, or is nested too deep; what
// the handler throws passes through.
void ReadXml(const std::function<std::string_view()>& next, Handler& handler);

// The same for a document whose bytes are all there.
inline void ReadXml(std::string_view document, Handler& handler) {
  bool given = false;
  ReadXml(
      [&]() -> std::string_view {
        if (given) return {};
        given = true;
        return document;
      },
      handler);
}

}  // namespace gerador::xml
