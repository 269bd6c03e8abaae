/*
 * Drives TkwTextDocument through its whole life: bytes are decoded into lines, lines are encoded
 * and saved, and the single page is measured and drawn. The helpers at the top feed bytes in, run
 * shell tools on the saved files and give each test a folder of its own. Failing saves run in a
 * child process, because they need lowered rights and a file-size limit that must not reach the
 * other tests. The drawing tests paint into a bitmap and look at its pixels or count the text
 * calls.
 */
#include "kwvTextDocument.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "RasterCanvas.h"
#include "Streams.h"
#include "kwExceptions.h"
#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"

namespace kw {
namespace {

std::string Fixture(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/export/rtf/" + name; }

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A null list reads as no lines, so a document that holds none compares equal to an empty vector.
std::vector<UnicodeString> LinesOf(const TWideStrings* lines) {
  std::vector<UnicodeString> out;
  if (lines != nullptr)
    for (int i = 0; i < lines->Count(); ++i) out.push_back(lines->Get(i));
  return out;
}

std::unique_ptr<TWideStrings> MakeLines(const std::vector<UnicodeString>& lines) {
  auto out = std::make_unique<TWideStrings>();
  for (const UnicodeString& line : lines) out->Add(line);
  return out;
}

// The last argument is true because nobody here frees the stream; a caller that keeps its stream
// passes false.
void LoadBytes(TkwTextDocument& document, std::string_view bytes) {
  document.LoadFromStream(new MemoryStream(Bytes(bytes)), u"", true);
}

// Gives back what the command prints to standard output; the exit status is dropped, so a command
// has to print something to show success. A pipe that cannot be opened gives an empty string.
std::string RunTool(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  return output;
}

// A folder of its own for each test, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = testing::TempDir() + "kw_text_document_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    // mkdtemp has replaced the X's in place by now, so the pattern is the real path.
    FPath = pattern;
  }
  // A test may have taken write permission from the folder. It is given back first, because
  // entries cannot be deleted from a folder that is not writable.
  ~TempFolder() {
    ::chmod(FPath.c_str(), 0755);
    static_cast<void>(std::system(("rm -rf '" + FPath + "'").c_str()));
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string File(const std::string& name) const { return FPath + "/" + name; }
  const std::string& Path() const noexcept { return FPath; }
  // Sorted, because readdir gives entries in no fixed order. Comparing the full list also reveals
  // temporary files that a save left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(FPath.c_str())) {
      while (const dirent* entry = ::readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
      ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string FPath;
};

std::string ReadAll(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Saves through the file-name answer of the host.
void SaveAs(TkwTextDocument& document, const std::string& path) {
  // The path is captured by value: the handler stays set in the document after this function has
  // returned.
  document.SetOnNeedOutputFileName(
      [path](TObject&, TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(UTF8ToUnicode(path)); });
  EXPECT_TRUE(document.Save());
}

// Runs body in a child process and answers its exit status: 0 when body answered true. The child drops
// root's rights first, so that file permissions hold for it.
int RunInChild(const std::function<bool()>& body) {
  // The child leaves through _exit, so it neither carries on with the remaining tests nor flushes
  // buffers copied from the parent. A failed EXPECT inside body stays in the child; the parent
  // learns the outcome from the exit status alone.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first, since a process that has given up root can no longer change it. Status
    // 3 tells a child that could not drop its rights from one whose body answered false, which
    // gives 1.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus the signal's number, as shells do: 9 becomes 137,
  // which no test takes for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TkwTextDocumentTest, LoadsLinesInEveryEncoding) {
  struct TCase {
    const char* name;
    // Rows with zero bytes pass their length, as a string made from a bare literal would stop at
    // the first zero.
    std::string bytes;
    std::vector<UnicodeString> lines;
  };
  // A mark decides the encoding. Without one the bytes count as UTF-8 only when the whole text is
  // well formed, otherwise all of it is read as code page 1252: C3 A9 FF becomes three characters,
  // not one accented letter and a stray byte. CR LF is one line end but LF CR is two, so "d\n\re"
  // has an empty line in the middle.
  const TCase cases[] = {
      {"CR LF", "a\r\nb\r\nc", {u"a", u"b", u"c"}},
      {"last line end adds no line", "abc\r\n", {u"abc"}},
      {"empty line before the last end", "abc\r\n\r\n", {u"abc", u""}},
      {"CR, LF and CR LF", "a\rb\nc\r\nd\n\re", {u"a", u"b", u"c", u"d", u"", u"e"}},
      {"empty", "", {}},
      {"one line end", "\n", {u""}},
      {"UTF-8 mark", "\xEF\xBB\xBFx\r\ny", {u"x", u"y"}},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", {}},
      {"UTF-16LE mark", std::string("\xFF\xFEx\0\r\0\n\0\xB1\x03", 10), {u"x", u"\u03B1"}},
      {"UTF-16BE mark", std::string("\xFE\xFF\0x\0\n\x4E\x2D", 8), {u"x", u"\u4E2D"}},
      {"UTF-16 odd last byte", std::string("\xFF\xFEx\0y", 5), {u"x\uFFFD"}},
      {"UTF-8 without mark", "\xCE\xB1\xCE\xB2\n\xE4\xB8\xAD", {u"\u03B1\u03B2", u"\u4E2D"}},
      {"code page 1252", "\xE9t\xE9\n\x80", {u"\u00E9t\u00E9", u"\u20AC"}},
      {"UTF-8 then a stray byte", "\xC3\xA9\xFF", {u"\u00C3\u00A9\u00FF"}},
      {"overlong form", "\xC0\xAF", {u"\u00C0\u00AF"}},
      {"encoded surrogate", "\xED\xA0\x80", {u"\u00ED\u00A0\u20AC"}},
      {"overlong, three bytes", "\xE0\x80\xAF", {u"\u00E0\u20AC\u00AF"}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {u"\u00F4\u0090\u20AC\u20AC"}},
      {"cut at the end", "\xCE\xB1\xCE", {u"\u00CE\u00B1\u00CE"}},
      {"cut by an ASCII byte", "\xE2\x82x", {u"\u00E2\u201Ax"}},
      {"five-byte form", "\xF8\x88\x80\x80\x80", {u"\u00F8\u02C6\u20AC\u20AC\u20AC"}},
      {"outside the BMP", "\xF0\x9F\x98\x80", {u"\U0001F600"}},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", {u"\U0010FFFF"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TkwTextDocument document;
    LoadBytes(document, c.bytes);
    EXPECT_TRUE(document.GetIsLoaded());
    EXPECT_EQ(LinesOf(document.GetLines()), c.lines);
  }
}

TEST(TkwTextDocumentTest, LoadsFromTheStreamPosition) {
  auto stream = std::make_unique<MemoryStream>(Bytes("skip\xEF\xBB\xBFtext"));
  // Position 4 is just behind "skip", so the mark is looked for where reading starts and not at
  // byte 0 of the stream.
  stream->SetPosition(4);
  TkwTextDocument document;
  document.LoadFromStream(stream.get(), u"", false);
  EXPECT_EQ(LinesOf(document.GetLines()), std::vector<UnicodeString>{u"text"});
  EXPECT_THROW(document.LoadFromStream(nullptr, u"", false), ExInvalidStream);
}

TEST(TkwTextDocumentTest, TextAndPagesBeforeAndAfterLoading) {
  TkwTextDocument document;
  // An unloaded document already counts one page but hands out none.
  EXPECT_EQ(document.GetPage(1), nullptr);
  EXPECT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(document.GetText(), u"");
  EXPECT_EQ(document.EncodeText(), "");
  LoadBytes(document, "ab\r\ncd\r\n");
  // The lines are joined with nothing between them.
  EXPECT_EQ(document.GetText(), u"abcd");
  EXPECT_EQ(document.GetPageCount(), 1);
  EXPECT_NE(document.GetPage(1), nullptr);
  // There is a single page, and a number beyond the count still answers it.
  EXPECT_EQ(document.GetPage(7), document.GetPage(1));
}

TEST(TkwTextDocumentTest, MissingFileKeepsTheDocument) {
  TkwTextDocument document;
  LoadBytes(document, "kept");
  // The file has to be opened before the old lines are dropped; in the other order a wrong name
  // would empty the document.
  EXPECT_THROW(document.LoadFromFile(u"/nonexistent/folder/file.txt", u""), EFOpenError);
  EXPECT_TRUE(document.GetIsLoaded());
  EXPECT_EQ(document.GetText(), u"kept");
}

// Fixtures made by scripts/make_plain_text_fixtures.sh: each loads to its lines and saves to the bytes
// of the expected file, which iconv decodes from the expected encoding to the same text.
TEST(TkwTextDocumentTest, FixturesLoadAndSave) {
  const std::vector<UnicodeString> mixed = {u"Ελληνικό κείμενο", u"中文文本，日本語のテキスト", u"plain ASCII"};
  // The rows walk through the upper half of code page 1252, where a wrong table entry would show
  // as a wrong character.
  const std::vector<UnicodeString> ansi = {
      u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ", u"\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿",
      u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß", u"àáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ", u"café naïve"};
  struct TCase {
    const char* file;
    std::vector<UnicodeString> lines;
    const char* saved;     // the fixture the saved file equals
    // A printf format whose %s takes the saved file's path. The rows with a mark start at the
    // fourth byte, which leaves the three mark bytes out of the comparison; the ASCII row has none
    // to skip.
    const char* decoder;   // how iconv reads the saved file back
  };
  const TCase cases[] = {
      {"utf8_nomark.txt", mixed, "utf8_mark.txt", "tail -c +4 '%s' | iconv -f UTF-8 -t UTF-8"},
      {"utf8_mark.txt", mixed, "utf8_mark.txt", "tail -c +4 '%s' | iconv -f UTF-8 -t UTF-8"},
      {"utf16le_mark.txt", mixed, "utf8_mark.txt", "tail -c +4 '%s' | iconv -f UTF-8 -t UTF-8"},
      {"utf16be_mark.txt", mixed, "utf8_mark.txt", "tail -c +4 '%s' | iconv -f UTF-8 -t UTF-8"},
      {"cp1252.txt", ansi, "cp1252_saved.txt", "tail -c +4 '%s' | iconv -f UTF-8 -t UTF-8"},
      {"line_ends.txt", {u"one", u"two", u"three", u"four", u"", u"five"}, "line_ends_saved.txt",
       "iconv -f CP1252 -t UTF-8 '%s'"},
  };
  TempFolder folder;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    TkwTextDocument document;
    document.LoadFromFile(UTF8ToUnicode(Fixture(c.file)), u"");
    EXPECT_EQ(LinesOf(document.GetLines()), c.lines);
    EXPECT_EQ(document.GetFileName(), UTF8ToUnicode(Fixture(c.file)));

    const std::string saved = folder.File(c.file);
    SaveAs(document, saved);
    // A save moves the document on to the name it was saved under.
    EXPECT_EQ(document.GetFileName(), UTF8ToUnicode(saved));
    // cmp succeeds only for identical files, so "same" cannot appear when a byte differs or a file
    // is missing.
    EXPECT_EQ(RunTool("cmp '" + saved + "' '" + Fixture(c.saved) + "' && echo same"), "same\n");
    std::string expected;
    // The last line gets its CR LF as well, even when the loaded file ended without one.
    for (const UnicodeString& line : c.lines) expected += UnicodeToUTF8(line) + "\r\n";
    char command[512];
    std::snprintf(command, sizeof command, c.decoder, saved.c_str());
    EXPECT_EQ(RunTool(command), expected);
  }
}

// Saving writes pure ASCII as it is and everything else as UTF-8 with a mark, so that no reader takes it
// for another code page. Either way the saved bytes reload to the lines saved.
TEST(TkwTextDocumentTest, SavedTextReloadsUnchanged) {
  struct TCase {
    const char* name;
    std::vector<UnicodeString> lines;
    bool ascii;
  };
  // The last three rows show why 1252 is not used for saving: there the first would be the bytes
  // C3 A9 and reload as one accented letter, and the second would start with FF FE, the UTF-16LE
  // mark.
  const TCase cases[] = {
      {"ASCII", {u"plain", u""}, true},
      {"code page 1252", {u"café €"}, false},
      {"Latin-1", {u"naïve"}, false},
      {"Greek", {u"Ελληνικά"}, false},
      {"CJK", {u"中文"}, false},
      {"outside the BMP", {u"\U0001F600"}, false},
      {"C1 control 1252 has no byte for", {u"\u0080"}, false},
      {"1252 bytes that read as UTF-8", {u"Ã©"}, false},
      {"1252 bytes that read as a UTF-16 mark", {u"ÿþab"}, false},
      {"1252 bytes that read as a UTF-8 mark", {u"ï»¿x"}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TkwTextDocument document;
    document.SetLines(MakeLines(c.lines));
    const std::string bytes = document.EncodeText();
    // With start position 0, rfind looks at the beginning only and answers 0 when the mark is
    // there.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0) != 0, c.ascii);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    TkwTextDocument reloaded;
    LoadBytes(reloaded, bytes);
    // A trailing empty line survives because each line is closed: "plain" and "" are written as
    // "plain\r\n\r\n", and the reload drops just the end of the last line.
    EXPECT_EQ(LinesOf(reloaded.GetLines()), c.lines);
  }
}

TEST(TkwTextDocumentTest, SaveWritesToTheHostStream) {
  TkwTextDocument document;
  document.SetLines(MakeLines({u"Ελληνικά", u"abc"}));
  MemoryStream output;
  document.SetOnNeedOutputStream([&](TObject&, TkwNeedOutputStreamEventArgs& args) {
    EXPECT_EQ(args.GetOutputItem(), TkwOutputItem::oiDocument);
    EXPECT_EQ(args.GetPageNumber(), 1);
    EXPECT_EQ(args.GetPageCount(), 1);
    // The stream stays with the host: it lives on the stack here and is read after Save has
    // returned, so the document must not free it.
    args.SetOutputStream(&output);
  });
  EXPECT_TRUE(document.Save());
  const std::string written(output.GetBytes().begin(), output.GetBytes().end());
  EXPECT_EQ(written, "\xEF\xBB\xBF" + UnicodeToUTF8(u"Ελληνικά") + "\r\nabc\r\n");

  // A host that answers without a stream gets an error, not a report of success.
  document.SetOnNeedOutputStream([](TObject&, TkwNeedOutputStreamEventArgs&) {});
  EXPECT_THROW(document.Save(), ExInvalidStream);
}

TEST(TkwTextDocumentTest, SaveReplacesTheFileAsAWhole) {
  TempFolder folder;
  const std::string target = folder.File("out.txt");
  WriteFileBytes(target, Bytes("old contents that are longer than the new ones\r\n"));
  ::chmod(target.c_str(), 0640);
  ::symlink("out.txt", folder.File("link.txt").c_str());

  TkwTextDocument document;
  document.SetLines(MakeLines({u"new"}));
  SaveAs(document, target);
  EXPECT_EQ(ReadAll(target), "new\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mode set above has to carry over to the new contents, whatever mode a freshly created file
  // would get.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // Through a link the file it names is replaced and the link stays.
  document.SetLines(MakeLines({u"linked"}));
  SaveAs(document, folder.File("link.txt"));
  EXPECT_EQ(ReadAll(target), "linked\r\n");
  // lstat looks at the link itself; stat would follow it and report the regular file behind it.
  ASSERT_EQ(::lstat(folder.File("link.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.txt", "out.txt"}));
}

TEST(TkwTextDocumentTest, FailedSavesRaiseAndKeepTheOldFile) {
  const std::string old = "old contents\r\n";
  const auto document = [] {
    auto d = std::make_unique<TkwTextDocument>();
    // More than 4096 bytes once encoded, well above the limit of 1024 set further down, so that
    // write must break off part-way.
    d->SetLines(MakeLines({std::u16string(4096, u'x'), u"second line"}));
    return d;
  };

  // No answer from the host: there is nowhere to write.
  EXPECT_THROW(document()->Save(), EFCreateError);

  // A folder the process may not write to.
  {
    TempFolder folder;
    const std::string target = folder.File("out.txt");
    WriteFileBytes(target, Bytes(old));
    ::chmod(folder.Path().c_str(), 0555);
    // The folder can be read and entered but not written to. A save that puts a new file in place
    // of the old one must then fail at creating it, with the old contents untouched.
    const int status = RunInChild([&] {
      try {
        SaveAs(*document(), target);
      } catch (const EFCreateError&) {
        return true;
      }
      return false;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"});
  }

  // A write that stops half-way: the file-size limit is below the text's size.
  {
    // The child runs without root's rights, so folder and file are opened to everyone. Otherwise
    // the save would fail at creating its file and never reach the write that is tested here.
    TempFolder folder;
    ::chmod(folder.Path().c_str(), 0777);
    const std::string target = folder.File("out.txt");
    WriteFileBytes(target, Bytes(old));
    ::chmod(target.c_str(), 0666);
    const int status = RunInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      // With the signal ignored, a write past the limit returns an error instead of killing the
      // child. The limit belongs to the child process, so nothing has to be restored.
      const rlimit limit{1024, 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        SaveAs(*document(), target);
      } catch (const EWriteError&) {
        return true;
      }
      return false;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(target), old);
    // The half-written output must be gone too, not just the old file kept.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"});
  }
}

// Line height of Arial 10 at 96 dpi, measured on the platform canvas the page does not use.
int ArialTenLineHeight() {
  Canvas canvas;
  canvas.GetFont().SetName(u"Arial");
  canvas.GetFont().SetSize(10);
  // An empty text still has the height of a line in the font.
  return canvas.TextHeight(u"");
}

std::vector<UnicodeString> NumberedLines(int count) {
  std::vector<UnicodeString> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(u"Line " + UTF8ToUnicode(std::to_string(i)));
  return lines;
}

TEST(TkwTextDocumentTest, PageSize) {
  const int lineHeight = ArialTenLineHeight();
  ASSERT_GT(lineHeight, 0);
  // Five lines more than fit into 842. With a line height of 16 that is 52 + 5 = 57 lines, or 912.
  const int many = 842 / lineHeight + 5;
  struct TCase {
    int lines;
    double height;
  };
  // The page never gets lower than 842; beyond that its height is the line count times the line
  // height.
  const TCase cases[] = {{0, 842}, {3, 842}, {many, double(many) * lineHeight}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.lines);
    TkwTextDocument document;
    document.SetLines(MakeLines(NumberedLines(c.lines)));
    // The lines are set directly and not loaded, so the loaded flag is set by hand before a page
    // is asked for.
    document.SetIsLoaded(true);
    document.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
    const TkwPageSize size = document.GetPage(1)->GetPageSize();
    EXPECT_EQ(size.Width, 595);
    EXPECT_EQ(size.Height, c.height);
    document.SetMeasurementUnit(TkwMeasurementUnit::muInches);
    // The same page answers in the new unit at once, 72 points to the inch.
    EXPECT_DOUBLE_EQ(document.GetPage(1)->GetPageSize().Height, c.height / 72);
  }
}

TEST(TkwTextDocumentTest, ReloadMakesANewPage) {
  TkwTextDocument document;
  document.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
  LoadBytes(document, "one\ntwo\nthree\n");
  EXPECT_EQ(document.GetPage(1)->GetPageSize().Height, 842);
  std::string longer;
  for (int i = 0; i < 200; ++i) longer += "line\n";
  LoadBytes(document, longer);
  // 200 lines outgrow 842, so a page kept from the first load would still report the old height.
  // The unit was set before either load and holds for the new page as well.
  EXPECT_EQ(document.GetPage(1)->GetPageSize().Height, 200.0 * ArialTenLineHeight());
}

struct TInk {
  int Left = -1, Top = -1, Right = -1, Bottom = -1;  // bounds of dark pixels, inclusive; -1 when none
};

TInk FindInk(const Bitmap& bitmap) {
  TInk ink;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      // The red channel is enough: text is dark, the page white, and the colour Paint clears to
      // has red 0. An area the page fails to fill therefore counts as ink and spoils the bounds.
      if (RedOf(bitmap.GetPixel(x, y)) >= 224) continue;
      // Rows run downwards, so the first one with ink fixes the top and each later one moves the
      // bottom.
      if (ink.Top < 0) ink.Top = y;
      ink.Bottom = y;
      ink.Left = ink.Left < 0 ? x : std::min(ink.Left, x);
      ink.Right = std::max(ink.Right, x);
    }
  return ink;
}

// The bitmap and the drawn page share one size, so the zoom follows from how width and height
// relate to the page's own size. Without a clip the whole page is drawn.
Bitmap Paint(TkwBasePage& page, int width, int height, const TRect* clip = nullptr) {
  Bitmap target(width, height, PixelFormat::PArgb32);
  Graphics(target).Clear(MakeArgb(255, 0, 128, 255));  // anything but white: the page must fill it
  Canvas canvas(std::make_unique<RasterCanvasBackend>(target));
  if (clip != nullptr) canvas.SetClipRect(*clip);
  page.Draw(canvas, width, height, 72, 72, 0);
  return target;
}

// At every zoom the page is white and the text keeps its place: the first line at the margin, the last one
// above the page's bottom.
TEST(TkwTextDocumentTest, DrawsAtEveryZoom) {
  const int lineHeight = ArialTenLineHeight();
  const int count = 120;
  TkwTextDocument document;
  document.SetLines(MakeLines(NumberedLines(count)));
  document.SetIsLoaded(true);
  document.SetMeasurementUnit(TkwMeasurementUnit::muPixels);
  auto& page = dynamic_cast<TkwBasePage&>(*document.GetPage(1));
  const TkwPageSize size = page.GetPageSize();
  for (const double zoom : {0.25, 0.5, 0.74, 1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    const int width = int(size.Width * zoom);
    const int height = int(size.Height * zoom);
    const Bitmap bitmap = Paint(page, width, height);
    const TInk ink = FindInk(bitmap);
    // The far corner is where a page filled too small would still show the colour it was cleared
    // to.
    EXPECT_EQ(bitmap.GetPixel(width - 1, height - 1), MakeArgb(255, 255, 255, 255));
    ASSERT_GE(ink.Top, 0);
    EXPECT_NEAR(ink.Left, 10 * zoom, 1 + 2 * zoom);
    EXPECT_NEAR(ink.Top, 10 * zoom, 1 + 4 * zoom);
    const double lastLineBottom = (10 + count * lineHeight) * zoom;
    EXPECT_NEAR(ink.Bottom, lastLineBottom, 2 + 5 * zoom);
    EXPECT_LT(ink.Bottom, height);
  }
  // At 100 % the first line's cell starts at (10, 10).
  const Bitmap full = Paint(page, int(size.Width), int(size.Height));
  const TInk ink = FindInk(full);
  EXPECT_GE(ink.Top, 10);
  EXPECT_LT(ink.Top, 10 + lineHeight / 2);
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Left, 12);
}

// Counts the lines handed to the backend.
class TCountingBackend : public RasterCanvasBackend {
 public:
  using RasterCanvasBackend::RasterCanvasBackend;
  // A line may reach the backend with or without advances, so both calls count and then draw as
  // the base class does.
  void TextOut(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
               const CanvasBrush& brush) override {
    ++Lines;
    RasterCanvasBackend::TextOut(at, text, font, face, brush);
  }
  void TextOutSpaced(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                     const CanvasBrush& brush, std::span<const int> advances) override {
    ++Lines;
    RasterCanvasBackend::TextOutSpaced(at, text, font, face, brush, advances);
  }
  int Lines = 0;
};

TEST(TkwTextDocumentTest, DrawsOnlyTheLinesInsideTheClip) {
  const int lineHeight = ArialTenLineHeight();
  TkwTextDocument document;
  document.SetLines(MakeLines(NumberedLines(1000)));
  document.SetIsLoaded(true);
  auto& page = dynamic_cast<TkwBasePage&>(*document.GetPage(1));
  const TkwPageSize size = page.GetPageSize();
  const int width = int(size.Width);
  const int height = int(size.Height);
  const TRect clip{0, 5000, width, 5000 + 4 * lineHeight};

  const Bitmap whole = Paint(page, width, height);
  const Bitmap part = Paint(page, width, height, &clip);
  // Inside the clip the two drawings must match pixel for pixel; a line at the edge that was
  // skipped although part of it shows would differ here.
  for (int y = clip.Top; y < clip.Bottom; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(part.GetPixel(x, y), whole.GetPixel(x, y)) << x << "," << y;

  Bitmap target(width, height, PixelFormat::PArgb32);
  auto backend = std::make_unique<TCountingBackend>(target);
  // Taken before the backend moves into the canvas, which owns it from then on; the reference
  // holds as long as the canvas lives.
  TCountingBackend& counter = *backend;
  Canvas canvas(std::move(backend));
  canvas.SetClipRect(clip);
  page.Draw(canvas, width, height, 72, 72, 0);
  // A clip four lines high that cuts a line at both edges touches five. The upper bound of 7
  // leaves room for one more on each side, far from the 1000 lines of the page.
  EXPECT_GE(counter.Lines, 4);
  EXPECT_LE(counter.Lines, 7);
}

TEST(TkwTextDocumentTest, RegisteredLastForOpenAndSave) {
  // Registration has to come before the lookup and the filter strings that depend on it.
  RegisterBuiltins();
  // The extension is matched without regard to case.
  const TkwDocumentClass* documentClass = BrevoFramework().LookupDocument(u"notes.TXT");
  ASSERT_NE(documentClass, nullptr);
  EXPECT_EQ(documentClass, &DocumentClassOf<TkwTextDocument>());
  const std::u16string entry = u"Plain Text File|*.txt|";
  const UnicodeString open = BrevoFramework().GetOpenDialogFilterString();
  const UnicodeString save = BrevoFramework().GetSaveDialogFilterString();
  // The entry must close the open filter; in the save filter it may stand anywhere.
  EXPECT_TRUE(open.ends_with(entry));
  EXPECT_NE(save.find(entry), UnicodeString::npos);
}

}  // namespace
}  // namespace kw
