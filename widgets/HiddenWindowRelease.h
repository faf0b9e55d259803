// HiddenWindowRelease.h - dialogs give back their window and its drawing buffer while hidden.
#pragma once

#include <QObject>

namespace velmora {

// Watches the whole program's dialogs. Once a dialog has been closed or hidden by the program
// (not minimised by the window system), its native window and the buffer it is drawn into
// (a full-size picture of the dialog, most of a megabyte for the new-game dialog) are let go;
// the widgets and everything they hold stay as they are, and the next show makes a new window.
class HiddenWindowRelease : public QObject {
public:
    explicit HiddenWindowRelease(QObject* parent = nullptr);
    ~HiddenWindowRelease() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace velmora
