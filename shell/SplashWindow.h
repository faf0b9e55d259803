// SplashWindow.h - the splash window shown while the program starts.
#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    // Writes the program's version on the splash; done once the picture is first on the screen,
    // or at the latest when the splash's time is over.
    void ShowVersion();

    QLabel* background = nullptr;
    QLabel* versionLabel = nullptr;  // the program file's version, right-aligned

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool versionShown = false;
};

}  // namespace velmora
