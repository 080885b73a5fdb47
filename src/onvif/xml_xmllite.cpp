// The reply's XML read with XmlLite, which Windows (and Wine) carry as xmllite.dll; loaded from
// the system folder only.
#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include "onvif/xml_builder.h"
#include "text/utf16.h"

namespace gerador::onvif {
namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateReader ReaderFactory() {
  // The static runs the lookup once, even with several threads. A failure is remembered too, as
  // nullptr. The module is never freed, because the function pointer is used for the rest of the
  // process.
  static const CreateReader factory = [] {
    const HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module != nullptr ? reinterpret_cast<CreateReader>(reinterpret_cast<void*>(
                                   GetProcAddress(module, "CreateXmlReader")))
                             : nullptr;
  }();
  return factory;
}

// Owns one COM reference and releases it on leaving scope, exceptions included. It cannot be
// copied, since two owners would release the same reference twice. Out() does not release what is
// already held, so it is for an empty holder.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

std::string Narrow(const wchar_t* text, UINT length) {
  return text::Narrow(std::wstring_view(text, length));
}

// Throws on failure codes only, so S_FALSE passes. The buffer holds eight hex digits and the NUL:
// E_OUTOFMEMORY reads "(HRESULT 0x8007000E)".
void Check(HRESULT result, const char* what) {
  if (FAILED(result)) {
    throw XmlError(std::string(what) + " (HRESULT 0x" + [result] {
      char hex[9];
      wsprintfA(hex, "%08lX", static_cast<unsigned long>(result));
      return std::string(hex);
    }() + ")");
  }
}

}  // namespace

XmlElement ParseXml(std::string_view document) {
  if (document.size() > kMaxXmlBytes) {
    throw XmlError("XML com mais de " + std::to_string(kMaxXmlBytes) + " bytes");
  }
  const CreateReader create = ReaderFactory();
  if (create == nullptr) throw XmlError("xmllite.dll não está no sistema");
  Com<IStream> stream;
  *stream.Out() = SHCreateMemStream(reinterpret_cast<const BYTE*>(document.data()),
                                    static_cast<UINT>(document.size()));
  // SHCreateMemStream returns the stream itself and no HRESULT, so null is its only sign of
  // failure.
  if (stream.get() == nullptr) throw XmlError("sem memória para ler o XML");
  Com<IXmlReader> reader;
  Check(create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.Out()), nullptr),
        "CreateXmlReader");
  Check(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit),
        "DtdProcessing");
  // One more than the builder allows, 65 against 64, so that the builder's own check is the one to
  // refuse an element too deep, with its message.
  Check(reader->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxXmlDepth + 1),
        "MaxElementDepth");
  Check(reader->SetInput(stream.get()), "SetInput");

  XmlBuilder builder;
  XmlNodeType type;
  HRESULT result;
  // Read gives S_OK for each node, S_FALSE at the end of the document and a failure code for an
  // error; the last two leave the loop and are told apart below.
  while ((result = reader->Read(&type)) == S_OK) {
    const wchar_t* text = nullptr;
    UINT length = 0;
    switch (type) {
      case XmlNodeType_Element: {
        // Asked while the reader is still on the element, before the attribute loop moves it.
        // `<a/>` produces no EndElement node, so this flag is what makes the End call below.
        const BOOL empty = reader->IsEmptyElement();
        reader->GetLocalName(&text, &length);
        // Copied at once: the same pointer and length are reused for the next value, and the
        // reader's buffer does not outlive its moves.
        std::string local = Narrow(text, length);
        reader->GetNamespaceUri(&text, &length);
        std::string ns = Narrow(text, length);
        std::vector<std::pair<std::string, std::string>> attributes;
        for (HRESULT a = reader->MoveToFirstAttribute(); a == S_OK;
             a = reader->MoveToNextAttribute()) {
          if (reader->IsDefault()) continue;
          reader->GetLocalName(&text, &length);
          std::string name = Narrow(text, length);
          reader->GetValue(&text, &length);
          attributes.emplace_back(std::move(name), Narrow(text, length));
        }
        builder.Start(std::move(ns), std::move(local), std::move(attributes));
        if (empty) builder.End();
        break;
      }
      case XmlNodeType_EndElement:
        builder.End();
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      // Whitespace between tags is a node of its own here; it is kept as part of the element's
      // text, as expat also hands it over as character data.
      case XmlNodeType_Whitespace:
        reader->GetValue(&text, &length);
        builder.Text(Narrow(text, length));
        break;
      case XmlNodeType_DocumentType:
        throw XmlError("XML com DTD, que não é aceito");
      // Comments, processing instructions and the XML declaration add nothing to the tree.
      default:
        break;
    }
  }
  if (FAILED(result)) {
    UINT line = 0;
    reader->GetLineNumber(&line);
    // The result is a failure here, so Check throws. The temporary string behind c_str() lives
    // until the call ends.
    Check(result, ("XML malformado (linha " + std::to_string(line) + ")").c_str());
  }
  return builder.Take();
}

}  // namespace gerador::onvif
