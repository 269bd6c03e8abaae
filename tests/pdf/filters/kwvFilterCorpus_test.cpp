// Differential test: streams of real documents decode to what qpdf decodes them to.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "CorpusTestUtil.h"
#include "FilterTestUtil.h"
#include "kwvFilterStreams.h"

namespace kw {
namespace {

using test::Bytes;

// Output of a shell command and whether it exited with 0.
bool RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::array<char, 65536> buffer;
  for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), n);
  return pclose(pipe) == 0;
}

int IntParam(const std::string& dict, const char* key, int defaultValue) {
  std::smatch match;
  return std::regex_search(dict, match, std::regex(std::string("\"/") + key + R"re(":\s*(-?\d+))re")) ? std::stoi(match[1])
                                                                                            : defaultValue;
}

// Only streams with a single Flate or LZW filter: a chain with other filters is not ours to decode yet.
TkwStream* MakeDecoder(const std::string& dict, const Bytes& raw) {
  const bool flate = std::regex_search(dict, std::regex(R"re("/Filter": (\[\s*)?"/FlateDecode"(\s*\])?)re"));
  const bool lzw = std::regex_search(dict, std::regex(R"re("/Filter": (\[\s*)?"/LZWDecode"(\s*\])?)re"));
  if (!flate && !lzw) return nullptr;
  const int predictor = IntParam(dict, "Predictor", 1);
  const int columns = IntParam(dict, "Columns", 1);
  const int colors = IntParam(dict, "Colors", 1);
  const int bits = IntParam(dict, "BitsPerComponent", 8);
  if (flate) return new TkwFlateStream(test::MakeSource(raw), predictor, columns, colors, bits, true);
  return new TkwLZWStream(test::MakeSource(raw), true, predictor, columns, colors, bits,
                          IntParam(dict, "EarlyChange", 1));
}

Bytes Base64(const std::string& text) {
  Bytes out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  return out;
}

struct StreamObject {
  std::string dict;
  Bytes data;
};

// Every stream object of a file as qpdf's JSON gives it, at the given decode level: one process per call
// keeps the test fast.
std::map<int, StreamObject> Streams(const std::string& path, const char* level) {
  std::string json;
  const std::string command = std::string("qpdf --json=2 --json-key=qpdf --json-stream-data=inline --decode-level=") +
                              level + " '" + path + "' 2>/dev/null";
  RunCommand(command, json);  // exit code 3: warnings about the file, which is still read
  std::map<int, StreamObject> streams;
  // Scanned by hand: the base64 data is far too long for std::regex's recursive matcher.
  for (std::size_t at = json.find("\"obj:"); at != std::string::npos;) {
    const std::size_t next = json.find("\"obj:", at + 1);
    const std::string object = json.substr(at, next == std::string::npos ? next : next - at);
    at = next;
    const std::size_t data = object.find("\"data\": \"");
    const std::size_t dict = object.find("\"dict\": ");
    if (object.find("\"stream\"") == std::string::npos || data == std::string::npos || dict == std::string::npos) continue;
    const std::size_t dataEnd = object.find('"', data + 9);
    streams[std::atoi(object.c_str() + 5)] = {object.substr(dict), Base64(object.substr(data + 9, dataEnd - data - 9))};
  }
  return streams;
}

TEST(TkwFilterCorpusTest, StreamsDecodeLikeQpdf) {
  KW_SKIP_WITHOUT_CORPUS();
  std::string version;
  ASSERT_TRUE(RunCommand("qpdf --version", version)) << "qpdf is installed by scripts/setup.sh";
  const std::string dir = std::string(KW_CORPUS_DIR) + "/pdf/";
  int compared = 0;
  int predicted = 0;
  for (const char* file : {"labelled_pages.pdf", "textfields.pdf", "issue4379.pdf", "pdfkit_compressed.pdf",
                           "alphatrans.pdf", "annotation-line.pdf"}) {
    SCOPED_TRACE(file);
    const auto raw = Streams(dir + file, "none");
    const auto filtered = Streams(dir + file, "generalized");
    ASSERT_FALSE(raw.empty());
    for (const auto& [number, object] : raw) {
      const auto decoded = filtered.find(number);
      // qpdf leaves /Filter in place where it could not decode.
      if (decoded == filtered.end() || decoded->second.dict.find("\"/Filter\"") != std::string::npos) continue;
      TkwStreamRef decoder(MakeDecoder(object.dict, object.data));
      if (decoder.get() == nullptr) continue;
      SCOPED_TRACE("object " + std::to_string(number));
      EXPECT_EQ(test::Drain(*decoder.get()), decoded->second.data);
      ++compared;
      predicted += IntParam(object.dict, "Predictor", 1) > 1;
    }
  }
  EXPECT_GE(compared, 10);
  EXPECT_GE(predicted, 2);
}

}  // namespace
}  // namespace kw
