// AboutDialog.h - the about box: the program's name and version.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmora {

class ImageButton;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* owner);

    ImageButton* picture = nullptr;  // a click closes the box
    QLabel* titleLabel = nullptr;    // "Orbelin Velmora " and the version
    QLabel* systemLabel = nullptr;
    QPushButton* okButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool pictureRead = false;  // the picture is read when the box first comes up
};

}  // namespace velmora
