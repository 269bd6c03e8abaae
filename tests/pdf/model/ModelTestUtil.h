#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Streams.h"
#include "StoreTestUtil.h"
#include "kwvPDFDocumentHandler.h"

namespace kw::test {

// A facade loaded from bytes held in memory; the stream is the facade's.
struct TModelDoc {
  explicit TModelDoc(std::string_view bytes, AnsiString password = {}) {
    Doc.SetPassword(std::move(password));
    Doc.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
    Doc.LoadDocument(new MemoryStream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
                     true);
  }
  TkwPDFDocumentHandler Doc;
};

// Saves doc into memory and answers the bytes.
inline std::string SaveToBytes(TkwPDFDocumentHandler& doc) {
  MemoryStream out;
  doc.SaveDocument(&out);
  return std::string(reinterpret_cast<const char*>(out.GetMemory()), static_cast<std::size_t>(out.GetSize()));
}

// Catalog as object 1 with /Pages 2 0 R, then the given bodies as objects 2.. n.
inline std::string BuildTree(std::vector<std::string> bodies, std::string_view catalogExtra = {}) {
  bodies.insert(bodies.begin(), "<< /Type /Catalog /Pages 2 0 R " + std::string(catalogExtra) + ">>");
  return BuildPdf(bodies, "/Root 1 0 R");
}

inline std::string Page(int parent, std::string_view extra = {}) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R " + std::string(extra) + ">>";
}

}  // namespace kw::test
