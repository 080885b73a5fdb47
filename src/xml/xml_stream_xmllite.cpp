// XML read with XmlLite, which Windows (and Wine) carry as xmllite.dll, loaded from the system
// folder only. XmlLite pulls its bytes: a stream of our own hands it the pieces as they come.
#include <windows.h>

#include <objidl.h>
#include <xmllite.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "text/utf16.h"
#include "xml/xml_stream.h"

namespace gerador::xml {
namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateReader ReaderFactory() {
  static const CreateReader factory = [] {
    const HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module != nullptr ? reinterpret_cast<CreateReader>(reinterpret_cast<void*>(
                                   GetProcAddress(module, "CreateXmlReader")))
                             : nullptr;
  }();
  return factory;
}

// The pieces `next` gives, as a sequential stream; it lives on the stack of ReadXml, which
// outlives the reader's reference, so counting references does nothing.
class Pieces : public ISequentialStream {
 public:
  explicit Pieces(const std::function<std::string_view()>& next) : next_(next) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (id == __uuidof(IUnknown) || id == __uuidof(ISequentialStream)) {
      *out = static_cast<ISequentialStream*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(void* to, ULONG size, ULONG* read) override {
    ULONG given = 0;
    // No exception may cross XmlLite's frames: kept, and thrown again after.
    try {
      while (given < size && !ended_) {
        if (piece_.empty()) {
          piece_ = next_();
          if (piece_.empty()) ended_ = true;
          continue;
        }
        const ULONG n = static_cast<ULONG>(std::min<std::size_t>(piece_.size(), size - given));
        std::memcpy(static_cast<char*>(to) + given, piece_.data(), n);
        piece_.remove_prefix(n);
        given += n;
      }
    } catch (...) {
      thrown_ = std::current_exception();
      return E_FAIL;
    }
    if (read != nullptr) *read = given;
    return given < size ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  std::exception_ptr thrown() const { return thrown_; }

 private:
  const std::function<std::string_view()>& next_;
  std::string_view piece_;
  bool ended_ = false;
  std::exception_ptr thrown_;
};

class Reader {
 public:
  ~Reader() {
    if (p_ != nullptr) p_->Release();
  }
  IXmlReader** Out() { return &p_; }
  IXmlReader* operator->() const { return p_; }

 private:
  IXmlReader* p_ = nullptr;
};

std::string Narrow(const wchar_t* text, UINT length) {
  return text::Narrow(std::wstring_view(text, length));
}

void Check(HRESULT result, const char* what) {
  if (FAILED(result)) {
    char hex[9];
    wsprintfA(hex, "%08lX", static_cast<unsigned long>(result));
    throw XmlError(std::string(what) + " (HRESULT 0x" + hex + ")");
  }
}

}  // namespace

void ReadXml(const std::function<std::string_view()>& next, Handler& handler) {
  const CreateReader create = ReaderFactory();
  if (create == nullptr) throw XmlError("xmllite.dll não está no sistema");
  Pieces pieces(next);
  Reader reader;
  Check(create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.Out()), nullptr),
        "CreateXmlReader");
  Check(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit),
        "DtdProcessing");
  Check(reader->SetProperty(XmlReaderProperty_MaxElementDepth, kMostDepth + 1), "MaxElementDepth");
  Check(reader->SetInput(&pieces), "SetInput");

  XmlNodeType type;
  HRESULT result;
  // The names and values as UTF-8, kept while the handler is called.
  std::vector<std::string> texts;
  std::vector<Attribute> attributes;
  while ((result = reader->Read(&type)) == S_OK) {
    const wchar_t* text = nullptr;
    UINT length = 0;
    switch (type) {
      case XmlNodeType_Element: {
        const BOOL empty = reader->IsEmptyElement();
        texts.clear();
        reader->GetLocalName(&text, &length);
        texts.push_back(Narrow(text, length));
        reader->GetNamespaceUri(&text, &length);
        texts.push_back(Narrow(text, length));
        for (HRESULT a = reader->MoveToFirstAttribute(); a == S_OK;
             a = reader->MoveToNextAttribute()) {
          if (reader->IsDefault()) continue;
          reader->GetNamespaceUri(&text, &length);
          texts.push_back(Narrow(text, length));
          reader->GetLocalName(&text, &length);
          texts.push_back(Narrow(text, length));
          reader->GetValue(&text, &length);
          texts.push_back(Narrow(text, length));
        }
        attributes.clear();
        for (std::size_t i = 2; i + 3 <= texts.size(); i += 3) {
          attributes.push_back({texts[i], texts[i + 1], texts[i + 2]});
        }
        handler.Start(texts[1], texts[0], attributes);
        if (empty) handler.End();
        break;
      }
      case XmlNodeType_EndElement:
        handler.End();
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace:
        reader->GetValue(&text, &length);
        handler.Text(Narrow(text, length));
        break;
      case XmlNodeType_DocumentType:
        throw XmlError("XML com DTD, que não é aceito");
      default:
        break;
    }
  }
  if (pieces.thrown()) std::rethrow_exception(pieces.thrown());
  if (FAILED(result)) {
    UINT line = 0;
    reader->GetLineNumber(&line);
    Check(result, ("XML malformado (linha " + std::to_string(line) + ")").c_str());
  }
}

}  // namespace gerador::xml
