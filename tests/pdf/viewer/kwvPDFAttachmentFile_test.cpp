#include "kwvPDFAttachmentFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

#include "AnnotPluginFixture.h"
#include "CorpusTestUtil.h"
#include "kwvPDAnnotTypes.h"
#include "pdf/model/ModelTestUtil.h"

namespace kw {
namespace {

TEST(AttachmentSaveNameTest, KeepsOnlyAPlainFileName) {
  struct TCase {
    const char* Name;
    const char* Expected;
  };
  const TCase cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../x.sh", "x.sh"},
      {"/etc/passwd", "passwd"},
      {"..\\x.desktop", "x.desktop"},
      {"C:\\Users\\a\\notes.txt", "notes.txt"},
      {"C:notes.txt", "notes.txt"},
      {"a\x01" "b\x7f.txt", "ab.txt"},
      {"  spaced.txt ", "spaced.txt"},
      {"..", "attachment"},
      {"dir/", "attachment"},
      {"", "attachment"},
      {"Ελληνικά.txt", "Ελληνικά.txt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(AttachmentSaveName(c.Name), QString::fromUtf8(c.Expected));
  }
  // A long name is cut, keeping its extension.
  const QString cut = AttachmentSaveName(std::string(300, 'n') + ".txt");
  EXPECT_LE(cut.size(), 80);
  EXPECT_TRUE(cut.endsWith(QStringLiteral("nnn.txt")));
}

struct TAttachment {
  std::string Name;  // as the PDF string holds it (escapes included)
  std::string Data;
};

// One letter page with a file attachment per entry, 30 points apart on a row.
std::string AttachmentsFile(const std::vector<TAttachment>& attachments) {
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
  std::string annots;
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    const int annot = static_cast<int>(4 + 2 * i);
    const int x = static_cast<int>(50 + 30 * i);
    annots += std::to_string(annot) + " 0 R ";
    bodies.push_back("<< /Type /Annot /Subtype /FileAttachment /Rect [" + std::to_string(x) + " 600 " +
                     std::to_string(x + 20) + " 620] /FS << /Type /Filespec /F (" + attachments[i].Name +
                     ") /EF << /F " + std::to_string(annot + 1) + " 0 R >> >> >>");
    bodies.push_back("<< /Type /EmbeddedFile /Length " + std::to_string(attachments[i].Data.size()) +
                     " >>\nstream\n" + attachments[i].Data + "\nendstream");
  }
  bodies[1] = test::Page(2, "/MediaBox [0 0 612 792] /Annots [" + annots + "]");
  return test::BuildTree(std::move(bodies));
}

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  ASSERT_TRUE(file.setPermissions(permissions));
}

bool Executable(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & 0111) != 0;
}

// Double clicks on attachment widgets with every dialog answered by the test.
class AttachmentTest : public test::AnnotPluginTest {
 protected:
  void SetUp() override {
    AnnotPluginTest::SetUp();
    FChosen = FFolder.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(FChosen));
  }
  // Answers the plug-in's questions: saves into the chosen folder under the suggested name.
  void Answer() {
    TkwAnnotPrompts& prompts = Plugin()->GetPrompts();
    prompts.AskReply = [](QWidget*) { return std::nullopt; };
    prompts.ChooseSavePath = [this](QWidget*, const QString& suggested) {
      FSuggested << suggested;
      return FChosen + QLatin1Char('/') + suggested;
    };
    prompts.ConfirmOverwrite = [this](QWidget*, const QString& path) {
      FOverwriteAsked << QFileInfo(path).fileName();
      return FAllowOverwrite;
    };
    prompts.ConfirmOpen = [this](QWidget*, const QString& name) {
      FOpenAsked << name;
      return true;
    };
    prompts.OpenFile = [this](const QString& path) {
      FOpened << path;
      return true;
    };
    prompts.Warn = [this](QWidget*, const QString& message) { FWarnings << message; };
  }
  std::vector<TkwvFileAttachmentAnnotWidget*> Attachments() const {
    std::vector<TkwvFileAttachmentAnnotWidget*> out;
    for (TkwvViewerAnnotWidget* widget : Widgets())
      if (auto* attachment = dynamic_cast<TkwvFileAttachmentAnnotWidget*>(widget)) out.push_back(attachment);
    return out;
  }
  static void DoubleClick(QWidget& widget) {
    const QPoint global = widget.mapToGlobal(QPoint(5, 5));
    test::Send(widget, QEvent::MouseButtonPress, global, Qt::LeftButton);
    test::Send(widget, QEvent::MouseButtonRelease, global, Qt::NoButton);
    test::Send(widget, QEvent::MouseButtonDblClick, global, Qt::LeftButton);
    test::Send(widget, QEvent::MouseButtonRelease, global, Qt::NoButton);
  }

  QString FChosen;
  bool FAllowOverwrite = false;
  QStringList FSuggested, FOverwriteAsked, FOpenAsked, FOpened, FWarnings;
};

TEST_F(AttachmentTest, SavedOnlyWhereChosenAndOpenedOnlyWhenSafe) {
  const QString outside = FFolder.filePath(QStringLiteral("outside"));
  ASSERT_TRUE(QDir().mkpath(outside));
  const std::vector<TAttachment> files{
      {"../../x.sh", "#!/bin/sh\necho run\n"},
      {(outside + QStringLiteral("/abs.txt")).toStdString(), "absolute"},
      {"..\\\\x.desktop", "[Desktop Entry]\nExec=run\n"},
      {"a\\001b.txt", "control"},
      // "Ω.txt" in UTF-16BE.
      {"\\376\\377\\003\\251\\000.\\000t\\000x\\000t", "omega"},
      {"exists.txt", "new bytes"},
  };
  Open(AttachmentsFile(files));
  Answer();
  const std::vector<TkwvFileAttachmentAnnotWidget*> widgets = Attachments();
  ASSERT_EQ(widgets.size(), files.size());
  // An executable file of the same name already waits in the chosen folder.
  const QString existing = FChosen + QStringLiteral("/exists.txt");
  Write(existing, "old", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  for (TkwvFileAttachmentAnnotWidget* widget : widgets) DoubleClick(*widget);
  EXPECT_EQ(FSuggested, (QStringList{"x.sh", "abs.txt", "x.desktop", "ab.txt", "Ω.txt", "exists.txt"}));
  // Refused overwrite: the old file stays and nothing opens.
  EXPECT_EQ(FOverwriteAsked, QStringList{"exists.txt"});
  EXPECT_EQ(Read(existing), QByteArray("old"));
  // The script and the launcher are saved but never opened; the others after a confirmation naming them.
  EXPECT_EQ(FOpenAsked, (QStringList{"abs.txt", "ab.txt", "Ω.txt"}));
  EXPECT_EQ(FOpened, (QStringList{FChosen + "/abs.txt", FChosen + "/ab.txt", FChosen + "/Ω.txt"}));
  EXPECT_EQ(FWarnings.size(), 2);

  // Confirmed overwrite: replaced, no longer executable, opened.
  FAllowOverwrite = true;
  DoubleClick(*widgets.back());
  EXPECT_EQ(Read(existing), QByteArray("new bytes"));
  EXPECT_EQ(FOpened.back(), existing);

  EXPECT_EQ(QDir(FChosen).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
            (QStringList{"ab.txt", "abs.txt", "exists.txt", "x.desktop", "x.sh", "Ω.txt"}));
  for (const QString& name : QDir(FChosen).entryList(QDir::Files)) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(Executable(FChosen + QLatin1Char('/') + name));
  }
  EXPECT_EQ(Read(FChosen + QStringLiteral("/x.sh")), QByteArray("#!/bin/sh\necho run\n"));
  EXPECT_EQ(Read(FChosen + QStringLiteral("/ab.txt")), QByteArray("control"));
  EXPECT_EQ(Read(FChosen + QStringLiteral("/Ω.txt")), QByteArray("omega"));
  // Nothing where the names point.
  EXPECT_TRUE(QDir(outside).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(FFolder.filePath(QStringLiteral("x.sh"))));
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("x.sh"))));
}

TEST_F(AttachmentTest, CancelledOrFailedSaveOpensNothing) {
  Open(AttachmentsFile({{"note.txt", "text"}}));
  Answer();
  ASSERT_EQ(Attachments().size(), 1u);
  Plugin()->GetPrompts().ChooseSavePath = [](QWidget*, const QString&) { return QString(); };
  DoubleClick(*Attachments().front());
  EXPECT_TRUE(QDir(FChosen).isEmpty());
  // A folder that does not exist cannot take the file: a warning, no confirmation, nothing opened.
  Plugin()->GetPrompts().ChooseSavePath = [this](QWidget*, const QString& name) {
    return FChosen + QStringLiteral("/missing/") + name;
  };
  DoubleClick(*Attachments().front());
  EXPECT_EQ(FWarnings.size(), 1);
  EXPECT_TRUE(FOpenAsked.isEmpty());
  EXPECT_TRUE(FOpened.isEmpty());
}

// A link at the chosen path is replaced, never written through.
TEST_F(AttachmentTest, LinksAreReplacedNotFollowed) {
  Open(AttachmentsFile({{"note.txt", "attached"}}));
  ASSERT_EQ(Attachments().size(), 1u);
  auto* annot = dynamic_cast<TkwPDFileAttachmentAnnot*>(Attachments().front()->GetPageElement());
  ASSERT_NE(annot, nullptr);
  const QString target = FFolder.filePath(QStringLiteral("target.txt"));
  Write(target, "keep", QFile::ReadOwner | QFile::WriteOwner);
  const QString link = FChosen + QStringLiteral("/note.txt");
  ASSERT_TRUE(QFile::link(target, link));

  EXPECT_EQ(SaveAttachmentFile(*annot, link, false), TkwAttachmentSaveResult::asExists);
  EXPECT_EQ(Read(target), QByteArray("keep"));
  EXPECT_EQ(SaveAttachmentFile(*annot, link, true), TkwAttachmentSaveResult::asSaved);
  EXPECT_EQ(Read(target), QByteArray("keep"));
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(Read(link), QByteArray("attached"));
  // A folder in the way is not replaced.
  EXPECT_EQ(SaveAttachmentFile(*annot, FFolder.path(), true), TkwAttachmentSaveResult::asFailed);
  EXPECT_EQ(SaveAttachmentFile(*annot, QString(), true), TkwAttachmentSaveResult::asFailed);
}

TEST(LaunchableFileTest, ProgramsScriptsAndLaunchersAreNotOpened) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  struct TCase {
    const char* Name;
    QByteArray Data;
    bool Executable;
    bool Launchable;
  };
  const TCase cases[] = {
      {"plain.txt", "words", false, false},
      {"picture.png", QByteArray("\x89PNG\r\n\x1a\n", 8), false, false},
      {"run.sh", "echo", false, true},
      {"app.desktop", "[Desktop Entry]", false, true},
      {"tool.exe", "MZ", false, true},
      {"script", "#!/bin/sh\necho hi\n", false, true},
      {"program", QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(57, '\0'), false, true},
      {"marked.txt", "words", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = folder.filePath(QString::fromLatin1(c.Name));
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (c.Executable) permissions |= QFile::ExeOwner;
    Write(path, c.Data, permissions);
    EXPECT_EQ(IsLaunchableFile(path), c.Launchable);
  }
}

// The saved attachment holds the bytes the oracle extracts.
TEST_F(AttachmentTest, CorpusAttachmentMatchesTheOracle) {
  KW_SKIP_WITHOUT_CORPUS();
  if (QStandardPaths::findExecutable("pdfdetach").isEmpty()) GTEST_SKIP() << "pdfdetach is not installed";
  const std::string path = test::CorpusFile("pdf/annotation-fileattachment.pdf");
  const QString oracle = FFolder.filePath(QStringLiteral("oracle"));
  ASSERT_TRUE(QDir().mkpath(oracle));
  ASSERT_EQ(QProcess::execute("pdfdetach", {"-saveall", "-o", oracle, QString::fromStdString(path)}), 0);
  OpenPath(UTF8ToUnicode(path));
  Answer();
  ASSERT_EQ(Attachments().size(), 1u);
  DoubleClick(*Attachments().front());
  ASSERT_EQ(FSuggested, QStringList{"Test.txt"});
  const QByteArray expected = Read(oracle + QStringLiteral("/Test.txt"));
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(Read(FChosen + QStringLiteral("/Test.txt")), expected);
  EXPECT_EQ(FOpenAsked, QStringList{"Test.txt"});
}

}  // namespace
}  // namespace kw
