// Opening generated 100,000-page files through the document model to the page count and the last page's
// geometry, against qpdf --show-npages on the same files (run as a process; its startup share is measured
// by qpdf --version), and beside the object layer alone fetching every object. Three trees: flat (every page a kid of the root), balanced (eight kids per node) and a
// chain (each level one page and the next level).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kwvPDBaseDoc.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"
#include "kwvPDReader.h"
#include "kwvPDXRef.h"

namespace kw {
namespace {

constexpr int kPages = 100000;

// Objects 1.. from bodies (object 1 the catalog, 2 the root node) with a classic cross-reference table.
std::string BuildPdf(const std::vector<std::string>& bodies) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string Ref(std::size_t object) { return std::to_string(object) + " 0 R"; }

// Nodes of up to fanOut kids over the pages, built level by level up to one root; fanOut 0 means flat.
std::vector<std::string> BalancedTree(int fanOut) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::vector<std::size_t> level;
  for (int i = 0; i < kPages; ++i) {
    bodies.push_back("<< /Type /Page /Parent 2 0 R >>");  // /Parent is not read
    level.push_back(bodies.size());
  }
  while (fanOut > 0 && level.size() > static_cast<std::size_t>(fanOut)) {
    std::vector<std::size_t> up;
    for (std::size_t i = 0; i < level.size(); i += static_cast<std::size_t>(fanOut)) {
      std::string kids;
      for (std::size_t k = i; k < std::min(level.size(), i + fanOut); ++k) kids += Ref(level[k]) + " ";
      bodies.push_back("<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] >>");
      up.push_back(bodies.size());
    }
    level = std::move(up);
  }
  std::string kids;
  for (const std::size_t object : level) kids += Ref(object) + " ";
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " /MediaBox [0 0 612 792] >>";
  return bodies;
}

std::vector<std::string> Chain() {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int level = 0; level < kPages; ++level) {
    const std::size_t node = 2 + 2 * static_cast<std::size_t>(level);
    const std::string next = level + 1 < kPages ? " " + Ref(node + 2) : "";
    bodies.push_back("<< /Type /Pages /Kids [" + Ref(node + 1) + next + "] /Count " + std::to_string(kPages - level) +
                     (level == 0 ? " /MediaBox [0 0 612 792]" : "") + " >>");
    bodies.push_back("<< /Type /Page /Parent " + Ref(node) + " >>");
  }
  return bodies;
}

const std::string& FileOf(int kind) {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const std::vector<std::vector<std::string>> trees = {BalancedTree(0), BalancedTree(8), Chain()};
    const char* names[] = {"kw_bench_flat.pdf", "kw_bench_balanced.pdf", "kw_bench_chain.pdf"};
    for (std::size_t i = 0; i < trees.size(); ++i) {
      out.push_back((std::filesystem::temp_directory_path() / names[i]).string());
      std::ofstream(out.back(), std::ios::binary) << BuildPdf(trees[i]);
    }
    return out;
  }();
  return files[static_cast<std::size_t>(kind)];
}

void BM_ModelCountAndLastPage(benchmark::State& state) {
  const std::string& file = FileOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(file);
    const int count = doc.GetPageCount();
    if (count != kPages) state.SkipWithError("wrong page count");
    TkwPDPage* last = doc.GetPage(count);
    benchmark::DoNotOptimize(last->GetPageSize());
    benchmark::DoNotOptimize(last->GetRotate());
  }
}

// The object layer's share: opening the store and fetching every object the table lists.
void BM_StoreFetchAll(benchmark::State& state) {
  const std::string& file = FileOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TkwPDBaseDoc doc;
    doc.LoadDocument(file, "");
    const std::uint32_t size = doc.GetReader()->GetXRef()->GetSize();
    for (std::uint32_t n = 1; n < size; ++n) benchmark::DoNotOptimize(doc.GetObject(n));
  }
}

void BM_QpdfShowNpages(benchmark::State& state) {
  const std::string command = "qpdf --show-npages '" + FileOf(static_cast<int>(state.range(0))) + "' >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

void BM_QpdfStartupOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::system("qpdf --version >/dev/null 2>&1"));
}

// Argument: 0 flat, 1 balanced, 2 chain.
BENCHMARK(BM_ModelCountAndLastPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreFetchAll)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QpdfShowNpages)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_QpdfStartupOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kw
