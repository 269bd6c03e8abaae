#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../model/ModelTestUtil.h"
#include "../content/ContentTestUtil.h"
#include "../content/RecordingDevice.h"
#include "kwvPDPage.h"

namespace kw::test {

// A one-page document: page box [0 0 200 100], the given content streams (objects 4..), resources and
// extra page entries; further objects follow the streams.
inline std::string OnePage(const std::vector<std::string>& streams, std::string_view resources = {},
                           std::string_view pageExtra = {}, const std::vector<std::string>& extraObjects = {}) {
  std::string contents = "[";
  for (std::size_t i = 0; i < streams.size(); ++i) contents += std::to_string(4 + i) + " 0 R ";
  contents += "]";
  std::vector<std::string> bodies = {
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      Page(2, "/MediaBox [0 0 200 100] /Contents " + contents + " /Resources << " + std::string(resources) + " >> " +
                  std::string(pageExtra))};
  for (const std::string& data : streams) bodies.push_back(StreamObject("", data));
  bodies.insert(bodies.end(), extraObjects.begin(), extraObjects.end());
  return BuildTree(bodies);
}

// The device calls between the set-up of each stream run (SetDefaultCTM and the UpdateAll block) and
// EndPage, StartPage and EndPage left out.
inline std::string DrawnCalls(const TRecordingDevice& device) {
  std::string out;
  bool inSetUp = false;
  for (const std::string& line : device.GetLog()) {
    if (line.rfind("SetDefaultCTM", 0) == 0) inSetUp = true;
    const bool skip = inSetUp || line.rfind("StartPage", 0) == 0 || line == "EndPage";
    if (line.rfind("UpdateTransfer", 0) == 0) inSetUp = false;
    if (!skip) out += line + "\n";
  }
  return out;
}

// Draws page 1 of bytes on a recording device at 72 dpi and answers DrawnCalls.
inline std::string DrawPage(std::string_view bytes, int rotate = 0) {
  TModelDoc m(bytes);
  TRecordingDevice device;
  m.Doc.GetPage(1)->Display(device, 72, 72, rotate, false, false, false, false);
  return DrawnCalls(device);
}

}  // namespace kw::test
