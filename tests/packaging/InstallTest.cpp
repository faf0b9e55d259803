// InstallTest.cpp - the installed tree: cmake --install into a temporary prefix puts every file
// under it, where the installed programs look for them, and the installed game starts from there.
#include "ProgramFiles.h"
#include "ProgramModule.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace velmora::test {
namespace {

constexpr char kPrefix[] = "/opt/velmora-test";

// Installs this build (every component) below root as `DESTDIR=root cmake --install --prefix`.
bool InstallInto(const QString& root, QString* output) {
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DESTDIR", root);
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(VELMORA_CMAKE, {"--install", VELMORA_BUILD_DIR, "--prefix", kPrefix});
    const bool finished = install.waitForFinished(120000);
    *output = QString::fromLocal8Bit(install.readAll());
    return finished && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
}

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = new QTemporaryDir(QDir::tempPath() + "/velmora-install-XXXXXX");
        ASSERT_TRUE(root->isValid());
        QString output;
        installed = InstallInto(root->path(), &output);
        ASSERT_TRUE(installed) << output.toStdString();
    }
    static void TearDownTestSuite() {
        delete root;
        root = nullptr;
    }
    void SetUp() override {
        if (!installed) GTEST_SKIP() << "the installation failed";
    }
    static QString Prefix() { return root->path() + kPrefix; }
    static QString ProgramDir() { return Prefix() + "/" VELMORA_INSTALL_BINDIR; }

    static inline QTemporaryDir* root = nullptr;
    static inline bool installed = false;
};

TEST_F(InstallTest, NothingIsWrittenOutsideThePrefix) {
    QStringList outside;
    QDirIterator all(root->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        if (!path.startsWith(Prefix() + "/")) outside << path;
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.join('\n').toStdString();
}

TEST_F(InstallTest, EveryPartIsInItsSystemFolder) {
    struct Expected {
        const char* path;
        bool executable;
    };
    const Expected expected[] = {
        {"bin/velmora", true},
        {"bin/velmora-engine", true},
        {"sbin/velmora-matchmaker", true},
        {"share/applications/com.orbelin.Velmora.desktop", false},
        {"share/metainfo/com.orbelin.Velmora.metainfo.xml", false},
        {"share/icons/hicolor/16x16/apps/velmora.png", false},
        {"share/icons/hicolor/48x48/apps/velmora.png", false},
        {"share/icons/hicolor/512x512/apps/velmora.png", false},
        {"share/man/man6/velmora.6.gz", false},
        {"share/man/man6/velmora-engine.6.gz", false},
        {"share/man/man8/velmora-matchmaker.8.gz", false},
        {"lib/systemd/system/velmora-matchmaker.service", false},
        {"etc/velmora/matchmaker.conf", false},
    };
    for (const Expected& e : expected) {
        const QFileInfo file(Prefix() + "/" + e.path);
        EXPECT_TRUE(file.isFile()) << e.path;
        EXPECT_EQ(file.isExecutable(), e.executable) << e.path;
    }
    // The unit starts the service from the configured prefix with the settings file beside it.
    QFile unit(Prefix() + "/lib/systemd/system/velmora-matchmaker.service");
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    EXPECT_TRUE(unit.readAll().contains("/sbin/velmora-matchmaker --config /"));
}

TEST_F(InstallTest, TheInstalledGameFindsItsDataAndModulesRelativeToItself) {
    const QString data = DataFolderFor(ProgramDir());
    EXPECT_NE(QDir(data), QDir(ProgramDir()));
    for (const char* file : {"Click.wav", "PjdSom1.wav", "Captura.wav", "Cheque.wav", "mate.wav", "Empate.wav",
                             "Bell.wav", "alarme.wav", "velmora.html", "velmora-ajuda/como-jogar.html",
                             "velmora-dense.rcc"})
        EXPECT_TRUE(QFileInfo(data + "/" + file).isFile()) << file;

    const QString modules = ModuleFolderFor(ProgramDir());
    EXPECT_NE(QDir(modules), QDir(ProgramDir()));
    EXPECT_TRUE(QFileInfo(modules + "/libvelmora-online.so").isFile());
    // The sound module is loaded from there for real (online play needs the game's own symbols).
    QString problem;
    EXPECT_TRUE(ModuleEntryIn(modules, "velmora-audio", "VelmoraMakeAudioOutput", &problem)) << problem.toStdString();

    // In the build everything stays beside the program.
    EXPECT_EQ(QDir(DataFolderFor(VELMORA_BUILD_PROGRAM_DIR)), QDir(VELMORA_BUILD_PROGRAM_DIR));
    EXPECT_EQ(QDir(ModuleFolderFor(VELMORA_BUILD_PROGRAM_DIR)), QDir(VELMORA_BUILD_PROGRAM_DIR));
}

// Whether the process maps a file whose path ends with the text (a registered resource file is
// mapped while the program runs).
bool Maps(qint64 pid, const QString& pathEnd) {
    QFile maps(QString("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.trimmed().endsWith(pathEnd.toLocal8Bit())) return true;
    return false;
}

// The installed game starts from its tree and draws its first windows: on a screen of double
// density it opens the pictures for such screens, which only its data folder holds.
TEST_F(InstallTest, TheInstalledGameStartsAndDrawsFromItsDataFolder) {
    QProcess game;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_SCALE_FACTOR", "2");
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::MergedChannels);
    game.start(ProgramDir() + "/velmora");
    ASSERT_TRUE(game.waitForStarted(10000));
    const QString denseFile = DataFolderFor(ProgramDir()) + "/velmora-dense.rcc";
    QElapsedTimer clock;
    clock.start();
    bool drawn = false;
    while (!drawn && game.state() == QProcess::Running && clock.elapsed() < 60000) {
        QThread::msleep(100);
        drawn = Maps(game.processId(), denseFile);
    }
    const bool running = game.state() == QProcess::Running;
    game.kill();
    game.waitForFinished(10000);
    EXPECT_TRUE(running) << game.readAll().toStdString();
    EXPECT_TRUE(drawn) << denseFile.toStdString();
}

}  // namespace
}  // namespace velmora::test
