// kw_bench_soft_hyphens [LIMIT] [N...]: time and peak memory of converting one word of letter pairs joined by N
// optional hyphens (12,500, 25,000 and 50,000 by default), each conversion in a child process of its own. The
// DOCX (w:softHyphen) and the RTF (\-) are written by scripts/make_soft_hyphen_word.py; beside them
// unrtf --text reads the same RTF in the same go (no peer here reads DOCX: the RTF's peer is shown for scale).
// Line breaking must stay linear in the word's length: doubling N should about double the times.
// A child still running after LIMIT seconds (120 by default) is killed and reported as such.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildRun.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  using namespace kw::bench;
  const int limit = argc > 1 ? std::atoi(argv[1]) : 120;
  std::vector<long> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atol(argv[i]));
  if (counts.empty()) counts = {12500, 25000, 50000};
  if (limit <= 0) {
    std::fprintf(stderr, "usage: kw_bench_soft_hyphens [LIMIT] [N...]\n");
    return 1;
  }
  const TTempFolder folder("kw_bench_soft_hyphens_");
  const fs::path& dir = folder.Path();
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  for (const long count : counts) {
    if (count <= 0) continue;
    const std::string docx = (dir / "word.docx").string();
    const std::string rtf = (dir / "word.rtf").string();
    const std::string command = python + " " KW_SCRIPTS_DIR "/make_soft_hyphen_word.py " + std::to_string(count) +
                                " '" + docx + "' '" + rtf + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "could not write the inputs: %s\n", command.c_str());
      return 1;
    }
    std::printf("one word of %ld optional hyphens; limit %d s\n", count, limit);
    const TRun unrtf = Peer({"unrtf", "--text", rtf}, limit, true);
    for (const char* output : {"out.txt", "out.pdf"}) {
      const std::string target = (dir / output).string();
      Report(std::string("rtf -> ") + output, InChild([&] { return Convert(rtf, target); }, limit), &unrtf);
      Report(std::string("docx -> ") + output, InChild([&] { return Convert(docx, target); }, limit), &unrtf);
    }
  }
  return 0;
}
