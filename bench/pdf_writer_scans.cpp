// kw_bench_pdf_writer_scans [LIMIT] [ITEM...]: time and peak memory of writing PDF files anew (every page
// through Assign and Save, as kw_to_pdf does), each run in a child process of its own, beside ghostscript's
// pdfwrite device run on the same file in the same go. ITEM is one of:
//   N          a scanned book of N A4 pages, each one 2480 x 3508 JPEG drawn over the page
//              (scripts/make_scan_pdf.py --jpeg), whose memory must not grow with the page count;
//   g4:N       a scanned book of N A4 pages, each one 2480 x 3508 black and white picture coded CCITT
//              group 4 (scripts/make_scan_pdf.py --g4), the way scanners write text pages;
//   FILE.docx  a word file with photos, beside the same file whose JPEGs are 8 x 8 pixels
//              (scripts/shrink_docx_photos.py) and beside gs pdfwrite rewriting the PDF we wrote of it;
//   book:N     a book of N pages of text (scripts/make_long_pdf.py, needs reportlab), written whole and its
//              first 50 pages alone: the peak of the whole must stay near that of the first 50;
//   FILE.pdf   a file of one's own.
// Without items: scanned books of 100 and 400 pages, a one-bit book of 60 pages, then the corpus's
// issue12963.pdf (eight pages of one 2480 x 3506 scan each) and issue_51265_3.docx (five photos on a page)
// when ../shared/corpus is present. A child still running after LIMIT seconds (600 by
// default) is killed and reported as such. The inputs are made in the temporary folder and removed at exit.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ChildRun.h"

namespace fs = std::filesystem;

namespace {

using namespace kw::bench;

double SizeMB(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  return error ? 0 : double(size) / 1e6;
}

// Ours and ghostscript's pdfwrite on input; pages: ours on those alone (all when empty).
void WriteBoth(const std::string& name, const std::string& input, const fs::path& dir, int limit,
               const std::u16string& pages = u"") {
  const fs::path peer = dir / "peer.pdf", ours = dir / "out.pdf";
  const TRun gs = Peer({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-sOutputFile=" + peer.string(), input},
                       limit, true);
  const TRun run = InChild([&] { return Convert(input, ours.string(), pages); }, limit);
  Report(name, run, gs.Finished && gs.Status == 0 ? &gs : nullptr);
  std::printf("%-28s output %.1f MB, peer's %.1f MB (input %.1f MB)\n", "", SizeMB(ours), SizeMB(peer),
              SizeMB(input));
  fs::remove(ours);
  fs::remove(peer);
}

// Ours on a word file with photos, on its twin with 8 x 8 photos, and gs pdfwrite on the PDF we wrote.
void WriteWordPhotos(const std::string& input, const fs::path& dir, int limit, const std::string& scripts);

bool Generate(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& a : argv) command += "'" + a + "' ";
  return std::system(command.c_str()) == 0;
}

void WriteWordPhotos(const std::string& input, const fs::path& dir, int limit, const std::string& scripts) {
  const std::string name = fs::path(input).filename().string();
  const fs::path twin = dir / "tiny.docx", ours = dir / "out.pdf", tinyOut = dir / "tiny.pdf", peer = dir / "peer.pdf";
  if (!Generate({"python3", scripts + "/shrink_docx_photos.py", input, twin.string()})) {
    std::printf("%s: its twin with small photos could not be made (cjpeg?)\n", name.c_str());
    return;
  }
  const TRun run = InChild([&] { return Convert(input, ours.string()); }, limit);
  const TRun tiny = InChild([&] { return Convert(twin.string(), tinyOut.string()); }, limit);
  const TRun gs = Peer({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-sOutputFile=" + peer.string(), ours.string()},
                       limit, true);
  Report(name + " (peer: gs on ours)", run, gs.Finished && gs.Status == 0 ? &gs : nullptr);
  if (tiny.Finished && tiny.Status == 0 && tiny.Seconds > 0)
    std::printf("%-28s 8 x 8 photos %.2f s: time x%.2f\n", "", tiny.Seconds, run.Seconds / tiny.Seconds);
  std::printf("%-28s output %.2f MB, input %.2f MB\n", "", SizeMB(ours), SizeMB(input));
  for (const fs::path& file : {twin, ours, tinyOut, peer}) fs::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  int limit = 600;
  if (argc > 1 && std::string(argv[1]).find_first_not_of("0123456789") == std::string::npos) {
    limit = std::atoi(argv[1]);
    first = 2;
  }
  std::vector<std::string> items(argv + first, argv + argc);
  const fs::path corpusFile = fs::path(KW_CORPUS_DIR) / "reported" / "issue12963.pdf";
  const fs::path corpusWord = fs::path(KW_CORPUS_DIR) / "reported" / "issue_51265_3.docx";
  if (items.empty()) {
    items = {"100", "400", "g4:60"};
    for (const fs::path& file : {corpusFile, corpusWord}) {
      if (fs::exists(file)) items.push_back(file.string());
      else std::printf("corpus absent (%s): %s left out\n", file.c_str(), file.filename().c_str());
    }
  }
  if (limit <= 0) {
    std::fprintf(stderr, "usage: kw_bench_pdf_writer_scans [LIMIT] [N|g4:N|book:N|FILE.pdf|FILE.docx]...\n");
    return 1;
  }
  const TTempFolder folder("kw_bench_scans_");
  const fs::path& dir = folder.Path();
  const std::string scripts = KW_SCRIPTS_DIR;
  std::printf("ours beside gs -sDEVICE=pdfwrite; limit %d s\n", limit);
  for (const std::string& item : items) {
    if (item.size() > 4 && item.substr(item.size() - 4) == ".pdf") {
      WriteBoth(fs::path(item).filename().string(), item, dir, limit);
    } else if (item.size() > 5 && item.substr(item.size() - 5) == ".docx") {
      WriteWordPhotos(item, dir, limit, scripts);
    } else if (item.rfind("g4:", 0) == 0 && std::atoi(item.c_str() + 3) > 0) {
      const std::string pages = item.substr(3);
      const std::string scan = (dir / "scan.pdf").string();
      if (!Generate({"python3", scripts + "/make_scan_pdf.py", scan, pages, "--g4"})) {
        std::printf("%s: the one-bit book could not be made (tiffcp?)\n", item.c_str());
        continue;
      }
      WriteBoth("one-bit scan, " + pages + " A4 pages", scan, dir, limit);
      fs::remove(scan);
    } else if (item.rfind("book:", 0) == 0) {
      const std::string pages = item.substr(5);
      const std::string book = (dir / "book.pdf").string();
      if (!Generate({"/usr/bin/python3", scripts + "/make_long_pdf.py", book, pages})) {
        std::printf("%s: the book could not be made (reportlab?)\n", item.c_str());
        continue;
      }
      WriteBoth("book, pages 1-50", book, dir, limit, u"1-50");
      WriteBoth("book, " + pages + " pages", book, dir, limit);
    } else if (std::atoi(item.c_str()) > 0) {
      const std::string scan = (dir / "scan.pdf").string();
      if (!Generate({"python3", scripts + "/make_scan_pdf.py", scan, item, "--jpeg"})) {
        std::printf("%s: the scanned book could not be made (cjpeg?)\n", item.c_str());
        continue;
      }
      WriteBoth("scan, " + item + " A4 pages", scan, dir, limit);
      fs::remove(scan);
    } else {
      std::printf("%s: not an item\n", item.c_str());
    }
  }
  return 0;
}
