// kw_bench_conversion_bombs [SCALE] [LIMIT] [rtf|pdf|writer|sections]: time and peak memory of converting hostile inputs,
// each conversion in a child process of its own, beside the peer tool run in the same go:
//   - an RTF file of one word repeated (50 MB at SCALE 1) to text, RTF and PDF, beside unrtf --text;
//   - a DOCX file of the same text in one run (its document part as large as the RTF), to text, RTF and PDF;
//     no peer reads DOCX here, so its figures stand alone (the RTF's peer is shown for scale);
//   - PDF pages of text-showing operators (2 million at SCALE 1) to text and RTF, beside pdftotext: "(a) Tj",
//     whose glyphs soon run off the page, and "(a) Tj 0 0 Td", whose glyphs all stay on it, one over another;
//   - PDF pages of text-showing operators at size 1 (600,000 at SCALE 1) written to PDF, beside mutool convert:
//     "(a)Tj 0.0001 0 Td", each glyph a little right of the last and over it, and "(a)Tj 1 0 Td", whose
//     glyphs but the first few hundred lie off the page.
//   - a DOCX file of 1,500 sections at SCALE 1, one line each, sharing a header and footers that show PAGE,
//     NUMPAGES and SECTIONPAGES, page numbering restarting in another format in each, to PDF, text and RTF;
//     no peer that reads DOCX is installed here, so its figures stand alone.
// The third argument runs only the word-processing inputs (rtf: the RTF and the DOCX), only the PDF inputs to
// text and RTF, only the PDF inputs written to PDF (writer), only the DOCX of many sections (sections),
// or names a PDF file to convert to text and RTF beside pdftotext instead (a long book from
// scripts/make_long_pdf.py, for memory that must not grow with the page count).
// A child still running after LIMIT seconds (180 by default) is killed and reported as such. Peak memory is
// the child's maximum resident set. The inputs are made in the temporary folder and removed at exit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "ChildRun.h"

namespace fs = std::filesystem;

namespace {

using namespace kw::bench;

void WriteRepeatedWordRtf(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0 ";
  const std::string chunk = [] {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "word ";
    return s;
  }();
  for (std::size_t written = 0; written < bytes; written += chunk.size()) out << chunk;
  out << "}";
}

void PutU16(std::string& out, unsigned value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}

void PutU32(std::string& out, unsigned long value) {
  PutU16(out, unsigned(value & 0xFFFF));
  PutU16(out, unsigned((value >> 16) & 0xFFFF));
}

// A zip archive of stored (uncompressed) entries.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string zip;
  std::string directory;
  for (const auto& [name, data] : entries) {
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    const unsigned long offset = zip.size();
    PutU32(zip, 0x04034B50);
    PutU16(zip, 20), PutU16(zip, 0), PutU16(zip, 0), PutU16(zip, 0), PutU16(zip, 0x21);
    PutU32(zip, crc), PutU32(zip, data.size()), PutU32(zip, data.size());
    PutU16(zip, unsigned(name.size())), PutU16(zip, 0);
    zip += name;
    zip += data;
    PutU32(directory, 0x02014B50);
    PutU16(directory, 20), PutU16(directory, 20), PutU16(directory, 0), PutU16(directory, 0), PutU16(directory, 0);
    PutU16(directory, 0x21);
    PutU32(directory, crc), PutU32(directory, data.size()), PutU32(directory, data.size());
    PutU16(directory, unsigned(name.size())), PutU16(directory, 0), PutU16(directory, 0), PutU16(directory, 0);
    PutU16(directory, 0), PutU32(directory, 0), PutU32(directory, offset);
    directory += name;
  }
  const unsigned long start = zip.size();
  zip += directory;
  PutU32(zip, 0x06054B50);
  PutU16(zip, 0), PutU16(zip, 0), PutU16(zip, unsigned(entries.size())), PutU16(zip, unsigned(entries.size()));
  PutU32(zip, directory.size()), PutU32(zip, start), PutU16(zip, 0);
  return zip;
}

void WriteRepeatedWordDocx(const std::string& path, std::size_t bytes) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"http://schemas."
      "openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:rPr><w:rFonts w:ascii=\"Times New "
      "Roman\" w:hAnsi=\"Times New Roman\"/></w:rPr><w:t xml:space=\"preserve\">";
  body.reserve(body.size() + bytes + 256);
  for (std::size_t written = 0; written < bytes; written += 5) body += "word ";
  body += "</w:t></w:r></w:p></w:body></w:document>";
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
      "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/"
      "word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document."
      "main+xml\"/></Types>";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
      "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  std::ofstream(path, std::ios::binary)
      << StoredZip({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", body}});
}

// count sections of one line each, every one referring to the same header and footers of page fields.
void WriteSectionsWithPageFieldsDocx(const std::string& path, int count) {
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const auto field = [](const std::string& instruction) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " +
           instruction + " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t>"
           "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  };
  const auto text = [](const std::string& t) { return "<w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>"; };
  const std::string pageOf = "<w:p>" + text("Page ") + field("PAGE") + text(" of ") + field("NUMPAGES") +
                             text(" sec ") + field("SECTIONPAGES") + "</w:p>";
  const std::string formats = "<w:p>" + field("PAGE \\* ROMAN") + text(" ") + field("PAGE \\* alphabetic") +
                              text(" ") + field("NUMPAGES \\* roman") + "</w:p>";
  const char* const numberFormats[] = {"upperRoman", "lowerRoman", "upperLetter", "lowerLetter", "decimal"};
  std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document " + ns + "><w:body>";
  for (int i = 0; i < count; ++i) {
    body += "<w:p>" + text("S" + std::to_string(i)) + "</w:p><w:p><w:pPr><w:sectPr>"
            "<w:headerReference w:type=\"default\" r:id=\"h1\"/><w:footerReference w:type=\"default\" r:id=\"f1\"/>"
            "<w:footerReference w:type=\"even\" r:id=\"f2\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
            "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
            "w:footer=\"720\"/><w:pgNumType w:fmt=\"" + std::string(numberFormats[i % 5]) + "\" w:start=\"" +
            std::to_string(i * 7 % 1000) + "\"/></w:sectPr></w:pPr></w:p>";
  }
  body += "</w:body></w:document>";
  const std::string header = "<?xml version=\"1.0\"?><w:hdr " + ns + ">" + pageOf + "</w:hdr>";
  const std::string footer = "<?xml version=\"1.0\"?><w:ftr " + ns + ">" + pageOf + formats + "</w:ftr>";
  const std::string even = "<?xml version=\"1.0\"?><w:ftr " + ns + ">" + formats + "</w:ftr>";
  const std::string settings = "<?xml version=\"1.0\"?><w:settings " + ns + "><w:evenAndOddHeaders/></w:settings>";
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
      "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/"
      "word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document."
      "main+xml\"/></Types>";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
      "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  const std::string relationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string documentRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/relationships\"><Relationship Id=\"h1\" Type=\"" + relationship + "header\" Target=\"h1.xml\"/>"
      "<Relationship Id=\"f1\" Type=\"" + relationship + "footer\" Target=\"f1.xml\"/>"
      "<Relationship Id=\"f2\" Type=\"" + relationship + "footer\" Target=\"f2.xml\"/>"
      "<Relationship Id=\"s1\" Type=\"" + relationship + "settings\" Target=\"settings.xml\"/></Relationships>";
  std::ofstream(path, std::ios::binary) << StoredZip({{"[Content_Types].xml", types},
                                                     {"_rels/.rels", rels},
                                                     {"word/_rels/document.xml.rels", documentRels},
                                                     {"word/document.xml", body},
                                                     {"word/h1.xml", header},
                                                     {"word/f1.xml", footer},
                                                     {"word/f2.xml", even},
                                                     {"word/settings.xml", settings}});
}

void WriteTextShowPdf(const std::string& path, long operators, const std::string& op, int fontSize = 10) {
  std::string content = "BT /F1 " + std::to_string(fontSize) + " Tf 1 0 0 1 50 700 Tm ";
  content.reserve(content.size() + std::size_t(operators) * op.size() + 2);
  for (long i = 0; i < operators; ++i) content += op;
  content += "ET";
  uLongf size = compressBound(uLong(content.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
            uLong(content.size()), 9);
  packed.resize(size);
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font "
      "/Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    const std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
}

}  // namespace

int main(int argc, char** argv) {
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  const int limit = argc > 2 ? std::atoi(argv[2]) : 180;
  const std::string only = argc > 3 ? argv[3] : "";
  const bool file = only.size() > 4 && only.substr(only.size() - 4) == ".pdf";
  if (!(scale > 0) || limit <= 0 ||
      !(only.empty() || only == "rtf" || only == "pdf" || only == "writer" || only == "sections" || file)) {
    std::fprintf(stderr, "usage: kw_bench_conversion_bombs [SCALE] [LIMIT] [rtf|pdf|writer|sections|FILE.pdf]\n");
    return 1;
  }
  const TTempFolder folder("kw_bench_bombs_");
  const fs::path& dir = folder.Path();

  if (file) {
    std::printf("%s; limit %d s\n", only.c_str(), limit);
    const TRun pdftotext = Peer({"pdftotext", only, (dir / "peer.txt").string()}, limit);
    for (const char* output : {"out.txt", "out.rtf"}) {
      const std::string target = (dir / output).string();
      Report(std::string("pdf -> ") + output, InChild([&] { return Convert(only, target); }, limit), &pdftotext);
    }
    return 0;
  }
  if (only.empty() || only == "rtf") {
    const std::string rtf = (dir / "word.rtf").string();
    WriteRepeatedWordRtf(rtf, std::size_t(50e6 * scale));
    std::printf("RTF of one word: %.1f MB; limit %d s\n", double(fs::file_size(rtf)) / 1e6, limit);
    const TRun unrtf = Peer({"unrtf", "--text", rtf}, limit);
    for (const char* output : {"out.txt", "out.rtf", "out.pdf"}) {
      const std::string target = (dir / output).string();
      Report(std::string("rtf -> ") + output, InChild([&] { return Convert(rtf, target); }, limit), &unrtf);
    }
    const std::string docx = (dir / "word.docx").string();
    WriteRepeatedWordDocx(docx, std::size_t(50e6 * scale));
    for (const char* output : {"out.txt", "out.rtf", "out.pdf"}) {
      const std::string target = (dir / output).string();
      Report(std::string("docx -> ") + output, InChild([&] { return Convert(docx, target); }, limit), &unrtf);
    }
  }
  if (only.empty() || only == "pdf") {
    std::printf("PDF pages of %ld text-showing operators; limit %d s\n", long(2e6 * scale), limit);
    const std::pair<const char*, const char*> kinds[] = {{"running off", "(a) Tj "}, {"one spot", "(a) Tj 0 0 Td "}};
    for (const auto& [kind, op] : kinds) {
      const std::string pdf = (dir / "tj.pdf").string();
      WriteTextShowPdf(pdf, long(2e6 * scale), op);
      const TRun pdftotext = Peer({"pdftotext", pdf, (dir / "peer.txt").string()}, limit);
      for (const char* output : {"out.txt", "out.rtf"}) {
        const std::string target = (dir / output).string();
        Report(std::string("pdf, ") + kind + " -> " + output, InChild([&] { return Convert(pdf, target); }, limit),
               &pdftotext);
      }
    }
  }
  if (only.empty() || only == "writer") {
    const long operators = long(6e5 * scale);
    std::printf("PDF pages of %ld text-showing operators at size 1 written to PDF; limit %d s\n", operators, limit);
    const std::pair<const char*, const char*> kinds[] = {{"overlapping", "(a)Tj 0.0001 0 Td "},
                                                         {"off the page", "(a)Tj 1 0 Td "}};
    for (const auto& [kind, op] : kinds) {
      const std::string pdf = (dir / "glyphs.pdf").string();
      WriteTextShowPdf(pdf, operators, op, 1);
      const TRun mutool = Peer({"mutool", "convert", "-o", (dir / "peer.pdf").string(), pdf}, limit);
      const std::string target = (dir / "out.pdf").string();
      Report(std::string("pdf, ") + kind + " -> out.pdf", InChild([&] { return Convert(pdf, target); }, limit),
             &mutool);
    }
  }
  if (only.empty() || only == "sections") {
    const int count = std::max(1, int(1500 * scale));
    const std::string docx = (dir / "sections.docx").string();
    WriteSectionsWithPageFieldsDocx(docx, count);
    std::printf("DOCX of %d sections sharing a header and footers of page fields; limit %d s\n", count, limit);
    for (const char* output : {"out.pdf", "out.txt", "out.rtf"}) {
      const std::string target = (dir / output).string();
      Report(std::string("sections docx -> ") + output, InChild([&] { return Convert(docx, target); }, limit), nullptr);
    }
  }
  return 0;
}
