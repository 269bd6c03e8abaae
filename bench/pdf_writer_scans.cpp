// kw_bench_pdf_writer_scans [LIMIT] [ITEM...]: time and peak memory of writing PDF files anew (every page
// through Assign and Save, as kw_to_pdf does), each run in a child process of its own, beside ghostscript's
// pdfwrite device run on the same file in the same go. ITEM is one of:
//   N          a scanned book of N A4 pages, each one 2480 x 3508 JPEG drawn over the page
//              (scripts/make_scan_pdf.py --jpeg), whose memory must not grow with the page count;
//   book:N     a book of N pages of text (scripts/make_long_pdf.py, needs reportlab), written whole and its
//              first 50 pages alone: the peak of the whole must stay near that of the first 50;
//   FILE.pdf   a file of one's own.
// Without items: scanned books of 100 and 400 pages, then the corpus's issue12963.pdf (eight pages of one
// 2480 x 3506 scan each) when ../shared/corpus is present. A child still running after LIMIT seconds (600 by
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

bool Generate(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& a : argv) command += "'" + a + "' ";
  return std::system(command.c_str()) == 0;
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
  if (items.empty()) {
    items = {"100", "400"};
    if (fs::exists(corpusFile)) items.push_back(corpusFile.string());
    else std::printf("corpus absent (%s): issue12963.pdf left out\n", corpusFile.c_str());
  }
  if (limit <= 0) {
    std::fprintf(stderr, "usage: kw_bench_pdf_writer_scans [LIMIT] [N|book:N|FILE.pdf]...\n");
    return 1;
  }
  const TTempFolder folder("kw_bench_scans_");
  const fs::path& dir = folder.Path();
  const std::string scripts = KW_SCRIPTS_DIR;
  std::printf("ours beside gs -sDEVICE=pdfwrite; limit %d s\n", limit);
  for (const std::string& item : items) {
    if (item.size() > 4 && item.substr(item.size() - 4) == ".pdf") {
      WriteBoth(fs::path(item).filename().string(), item, dir, limit);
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
