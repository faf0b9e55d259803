// UnitFunc.h - small helpers every window uses: the settings store, the port settings, text
// fields of the text protocols, Windows-1252 text, waiting while events run, file versions.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora {

// Settings: string values of organisation "Orbelin", application "Velmora" (the registry key
// HKCU\Software\Orbelin\Velmora on Windows, an ini file in the user's config folder elsewhere).
// Value names are matched without regard to case. Reading never creates the key or the file.
QString ReadSetting(const QString& name, const QString& defaultText);
void WriteSetting(const QString& name, const QString& text);

// The port the matchmaking service suggested last ("PortaSugerida", 2001 by default) and the
// port to listen on ("PortaLocal", the suggested port by default). Anything that is not a
// whole number from 1 to 65535 falls back to the default.
int ReadSuggestedPort();
int ReadLocalPort();

// Version of a program file as "major.minor.release.build", or empty without version information.
QString FileVersionText(const QString& path);

// Replaces every occurrence of oldText (letter case ignored), left to right, without overlap.
QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText);
// The first / last n characters; the whole text when n is at least its length; empty when n <= 0.
QString LeftText(const QString& text, int n);
QString RightText(const QString& text, int n);
// Field n (from 1) of text, fields delimited by the multi-character separator. A separator at
// the very start or end delimits no empty field; a field beyond the last one is empty.
QString ExtractField(const QString& text, const QString& separator, int n);

// Waits more than ms milliseconds while every other handler (timers, sockets, clicks) runs.
void WaitMs(int ms);
// Seconds since local midnight, 0..86399.
int SecondsOfDay();

// Text that crosses the program's boundary (peer messages, the saved-games file, web answers)
// is 8-bit Windows-1252; inside, the program uses QString.
QByteArray ToAnsi(const QString& text);
QString FromAnsi(QByteArrayView bytes);

}  // namespace velmora
