/*
 * The constructor's event handlers and the overridden output hooks append to one shared Log, so
 * the order of its entries is the order in which the engine reached them. Entries about a band or
 * page read its kind or number from the engine at the moment of the call. With WriteFile set,
 * Content goes out in two halves, one when document output starts and one when it ends, and FOut
 * keeps the stream open in between.
 */
#pragma once

// A test writer that records every hook call of the export engine as a line of text, and optionally writes
// an output file through the engine so output handling can be watched.

#include <memory>
#include <string>
#include <vector>

#include "Streams.h"
#include "kwvCustomPlainSheetEngine.h"

namespace kw::writer::test {

// The names become part of the Log text, so changing one changes what tests compare. A value
// outside the listed bands gives "?".
inline const char* BandName(TkwBandType band) {
  switch (band) {
    case TkwBandType::btContent: return "content";
    case TkwBandType::btHeader: return "header";
    case TkwBandType::btFooter: return "footer";
    case TkwBandType::btWatermark: return "watermark";
    case TkwBandType::btStamp: return "stamp";
  }
  return "?";
}

class TLoggingWriter : public TkwCustomPlainSheetEngine {
 public:
  // The dialog and the opening of the result are switched off so that a run needs no user. The
  // handlers capture this, which ties them to this object's address.
  TLoggingWriter() {
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    SetFileExtension("out");
    SetOnBeforeBeginDoc([this](TkwCustomDocumentEngine&) { Log.push_back("BeforeBeginDoc"); });
    SetOnAfterBeginDoc([this](TkwCustomDocumentEngine&) { Log.push_back("AfterBeginDoc"); });
    SetOnBeforeEndDoc([this](TkwCustomDocumentEngine&) { Log.push_back("BeforeEndDoc"); });
    SetOnAfterEndDoc([this](TkwCustomDocumentEngine&) { Log.push_back("AfterEndDoc"); });
    SetOnBeforeBeginPage([this](TkwCustomDocumentEngine&) { Log.push_back("BeforeBeginPage"); });
    SetOnAfterBeginPage([this](TkwCustomDocumentEngine&) { Log.push_back("AfterBeginPage"); });
    SetOnBeforeEndPage([this](TkwCustomDocumentEngine&) { Log.push_back("BeforeEndPage"); });
    SetOnAfterEndPage([this](TkwCustomDocumentEngine&) { Log.push_back("AfterEndPage"); });
  }

  // Appends an item to the band or page being recorded.
  void AddItem() { GetCurrentDocumentItemList()->push_back(std::make_shared<TkwTextItem>()); }
  void SetCapabilitiesForTest(TkwCapabilities value) { SetCapabilities(value); }

  std::vector<std::string> Log;
  int SetupResult = kModalResultOk;
  bool WriteFile = false;         // StartDocumentOutput creates GetOutputFileName()
  bool FailEndDocument = false;   // EndDocumentOutput raises after writing part of the file
  std::string Content = "new";    // what the file receives

 protected:
  void StartDocumentOutput() override {
    Log.push_back("StartDocument");
    if (WriteFile) {
      FOut = CreateOutputFile(GetOutputFileName());
      // Integer division puts the shorter half first: "new" writes "n" here and "ew" at the end.
      FOut->Write(Content.data(), Content.size() / 2);
    }
  }
  void EndDocumentOutput() override {
    Log.push_back("EndDocument");
    // Thrown before the second half is written and before FOut is reset, so the stream is still
    // open while the exception leaves this hook.
    if (FailEndDocument) throw EWriteError();
    // FOut is null when WriteFile was off at the start of the document.
    if (FOut) {
      const std::string rest = Content.substr(Content.size() / 2);
      FOut->Write(rest.data(), rest.size());
      // Destroying the stream here releases it before control returns to the engine.
      FOut.reset();
    }
  }
  void StartPageOutput() override { Log.push_back("StartPage " + std::to_string(GetCurrentPage())); }
  void EndPageOutput() override { Log.push_back("EndPage " + std::to_string(GetCurrentPage())); }
  void RenderPageBorder() override { Log.push_back("PageBorder"); }
  void RenderItemList(TkwSharedItems& list) override {
    // A header with two items logs "Items header 2".
    Log.push_back(std::string("Items ") + BandName(GetBandType()) + " " + std::to_string(list.size()));
  }
  void RenderTextItems(TkwSharedItems& list) override {
    Log.push_back(std::string("Text ") + BandName(GetBandType()));
  }
  void SortTextItems(TkwSharedItems& list) override {
    Log.push_back(std::string("Sort ") + BandName(GetBandType()));
  }
  void ProcessMetafile(Metafile& metafile, double x, double y) override {
    Log.push_back("Metafile " + std::to_string(GetCurrentPage()) + " " + std::to_string(metafile.GetWidth()) +
                  "x" + std::to_string(metafile.GetHeight()));
  }
  int ExecuteSetupDialog() override {
    Log.push_back("SetupDialog");
    // The engine receives this as the answer of the dialog, so a test picks the outcome by setting
    // SetupResult beforehand.
    return SetupResult;
  }

 private:
  std::unique_ptr<Stream> FOut;
};

}  // namespace kw::writer::test
