#pragma once

// The annotation plug-in's tests share this: a viewer on Qt's offscreen platform that opens PDF bytes, the
// plug-in's widgets, mouse input sent to a widget, and what a saved document holds.

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RegisterOnce.h"
#include "Streams.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvPDAnnot.h"
#include "kwvPDDictionary.h"
#include "kwvPDFAnnotViewerPlugin.h"
#include "kwvPDFDocument.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

namespace kw::test {

// Lets queued events and posted viewer messages arrive.
inline void DeliverEvents() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Writes bytes as the file name in folder and answers its path; empty when it cannot be written.
inline QString WriteTestFile(const QTemporaryDir& folder, const std::string& bytes, const char* name) {
  const QString path = folder.filePath(QString::fromUtf8(name));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

class AnnotPluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::RegisterViewerBuiltinsOnce(); }
  void SetUp() override {
    ASSERT_TRUE(FFolder.isValid());
    FViewer = std::make_unique<TkwFixedLayoutDocumentViewer>(nullptr, BrevoFramework());
    FViewer->resize(900, 700);
    FViewer->show();
  }
  void TearDown() override {
    FViewer.reset();
    Deliver();
  }
  static void Deliver() { DeliverEvents(); }
  void Open(const std::string& bytes, const char* name = "annots.pdf") {
    const QString path = WriteTestFile(FFolder, bytes, name);
    ASSERT_FALSE(path.isEmpty());
    OpenPath(path.toStdU16String());
  }
  void OpenPath(const UnicodeString& path) {
    FViewer->LoadFromFile(path);
    ASSERT_NE(FViewer->GetDocument(), nullptr);
    FViewer->ZoomTo(100);
    Deliver();
  }
  TkwvPDFAnotViewerPlugin* Plugin() const {
    for (const auto& plugin : FViewer->GetPlugins())
      if (auto* found = dynamic_cast<TkwvPDFAnotViewerPlugin*>(plugin.get())) return found;
    return nullptr;
  }
  std::vector<TkwvViewerAnnotWidget*> Widgets() const {
    TkwvPDFAnotViewerPlugin* plugin = Plugin();
    return plugin != nullptr ? plugin->GetControls() : std::vector<TkwvViewerAnnotWidget*>{};
  }
  TkwvViewerAnnotWidget* WidgetOf(TkwPDAnnotType type) const {
    for (TkwvViewerAnnotWidget* widget : Widgets())
      if (widget->GetPageElement()->GetAnnotType() == type) return widget;
    return nullptr;
  }
  // Every widget lies where the plug-in maps its annotation's rectangle, on its page's panel.
  void ExpectPlaced() const {
    for (TkwvViewerAnnotWidget* widget : Widgets()) {
      const auto* panel = qobject_cast<TkwBaseViewerPage*>(widget->parentWidget());
      ASSERT_NE(panel, nullptr);
      const TRect r = Plugin()->GetTransferedRect(widget->GetPageElement()->GetBounds(), panel->GetConnectedPage());
      EXPECT_EQ(widget->geometry(), QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    }
  }

  QTemporaryDir FFolder;
  std::unique_ptr<TkwFixedLayoutDocumentViewer> FViewer;
};

inline void Send(QWidget& widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF local = widget.mapFromGlobal(QPointF(global));
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, local, QPointF(global), button, buttons, modifiers);
  QApplication::sendEvent(&widget, &event);
}

// Presses at `from` (widget coordinates), moves by `delta` and releases.
inline void Drag(QWidget& widget, QPoint from, QPoint delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPoint start = widget.mapToGlobal(from);
  Send(widget, QEvent::MouseButtonPress, start, Qt::LeftButton, modifiers);
  Send(widget, QEvent::MouseMove, start + delta, Qt::LeftButton, modifiers);
  Send(widget, QEvent::MouseButtonRelease, start + delta, Qt::NoButton, modifiers);
}


// The rectangle a saved file gives the annotation of `type`, as /Rect stands.
inline std::vector<double> SavedRect(TkwFixedLayoutDocumentViewer& viewer, const char* subtype) {
  MemoryStream out;
  EXPECT_TRUE(viewer.GetDocument()->SaveToStream(out));
  const std::string bytes(reinterpret_cast<const char*>(out.GetMemory()), static_cast<std::size_t>(out.GetSize()));
  auto document = std::make_unique<TkwvPDFDocument>();
  document->LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), u"", true);
  auto* page = dynamic_cast<TkwvPDFPage*>(document->GetPage(1));
  for (const TkwPDAnnotPtr& annot : *page->GetPDFPage()->GetAnnots()) {
    if (annot == nullptr || annot->GetDictionary() == nullptr) continue;
    const TkwPDBaseObject* kind = annot->GetDictionary()->LookUp("Subtype");
    if (kind == nullptr || !kind->IsName(subtype)) continue;
    const TkwPDRect* r = annot->GetRect();
    const double top = 792;
    return {r->GetLeft(), top - r->GetTop(), r->GetRight(), top - r->GetBottom()};
  }
  return {};
}


// Presses and releases the left button at `at` (widget coordinates).
inline void Click(QWidget& widget, QPoint at) {
  const QPoint global = widget.mapToGlobal(at);
  Send(widget, QEvent::MouseButtonPress, global, Qt::LeftButton);
  Send(widget, QEvent::MouseButtonRelease, global, Qt::NoButton);
}

inline std::string SavedBytes(TkwFixedLayoutDocumentViewer& viewer) {
  MemoryStream out;
  EXPECT_TRUE(viewer.GetDocument()->SaveToStream(out));
  return std::string(reinterpret_cast<const char*>(out.GetMemory()), static_cast<std::size_t>(out.GetSize()));
}

// The objects of a PDF as the oracle reads them ("obj:N 0 R" -> {"value": ...} or {"stream": ...}); empty
// when qpdf fails.
inline QJsonObject QpdfObjects(const std::string& bytes, const QString& folder) {
  const QString path = folder + QStringLiteral("/qpdf-input.pdf");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  file.close();
  QProcess qpdf;
  qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=qpdf"), path});
  if (!qpdf.waitForFinished(60000)) return {};
  const QJsonDocument json = QJsonDocument::fromJson(qpdf.readAllStandardOutput());
  return json.object().value(QStringLiteral("qpdf")).toArray().at(1).toObject();
}

}  // namespace kw::test
