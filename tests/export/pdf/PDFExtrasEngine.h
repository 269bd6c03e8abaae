#pragma once

// The engine the outline, thumbnail, attachment and metadata tests write with: the extended PDF engine to
// memory, with a fixed clock, coordinates in points, and the written file saved where tools can read it.

#include <filesystem>
#include <fstream>
#include <string>

#include "Streams.h"
#include "kwvExPDFEngine.h"

namespace kw::writer::pdftest {

class TExtrasEngine : public TkwExPDFEngine {
 public:
  explicit TExtrasEngine(TkwPDFSubVersion version = TkwPDFSubVersion::sPDF_VER14) {
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    GetPDFPreferences().SetVersion(version);
    SetClock([] { return DateTimeParts{2026, 3, 1, 12, 34, 56, 0}; });
    SetMeasurementUnit(TkwUnitType::muPoints);
    GetPreferences().SetOutputToUserStream(true);
    SetUserStream(&FOutput);
    GetPage().SetPaperSize(TkwPaperSize::Letter);
  }

  // Ends the document; the bytes written.
  std::string Finish() {
    EndDoc();
    return std::string(reinterpret_cast<const char*>(FOutput.GetMemory()), std::size_t(FOutput.GetSize()));
  }
  // Ends the document and stores it as path.
  std::string FinishTo(const std::filesystem::path& path) {
    std::string bytes = Finish();
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
  }

 private:
  MemoryStream FOutput;
};

}  // namespace kw::writer::pdftest
