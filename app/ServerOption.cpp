// ServerOption.cpp - where the matchmaking service is.
#include "ServerOption.h"

#include "SettingKeys.h"
#include "Settings.h"

#include <QUrl>

namespace velmora {

namespace {

QString Usable(QString text) {
    text = text.trimmed();
    while (text.endsWith(u'/')) text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return text;
}

}  // namespace

QString MatchmakingServerAddress(const QStringList& arguments, QString* problem) {
    const QString option = QStringLiteral("--servidor");
    // The scan starts at index 1, past the program's own name. The first usable value wins. A
    // complaint stored in problem stays there even when a later option supplies a usable address.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString value;
        if (arguments[i] == option) {
            // A bare "--servidor" as the last argument has no value to read, so it is only
            // reported.
            if (i + 1 == arguments.size()) {
                if (problem) *problem = QStringLiteral("--servidor precisa de um endereço (http://... ou https://...)");
                continue;
            }
            value = arguments[i + 1];
        } else if (arguments[i].startsWith(option + u'=')) {
            value = arguments[i].mid(option.size() + 1);
        } else {
            continue;
        }
        if (const QString usable = Usable(value); !usable.isEmpty()) return usable;
        if (problem)
            *problem =
                QStringLiteral("--servidor: \"%1\" não é um endereço http:// ou https:// com servidor").arg(value);
    }
    // The setting is read only when no argument gave a usable address, and it goes through the
    // same checks.
    if (const QString stored = Usable(ReadSetting(keys::MatchmakingServerKey, QString())); !stored.isEmpty())
        return stored;
    return QString::fromLatin1(kDefaultMatchmakingServer);
}

}  // namespace velmora
