// Our JBIG2 decoder against jbig2dec's library on the embedded streams of the corpus
// (tests/data/pdf/filters/jbig2). Every iteration decodes each stream once, globals included.
// Streams jbig2dec fails on are left out of both sides.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jbig2.h>  // needs <cstdint> first

#include "kwvJBIG2Stream.h"
#include "kwvMemoryStream.h"

namespace kw {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kDir = KW_JBIG2_CORPUS_DIR;

struct Case {
  std::string name;
  std::unique_ptr<MemoryStream> data;
  std::unique_ptr<MemoryStream> globals;  // null: no globals
  bool compare = false;                   // jbig2dec's page is a trusted reference for this stream
};

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const std::string& file) {
  std::set<std::string> names;
  std::ifstream in(kDir + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    names.insert(name);
  }
  return names;
}

struct Corpus {
  std::vector<Case> cases;
  std::size_t inputBytes = 0;
};

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    // Streams on which jbig2dec stops early or goes astray: decoded by both, not compared.
    const std::set<std::string> astray = Names("standard-references.txt");
    std::ifstream in(kDir + "/references.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string name, width, height, crc, status;
      fields >> name >> width >> height >> crc >> status;
      if (status == "failed") continue;
      Case k;
      k.name = name;
      Bytes data = ReadFile(kDir + "/" + name + ".jb2");
      Bytes globals = ReadFile(kDir + "/" + name + ".glb");
      c.inputBytes += data.size() + globals.size();
      k.data = std::make_unique<MemoryStream>(std::move(data));
      if (!globals.empty()) k.globals = std::make_unique<MemoryStream>(std::move(globals));
      k.compare = status == "ok" && !astray.contains(name);
      c.cases.push_back(std::move(k));
    }
    return c;
  }();
  return corpus;
}

// A page as rows of (width + 7) / 8 bytes, 1 = black, padding bits cleared.
struct Page {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rows;
};

std::size_t DecodeOurs(const Case& k, TBytes& buffer) {
  auto* source = new TkwMemoryStream(k.data.get(), 0, k.data->GetSize(), true, false);
  std::unique_ptr<TkwMemoryStream> globals;
  if (k.globals) globals = std::make_unique<TkwMemoryStream>(k.globals.get(), 0, k.globals->GetSize(), true, false);
  TkwJBIG2Stream stream(source, globals.get(), true, true);
  std::size_t total = 0;
  for (std::size_t got; (got = stream.Read(buffer, 1 << 16)) > 0;) total += got;
  return total;
}

void Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

// jbig2dec's page, or none. With keep, the page is copied out.
bool DecodeReference(const Case& k, Page* keep) {
  Jbig2GlobalCtx* global = nullptr;
  if (k.globals) {
    Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, Quiet, nullptr);
    jbig2_data_in(ctx, k.globals->GetMemory(), static_cast<std::size_t>(k.globals->GetSize()));
    global = jbig2_make_global_ctx(ctx);  // takes ctx over
  }
  Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, global, Quiet, nullptr);
  jbig2_data_in(ctx, k.data->GetMemory(), static_cast<std::size_t>(k.data->GetSize()));
  jbig2_complete_page(ctx);
  Jbig2Image* image = jbig2_page_out(ctx);
  const bool ok = image != nullptr;
  if (image) {
    benchmark::DoNotOptimize(image->data);
    if (keep) {
      const std::uint32_t stride = (image->width + 7) / 8;
      keep->width = image->width;
      keep->height = image->height;
      keep->rows.resize(static_cast<std::size_t>(stride) * image->height);
      for (std::uint32_t y = 0; y < image->height; ++y)
        for (std::uint32_t x = 0; x < stride; ++x)
          keep->rows[y * stride + x] = image->data[static_cast<std::size_t>(y) * image->stride + x];
    }
    jbig2_release_page(ctx, image);
  }
  jbig2_ctx_free(ctx);
  if (global) jbig2_global_ctx_free(global);
  return ok;
}

// Our page in the reference's form: ours is 0 = black.
Page OursAsPage(const Case& k, std::uint32_t width, std::uint32_t height) {
  auto* source = new TkwMemoryStream(k.data.get(), 0, k.data->GetSize(), true, false);
  std::unique_ptr<TkwMemoryStream> globals;
  if (k.globals) globals = std::make_unique<TkwMemoryStream>(k.globals.get(), 0, k.globals->GetSize(), true, false);
  TkwJBIG2Stream stream(source, globals.get(), true, true);
  Page page{width, height, {}};
  TBytes buffer;
  for (std::size_t got; (got = stream.Read(buffer, 1 << 16)) > 0;)
    page.rows.insert(page.rows.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  for (auto& b : page.rows) b = static_cast<std::uint8_t>(~b);
  return page;
}

void ClearPadding(Page& page) {
  const std::size_t stride = (page.width + 7) / 8;
  if (stride == 0 || page.width % 8 == 0) return;
  const auto mask = static_cast<std::uint8_t>(0xFF << (stride * 8 - page.width));
  for (std::size_t i = stride - 1; i < page.rows.size(); i += stride) page.rows[i] &= mask;
}

// Once: both decoders give every page, and the same page wherever jbig2dec's is trusted. Empty if so.
std::string Verify() {
  for (const Case& k : TheCorpus().cases) {
    Page reference;
    if (!DecodeReference(k, &reference)) return k.name + ": jbig2dec gives no page";
    Page ours;
    try {
      ours = OursAsPage(k, reference.width, reference.height);
    } catch (const std::exception&) {
      return k.name + ": ours throws";
    }
    if (!k.compare) continue;
    ClearPadding(reference);
    ClearPadding(ours);
    if (ours.rows != reference.rows) return k.name + ": pages differ";
  }
  return {};
}

bool Verified(benchmark::State& state) {
  static const std::string error = Verify();
  if (error.empty()) return true;
  state.SkipWithError(error.c_str());
  return false;
}

void Count(benchmark::State& state, std::size_t pages, std::size_t pageBytes) {
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheCorpus().inputBytes));
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["streams"] = static_cast<double>(TheCorpus().cases.size());
  state.counters["page_bytes"] = static_cast<double>(pageBytes) / (iterations > 0 ? iterations : 1);
}

void BM_JBIG2_Ours(benchmark::State& state) {
  if (!Verified(state)) return;
  const Corpus& corpus = TheCorpus();
  TBytes buffer;
  std::size_t pages = 0, pageBytes = 0;
  for (auto _ : state) {
    for (const Case& k : corpus.cases) {
      const std::size_t got = DecodeOurs(k, buffer);
      pages += got > 0;
      pageBytes += got;
    }
  }
  Count(state, pages, pageBytes);
}
BENCHMARK(BM_JBIG2_Ours)->Unit(benchmark::kMillisecond);

void BM_JBIG2_Reference(benchmark::State& state) {
  if (!Verified(state)) return;
  const Corpus& corpus = TheCorpus();
  std::size_t pages = 0, pageBytes = 0;
  Page page;
  for (auto _ : state) {
    for (const Case& k : corpus.cases) {
      if (DecodeReference(k, nullptr)) ++pages;
    }
  }
  // Same page sizes as ours; counted from one decode outside the timing.
  for (const Case& k : corpus.cases)
    if (DecodeReference(k, &page)) pageBytes += page.rows.size();
  pageBytes *= static_cast<std::size_t>(state.iterations());
  Count(state, pages, pageBytes);
}
BENCHMARK(BM_JBIG2_Reference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
