#pragma once

// Test helpers for the PDF writer: a reader of the files it writes (objects found through the
// cross-reference table, stream data inflated), a checker of content streams that tokenises them with the
// PDF lexer (known operators, operand counts, q/Q and BT/ET balance, every path painted), and the
// reference tools run as oracles.

#include <stdlib.h>
#include <sys/wait.h>
#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Streams.h"
#include "kwvMemoryStream.h"
#include "kwvPDLexer.h"

namespace kw::writer::pdftest {

// --- The written file ---

inline int ParseInt(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
  long long value = -1;
  const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
  if (error != std::errc()) return -1;
  pos = std::size_t(end - text.data());
  return int(value);
}

// The objects of a file as the writer lays them out: "n 0 obj" CR LF, the text, then "stream" CR LF or
// "endobj". Problems (no table, an entry pointing elsewhere) are collected, not thrown.
class TWrittenPDF {
 public:
  explicit TWrittenPDF(std::string bytes) : FBytes(std::move(bytes)) { ReadXRef(); }

  const std::string& GetBytes() const noexcept { return FBytes; }
  const std::vector<std::string>& GetProblems() const noexcept { return FProblems; }
  // Offset of object n; -1 when the table lacks it.
  long long Offset(int n) const {
    const auto it = FOffsets.find(n);
    return it == FOffsets.end() ? -1 : it->second;
  }
  int GetSize() const noexcept { return int(FOffsets.size()) + 1; }

  // The text of object n between its header line and "endobj" (or the "stream" keyword).
  std::string Object(int n) const {
    const long long at = Offset(n);
    const std::string header = std::to_string(n) + " 0 obj\r\n";
    if (at < 0 || FBytes.compare(std::size_t(at), header.size(), header) != 0) return {};
    const std::size_t start = std::size_t(at) + header.size();
    const std::size_t stream = FBytes.find("\r\nstream\r\n", start);
    std::size_t end = FBytes.find("\r\nendobj\r\n", start);
    if (stream != std::string::npos && stream < end) end = stream;
    return end == std::string::npos ? std::string() : FBytes.substr(start, end - start);
  }

  // The decoded data of stream object n; its length comes from the dictionary (direct or a reference).
  std::string StreamData(int n) const {
    const std::string dictionary = Object(n);
    const long long at = Offset(n);
    const std::size_t keyword = FBytes.find("\r\nstream\r\n", std::size_t(at));
    const std::size_t key = dictionary.find("/Length ");
    if (dictionary.empty() || keyword == std::string::npos || key == std::string::npos) return {};
    std::size_t pos = key + 8;
    int length = ParseInt(dictionary, pos);
    std::size_t after = pos;
    if (ParseInt(dictionary, after) == 0 && dictionary.compare(after, 2, " R") == 0) {
      std::size_t lengthPos = 0;
      length = ParseInt(Object(length), lengthPos);
    }
    if (length < 0 || keyword + 10 + std::size_t(length) > FBytes.size()) return {};
    std::string data = FBytes.substr(keyword + 10, std::size_t(length));
    if (dictionary.find("/FlateDecode") != std::string::npos) data = Inflate(data);
    return data;
  }

  // The object numbers listed in an array entry such as "/Kids [6 0 R 9 0 R]" of object n.
  std::vector<int> References(int n, std::string_view key) const {
    const std::string text = Object(n);
    std::vector<int> out;
    std::size_t pos = text.find(std::string(key) + " ");
    if (pos == std::string::npos) return out;
    pos += key.size() + 1;
    const bool array = pos < text.size() && text[pos] == '[';
    if (array) ++pos;
    for (;;) {
      const int objNo = ParseInt(text, pos);
      std::size_t after = pos;
      if (objNo < 0 || ParseInt(text, after) != 0 || text.compare(after, 2, " R") != 0) break;
      out.push_back(objNo);
      pos = after + 2;
      if (!array) break;
    }
    return out;
  }

  std::vector<int> Pages() const { return References(2, "/Kids"); }
  // The joined content streams of a page object.
  std::string PageContent(int page) const {
    std::string content;
    for (int n : References(page, "/Contents")) content += StreamData(n);
    return content;
  }

  static std::string Inflate(std::string_view data) {
    std::string out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      status = inflate(&z, Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return out;
  }

 private:
  void ReadXRef() {
    const std::size_t mark = FBytes.rfind("startxref\r\n");
    if (mark == std::string::npos) return FProblems.push_back("no startxref");
    std::size_t pos = mark + 11;
    const int start = ParseInt(FBytes, pos);
    if (start < 0 || FBytes.compare(std::size_t(start), 6, "xref\r\n") != 0) {
      return FProblems.push_back("startxref does not point at the table");
    }
    pos = std::size_t(start) + 6;
    const int first = ParseInt(FBytes, pos);
    const int count = ParseInt(FBytes, pos);
    if (first != 0 || count < 1) return FProblems.push_back("bad subsection");
    pos += 2;
    for (int n = 0; n < count; ++n, pos += 20) {
      if (pos + 20 > FBytes.size()) return FProblems.push_back("short table");
      if (n == 0) continue;
      std::size_t field = pos;
      const int offset = ParseInt(FBytes, field);
      if (FBytes.compare(pos + 17, 3, "n\r\n") != 0) FProblems.push_back("entry " + std::to_string(n) + " not in use");
      FOffsets[n] = offset;
      const std::string header = std::to_string(n) + " 0 obj\r\n";
      if (FBytes.compare(std::size_t(offset), header.size(), header) != 0) {
        FProblems.push_back("entry " + std::to_string(n) + " does not point at its object");
      }
    }
  }

  std::string FBytes;
  std::map<int, long long> FOffsets;
  std::vector<std::string> FProblems;
};

// --- Content streams ---

struct TContentReport {
  std::vector<std::string> Problems;
  int MaxDepth = 0;
  std::map<std::string, int> Operators;  // operator -> times used

  bool Ok() const noexcept { return Problems.empty(); }
  std::string Text() const {
    std::string out;
    for (const std::string& p : Problems) out += p + "\n";
    return out;
  }
};

// Operand counts of the content operators; -1: a colour's 1 to 4 components, optionally with a name.
inline const std::map<std::string, int, std::less<>>& ContentOperators() {
  static const std::map<std::string, int, std::less<>> table = {
      {"b", 0},   {"B", 0},   {"b*", 0},  {"B*", 0},  {"BDC", 2}, {"BI", 0},  {"BMC", 1}, {"BT", 0},  {"BX", 0},
      {"c", 6},   {"cm", 6},  {"CS", 1},  {"cs", 1},  {"d", 2},   {"d0", 2},  {"d1", 6},  {"Do", 1},  {"DP", 2},
      {"EI", 0},  {"EMC", 0}, {"ET", 0},  {"EX", 0},  {"f", 0},   {"F", 0},   {"f*", 0},  {"G", 1},   {"g", 1},
      {"gs", 1},  {"h", 0},   {"i", 1},   {"ID", 0},  {"j", 1},   {"J", 1},   {"K", 4},   {"k", 4},   {"l", 2},
      {"m", 2},   {"M", 1},   {"MP", 1},  {"n", 0},   {"q", 0},   {"Q", 0},   {"re", 4},  {"RG", 3},  {"rg", 3},
      {"ri", 1},  {"s", 0},   {"S", 0},   {"SC", -1}, {"sc", -1}, {"SCN", -1}, {"scn", -1}, {"sh", 1}, {"T*", 0},
      {"Tc", 1},  {"Td", 2},  {"TD", 2},  {"Tf", 2},  {"TJ", 1},  {"Tj", 1},  {"TL", 1},  {"Tm", 6},  {"Tr", 1},
      {"Ts", 1},  {"Tw", 1},  {"Tz", 1},  {"v", 4},   {"w", 1},   {"W", 0},   {"W*", 0},  {"y", 4},   {"'", 1},
      {"\"", 3},
  };
  return table;
}

// Tokenises one content stream and reports every operator the standard does not know, wrong operand
// counts, unbalanced q/Q or BT/ET, path construction outside a path, other operators inside one and a
// path left without a painting operator.
inline TContentReport CheckContentStream(std::string_view content) {
  static const std::set<std::string, std::less<>> kPainting = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
  static const std::set<std::string, std::less<>> kConstruction = {"l", "c", "v", "y", "h"};
  TContentReport report;
  const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
  auto memory = std::make_unique<MemoryStream>(std::span<const std::uint8_t>(data, content.size()));
  TkwPDLexer lexer(new TkwMemoryStream(std::move(memory), 0, std::int64_t(content.size()), true), true);
  int operands = 0;
  int nesting = 0;  // open arrays and dictionaries; their elements count as one operand
  int depth = 0;
  bool inText = false;
  bool inPath = false;
  bool clipped = false;  // W or W* waits for the painting operator
  TkwPDToken token;
  const auto problem = [&](const std::string& text) { report.Problems.push_back(text); };
  for (lexer.NextToken(token); token.Kind != TkwPDTokenKind::tkEOF; lexer.NextToken(token)) {
    if (token.Kind == TkwPDTokenKind::tkError) {
      problem("bad token");
      continue;
    }
    if (token.Kind != TkwPDTokenKind::tkCommand) {
      if (nesting == 0) ++operands;
      continue;
    }
    const std::string op(token.Text);
    if (op == "[" || op == "<<") {
      if (nesting++ == 0) ++operands;
      continue;
    }
    if (op == "]" || op == ">>") {
      if (--nesting < 0) {
        problem("unmatched " + op);
        nesting = 0;
      }
      continue;
    }
    if (nesting > 0) continue;  // keywords inside a dictionary of marked content
    const auto known = ContentOperators().find(op);
    if (known == ContentOperators().end()) {
      problem("unknown operator " + op);
      operands = 0;
      continue;
    }
    ++report.Operators[op];
    const int expected = known->second;
    if (expected >= 0 ? operands != expected : (operands < 1 || operands > 5)) {
      problem(op + " with " + std::to_string(operands) + " operands");
    }
    operands = 0;
    if (op == "BI" || op == "ID" || op == "EI") {
      problem("inline image");
      break;
    }
    if (op == "m" || op == "re") {
      if (clipped) problem(op + " after a clip operator");
      inPath = true;
    } else if (kConstruction.count(op)) {
      if (!inPath) problem(op + " outside a path");
    } else if (op == "W" || op == "W*") {
      if (!inPath) problem(op + " outside a path");
      clipped = true;
    } else if (kPainting.count(op)) {
      if (!inPath) problem(op + " outside a path");
      inPath = false;
      clipped = false;
    } else if (inPath) {
      problem(op + " inside a path");
      inPath = clipped = false;
    }
    if (op == "q") {
      if (inText) problem("q inside a text object");
      report.MaxDepth = std::max(report.MaxDepth, ++depth);
    } else if (op == "Q") {
      if (inText) problem("Q inside a text object");
      if (--depth < 0) {
        problem("Q without q");
        depth = 0;
      }
    } else if (op == "BT") {
      if (inText) problem("BT inside a text object");
      inText = true;
    } else if (op == "ET") {
      if (!inText) problem("ET without BT");
      inText = false;
    }
  }
  if (operands > 0) problem("operands after the last operator");
  if (inPath) problem("path not painted");
  if (inText) problem("text object not ended");
  if (depth != 0) problem(std::to_string(depth) + " q without Q");
  return report;
}

// Every page's content of a written file; problems name the page object.
inline TContentReport CheckPageContents(const TWrittenPDF& pdf) {
  TContentReport all;
  for (const std::string& p : pdf.GetProblems()) all.Problems.push_back("file: " + p);
  for (int page : pdf.Pages()) {
    const TContentReport report = CheckContentStream(pdf.PageContent(page));
    for (const std::string& p : report.Problems) all.Problems.push_back("page " + std::to_string(page) + ": " + p);
    all.MaxDepth = std::max(all.MaxDepth, report.MaxDepth);
    for (const auto& [op, count] : report.Operators) all.Operators[op] += count;
  }
  return all;
}

// --- Reference tools ---

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The tool's standard output and error; status receives its exit code.
inline std::string RunTool(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int raw = ::pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// A directory of its own under the temporary folder, removed with everything in it.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kw_pdfwriter_XXXXXX").string();
    if (::mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

}  // namespace kw::writer::pdftest
