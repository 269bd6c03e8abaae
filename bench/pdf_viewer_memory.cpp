// kw_pdf_viewer_memory FILE [BUDGET_MIB|none]: draws every page of FILE as the viewer does at 100 % and prints
// the resident set size after the first page, its peak and its size at the end, and the bytes the page
// recordings hold at the end. Without a budget argument the document's default budget applies.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "Bitmap.h"
#include "Canvas.h"
#include "RasterCanvas.h"
#include "kwvPDFDocument.h"

namespace {

// The resident set size now, in MiB; 0 where /proc cannot be read.
double CurrentRssMiB() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  long size = 0;
  long resident = 0;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: kw_pdf_viewer_memory FILE [BUDGET_MIB|none]\n");
    return 1;
  }
  try {
    kw::TkwvPDFDocument document;
    if (argc == 3)
      document.SetRecordingBudget(std::strcmp(argv[2], "none") == 0 ? kw::TkwvPDFDocument::kNoRecordingBudget
                                                                   : std::size_t(std::atoll(argv[2])) << 20);
    document.LoadFromFile(kw::UTF8ToUnicode(argv[1]), u"");
    document.SetMeasurementUnit(kw::TkwMeasurementUnit::muPixels);
    double firstRss = 0;
    for (int n = 1; n <= document.GetPageCount(); ++n) {
      auto* page = dynamic_cast<kw::TkwBasePage*>(document.GetPage(n));
      if (page == nullptr) continue;
      const kw::TkwPageSize size = page->GetPageSize();
      const int width = std::max(1, int(std::lround(size.Width)));
      const int height = std::max(1, int(std::lround(size.Height)));
      kw::Bitmap bitmap(width, height, kw::PixelFormat::PArgb32);
      kw::Canvas canvas(std::make_unique<kw::RasterCanvasBackend>(bitmap));
      page->Draw(canvas, width, height, 72, 72, 0);
      if (n == 1) firstRss = CurrentRssMiB();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("pages %d, recordings %.1f MiB, first page RSS %.1f MiB, peak RSS %.1f MiB, end RSS %.1f MiB\n",
                document.GetPageCount(), double(document.GetRecordedBytes()) / (1 << 20), firstRss,
                double(usage.ru_maxrss) / 1024, CurrentRssMiB());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_pdf_viewer_memory: %s\n", e.what());
    return 2;
  }
  return 0;
}
