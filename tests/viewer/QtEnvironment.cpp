// One QApplication for every viewer test; widgets need it and posted events need its loop.

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    FApp = new QApplication(FArgc, FArgv);
  }
  void TearDown() override {
    delete FApp;
    FApp = nullptr;
  }

 private:
  int FArgc = 1;
  char FName[16] = "kw_viewer_tests";
  char* FArgv[2] = {FName, nullptr};
  QApplication* FApp = nullptr;
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
