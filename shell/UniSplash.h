// UniSplash.h - the splash window shown while the program starts.
#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);

    QLabel* Background = nullptr;
    QLabel* LblVersao = nullptr;  // the program file's version, right-aligned
};

}  // namespace velmora
