// kw_rtf_writer_fixtures OUTDIR: writes each RTF writer reference document as OUTDIR/NAME.rtf.

#include <fstream>
#include <iostream>

#include "RTFWriterFixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kw_rtf_writer_fixtures OUTDIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  for (const auto& fixture : kw::rtf::testing::MakeWriterFixtures()) {
    std::ofstream out(dir + "/" + fixture.Name + ".rtf", std::ios::binary);
    out << fixture.RTF;
    // A failed open is caught here too, since writing to a stream that did not open leaves it
    // failed. The first failure ends the run, and fixtures already written stay.
    if (!out) {
      std::cerr << "cannot write " << dir << "/" << fixture.Name << ".rtf\n";
      return 1;
    }
  }
  return 0;
}
