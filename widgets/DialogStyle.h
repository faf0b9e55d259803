// DialogStyle.h - the dark style sheet every dialog and message box of the program shares.
#pragma once

#include <QSize>
#include <QString>

class QToolButton;

namespace velmora {

// The program's style sheet; when the resource is missing, a smaller sheet in the same colours,
// so that a dialog never falls back to the light system look in the middle of the dark windows.
QString DialogStyleSheet();

// The flat look of the small icon buttons beside the board: no frame, a warm glow on hover, a
// dark press, the hand pointer, and no keyboard focus taken from the board or the chat.
void StyleFlatToolButton(QToolButton* button, QSize iconSize);

}  // namespace velmora
