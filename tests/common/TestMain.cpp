// TestMain.cpp - main of every test program: an offscreen QApplication whose settings and
// saved games live in a temporary folder, so no test ever touches the user's own files.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_root;
}

namespace velmora::test {

QString ConfigDir() { return g_root->filePath("config"); }
QString DataDir() { return g_root->filePath("data"); }

void ClearSettings() {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Orbelin", "Velmora");
    s.clear();
    s.sync();
    QFile::remove(s.fileName());
}

}  // namespace velmora::test

int main(int argc, char** argv) {
    g_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/velmora-test-XXXXXX");
    QDir().mkpath(velmora::test::ConfigDir());
    QDir().mkpath(velmora::test::DataDir());
    // Settings and saved games of the tests never reach the real user's folders.
    setenv("XDG_CONFIG_HOME", velmora::test::ConfigDir().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", velmora::test::DataDir().toLocal8Bit().constData(), 1);
    setenv("VELMORA_SAVED_GAMES_DIR", velmora::test::DataDir().toLocal8Bit().constData(), 1);
    setenv("HOME", g_root->path().toLocal8Bit().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, velmora::test::ConfigDir());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, velmora::test::ConfigDir());

    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orbelin");
    QApplication::setApplicationName("Velmora");
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    g_root.reset();
    return rc;
}
