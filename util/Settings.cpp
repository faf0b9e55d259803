// Settings.cpp - the settings store over one QSettings, kept in step with the file, and the port settings.
#include "Settings.h"

#include "FileState.h"
#include "SettingKeys.h"

#include <QDir>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <mutex>

namespace velmora {

namespace {

// The largest settings file that is read: the program keeps a few dozen short values.
constexpr long long MaxSettingsFileSize = 8 * 1024 * 1024;

// The one store of the process. Reading a value costs a look-up and, for the ini file, one
// status call on the file: the file is read again only when its identity, size or time of change
// differ from what was read last, which is how a second copy of the program running at the same
// time sees the values this one writes and the other way round. A write that changes nothing
// leaves the file alone; one that changes a value writes the file at once.
//
// A settings file that is not a regular file (a pipe would block the open for ever, a device
// never ends) or that is far too large is never opened: the program runs on its defaults, keeps
// what it writes in memory and says so once on standard error.
class SettingsStore {
public:
    QString Read(const QString& name, const QString& defaultText) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Refresh();
        const auto at = m_names.constFind(name.toLower());
        if (at == m_names.constEnd()) return defaultText;
        if (!m_settings) return m_memory.value(*at);
        const QVariant v = m_settings->value(*at);
        // The ini format reads "a, b" written by hand as a list; the program only ever stores text.
        if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(", ");
        return v.toString();
    }

    void Write(const QString& name, const QString& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Refresh();
        const QString key = name.toLower();
        const auto at = m_names.constFind(key);
        const QString stored = at == m_names.constEnd() ? name : *at;
        if (!m_settings) {
            m_names.insert(key, stored);
            m_memory.insert(stored, text);
            return;
        }
        if (at != m_names.constEnd() && m_settings->value(stored).toString() == text &&
            m_settings->value(stored).typeId() == QMetaType::QString)
            return;
        m_names.insert(key, stored);
        m_settings->setValue(stored, text);
        if (m_batchDepth > 0) m_writePending = true;
        else WriteFile();
    }

    void BeginBatch() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_batchDepth;
    }

    void EndBatch() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_batchDepth == 0 && m_writePending && m_settings) WriteFile();
    }

private:
    // Writes what changed (QSettings reads the file again first, keeping another copy's values).
    void WriteFile() {
        m_writePending = false;
        const bool changedMeanwhile = Identity() != m_seen;
        m_settings->sync();
        m_seen = Identity();
        if (changedMeanwhile) Index();
    }

#ifdef _WIN32
    // The registry is read value by value and shared at once; one QSettings serves the process.
    void Refresh() {
        if (m_settings) return;
        m_settings = std::make_unique<QSettings>("HKEY_CURRENT_USER\\Software\\Orbelin\\Velmora",
                                                 QSettings::NativeFormat);
        Index();
    }
    QString Identity() const { return QString(); }
#else
    // What tells one state of the file from another: device and inode (a file replaced by a
    // rename is a new one), size and time of change to the nanosecond; "-" when there is none,
    // and the kind of file when it is one that must not be read.
    QString Identity() const {
        const platform::FileState state = platform::StateOf(QFile::encodeName(m_path).toStdString());
        if (state.kind == platform::FileKind::Missing) return QStringLiteral("-");
        if (state.kind != platform::FileKind::Regular) return QStringLiteral("not a regular file");
        if (state.size > MaxSettingsFileSize) return QStringLiteral("too large");
        return QString::fromStdString(state.identity);
    }

    void Refresh() {
        if (m_path.isEmpty()) {
            // Where QSettings keeps the user's ini file; a QSettings itself cannot be asked, as
            // making one already opens the file.
            m_path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/Orbelin/Velmora.ini");
        }
        const QString now = Identity();
        if (m_started && now == m_seen) return;
        m_started = true;
        m_seen = now;
        if (now == QLatin1String("not a regular file") || now == QLatin1String("too large")) {
            m_settings.reset();
            m_memory.clear();
            m_names.clear();
            const QString why = now == QLatin1String("too large")
                                    ? QStringLiteral("tem mais de %1 MiB").arg(MaxSettingsFileSize / (1024 * 1024))
                                    : QStringLiteral("não é um arquivo comum");
            std::fprintf(stderr, "velmora: o arquivo de configurações %s %s; ele não será lido nem gravado, e as "
                                 "opções ficam com os valores padrão.\n",
                         qPrintable(QDir::toNativeSeparators(m_path)), qPrintable(why));
            return;
        }
        if (!m_settings) {
            m_memory.clear();
            m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Orbelin", "Velmora");
            m_path = m_settings->fileName();
        } else {
            // Reads the file again, another copy of the program having changed it (and writes
            // what a batch holds).
            m_settings->sync();
            m_writePending = false;
            m_seen = Identity();
        }
        Index();
    }
#endif

    // The stored spelling of every value name under its lower-case form.
    void Index() {
        m_names.clear();
        if (m_settings) {
            const QStringList keys = m_settings->childKeys();
            for (const QString& k : keys) m_names.insert(k.toLower(), k);
        } else {
            for (auto it = m_memory.cbegin(); it != m_memory.cend(); ++it) m_names.insert(it.key().toLower(), it.key());
        }
    }

    std::mutex m_mutex;
    QString m_path;
    QString m_seen;  // Identity() when the file was last read or written
    bool m_started = false;
    int m_batchDepth = 0;
    bool m_writePending = false;            // a batch holds writes that the file lacks
    std::unique_ptr<QSettings> m_settings;  // none while the file must not be read
    QHash<QString, QString> m_names;        // lower-case name -> stored name
    QHash<QString, QString> m_memory;       // the values while there is no QSettings
};

SettingsStore& Store() {
    static SettingsStore store;
    return store;
}

// A port number from a setting's text, or 0 when it is not a whole number from 1 to 65535.
int PortFromText(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && value >= 1 && value <= 65535 ? value : 0;
}

}  // namespace

SettingsBatch::SettingsBatch() { Store().BeginBatch(); }
SettingsBatch::~SettingsBatch() { Store().EndBatch(); }

QString ReadSetting(const QString& name, const QString& defaultText) { return Store().Read(name, defaultText); }

void WriteSetting(const QString& name, const QString& text) { Store().Write(name, text); }

int ReadSuggestedPort() {
    const int port = PortFromText(ReadSetting(keys::SuggestedPortKey, "2001"));
    return port ? port : 2001;
}

int ReadLocalPort() {
    const int suggested = ReadSuggestedPort();
    const int port = PortFromText(ReadSetting(keys::LocalPortKey, QString::number(suggested)));
    return port ? port : suggested;
}

}  // namespace velmora
