// SavedGames.cpp - the saved-games file: location, slot list, save and delete under a lock, state texts.
#include "SavedGames.h"

#include "ProfileFile.h"
#include "SaveFileAccess.h"
#include "TextFields.h"
#include "Waiting.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

namespace velmora {

namespace {

constexpr int PositionLength = 64;
constexpr int StateHeadLength = 5;

// The keys of a game besides its own name: the two player names.
constexpr QLatin1StringView UpperNameSuffix("N1");
constexpr QLatin1StringView LowerNameSuffix("N2");

QString Quoted(const QString& path) { return u'"' + QDir::toNativeSeparators(path) + u'"'; }

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Reads the whole file; a missing file is an empty one.
bool ReadProfile(const QString& path, ProfileFile& out, QString* error) {
    SaveFolder folder;
    bool missing = false;
    QByteArray bytes;
    if (!folder.Open(path, error, &missing) || !folder.Read(bytes, nullptr, nullptr, error)) return false;
    out = ProfileFile::FromBytes(bytes);
    return true;
}

// Reads, changes and writes the file under the folder's lock (change answers whether it changed
// anything, or fails with *error). The new contents go to a temporary file beside the old one
// that replaces it only once it is complete.
bool ChangeProfile(const QString& path, int lockWaitMs, const std::function<void(int)>& pause,
                   const std::function<bool(ProfileFile&, QString*)>& change, QString* error) {
    if (!SaveFolder::CreateFolder(path, error)) return false;

    SaveFolder folder;
    if (!folder.Open(path, error) || !folder.Lock(lockWaitMs, error, pause)) return false;
    folder.RemoveLeftovers();

    QByteArray bytes;
    bool existed = false, readOnly = false;
    if (!folder.Read(bytes, &existed, &readOnly, error)) return false;
    if (const QString problem = folder.ReplaceProblem(); existed && !problem.isEmpty()) return Fail(error, problem);
    if (existed && readOnly)
        return Fail(error, QStringLiteral("O arquivo de jogos salvos %1 é somente leitura.").arg(Quoted(path)));

    ProfileFile profile = ProfileFile::FromBytes(bytes);
    QString problem;
    if (!change(profile, &problem)) return problem.isEmpty() || Fail(error, problem);
    return folder.Replace(profile.ToBytes(), error);
}

// Whether one name is the other plus a player-name suffix, letter case aside: their keys would meet.
bool KeysMeet(const QString& name, const QString& other) {
    for (QLatin1StringView suffix : {UpperNameSuffix, LowerNameSuffix}) {
        if (name.size() == other.size() + suffix.size() && name.startsWith(other, Qt::CaseInsensitive) &&
            name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Why name cannot be saved into slot beside the file's other games, or empty when it can. The
// player names of a game are kept under its name plus "N1" and "N2", so a name that is another
// game's name plus one of them would overwrite that game's entries, or have its own overwritten.
QString ClashWithOtherGames(const ProfileFile& profile, int slot, const QString& name) {
    for (int i = 0; i < SlotCount; ++i) {
        if (i == slot) continue;  // the game being replaced no longer counts
        const QString other = profile.Value(SlotSection, SlotKey(i));
        if (other.isEmpty()) continue;
        if (KeysMeet(name, other) || KeysMeet(other, name))
            return QStringLiteral(
                       "O nome \"%1\" não pode ser usado enquanto houver um jogo salvo chamado \"%2\": "
                       "os dados dos dois jogos se misturariam no arquivo. Escolha outro nome.")
                .arg(name, other);
    }
    return QString();
}

}  // namespace

QString SlotKey(int slot) { return QStringLiteral("Game") + QString::number(slot); }

QString SavedGamesFolder() {
    const QString fromEnv = qEnvironmentVariable("VELMORA_SAVED_GAMES_DIR");
    if (!fromEnv.isEmpty()) return QDir::cleanPath(fromEnv);
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmora");
    return data;
}

QString SavedGamesFile() { return SavedGamesFolder() + QStringLiteral("/velmora.sav"); }

QString GameStateText(const GameState& s) {
    auto flag = [](bool b) { return b ? u'T' : u'F'; };
    QString text;
    text += flag(s.computerPlaysWhite);
    text += flag(s.computerPlaysBlack);
    text += flag(s.whiteOnTop);
    text += flag(s.whiteToMove);
    text += QString::number(qBound(1, s.level, 6));
    text += s.position.left(PositionLength).leftJustified(PositionLength, u' ');
    return text;
}

std::optional<GameState> ParseGameStateText(const QString& text) {
    if (text.size() < StateHeadLength || text.size() > StateHeadLength + PositionLength) return std::nullopt;
    bool flags[4];
    for (int i = 0; i < 4; ++i) {
        if (text[i] == u'T') flags[i] = true;
        else if (text[i] == u'F') flags[i] = false;
        else return std::nullopt;
    }
    const QChar level = text[4];
    if (level < u'1' || level > u'6') return std::nullopt;

    GameState s;
    s.computerPlaysWhite = flags[0];
    s.computerPlaysBlack = flags[1];
    s.whiteOnTop = flags[2];
    s.whiteToMove = flags[3];
    s.level = level.unicode() - u'0';
    s.position = text.mid(StateHeadLength).leftJustified(PositionLength, u' ');
    int whiteKings = 0, blackKings = 0;
    for (QChar c : s.position) {
        if (!QStringView(u" PNBRQKpnbrqk").contains(c)) return std::nullopt;
        whiteKings += c == u'K';
        blackKings += c == u'k';
    }
    if (whiteKings != 1 || blackKings != 1) return std::nullopt;
    return s;
}

QString NameProblem(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Informe um nome para o jogo.");
    if (name != name.trimmed()) return QStringLiteral("O nome não pode começar nem terminar com espaços.");
    if (name.startsWith(u'[') || name.startsWith(u';'))
        return QStringLiteral("O nome não pode começar com \"[\" nem com \";\".");
    if (name.contains(u'=')) return QStringLiteral("O nome não pode conter o sinal \"=\".");
    if (!ProfileFile::IsUsableKey(name)) return QStringLiteral("O nome não pode conter caracteres de controle.");
    if (FromAnsi(ToAnsi(name)) != name)
        return QStringLiteral("O nome contém caracteres que não podem ser gravados no arquivo de jogos salvos.");
    return QString();
}

SavedGamesStore::SavedGamesStore(QString filePath) : m_path(std::move(filePath)), m_lockPause(WaitMs) {}

bool SavedGamesStore::SlotNames(QStringList& names, QString* error) const {
    names.clear();
    ProfileFile profile;
    if (!ReadProfile(m_path, profile, error)) {
        for (int i = 0; i < SlotCount; ++i) names << QString();
        return false;
    }
    for (int i = 0; i < SlotCount; ++i) names << profile.Value(SlotSection, SlotKey(i));
    return true;
}

bool SavedGamesStore::Game(const QString& name, SavedGame& game, QString* error) const {
    game = SavedGame{};
    ProfileFile profile;
    if (!ReadProfile(m_path, profile, error)) return false;
    game.stateText = profile.Value(GameSection, name);
    game.upperName = profile.Value(GameSection, name + UpperNameSuffix);
    game.lowerName = profile.Value(GameSection, name + LowerNameSuffix);
    return true;
}

bool SavedGamesStore::Save(int slot, const QString& name, const SavedGame& game, QString* error) {
    if (slot < 0 || slot >= SlotCount) return Fail(error, QStringLiteral("Posição de jogo salvo inválida."));
    const QString problem = NameProblem(name);
    if (!problem.isEmpty()) return Fail(error, problem);
    return ChangeProfile(
        m_path, m_lockWaitMs, m_lockPause,
        [&](ProfileFile& p, QString* clash) {
            *clash = ClashWithOtherGames(p, slot, name);
            if (!clash->isEmpty()) return false;
            p.SetValue(SlotSectionForWrite, SlotKey(slot), name);
            p.SetValue(GameSection, name, game.stateText);
            p.SetValue(GameSection, name + UpperNameSuffix, game.upperName);
            p.SetValue(GameSection, name + LowerNameSuffix, game.lowerName);
            return true;
        },
        error);
}

bool SavedGamesStore::Delete(const QString& name, bool* deleted, QString* error) {
    bool found = false;
    bool ok = ChangeProfile(
        m_path, m_lockWaitMs, m_lockPause,
        [&](ProfileFile& p, QString*) {
            for (int i = 0; i < SlotCount; ++i) {
                if (p.Contains(SlotSection, SlotKey(i)) && p.Value(SlotSection, SlotKey(i)) == name) {
                    p.Remove(SlotSection, SlotKey(i));
                    p.Remove(GameSection, name);
                    found = true;
                    return true;
                }
            }
            return false;
        },
        error);
    if (deleted) *deleted = ok && found;
    return ok;
}

}  // namespace velmora
