// CursorBlinkRest.h - the text cursor stops blinking while the keyboard and the mouse rest.
#pragma once

#include <QBasicTimer>
#include <QObject>

namespace velmora {

// Watches the whole program's input. A few seconds after the last key, click or change of focus
// the text cursors stop blinking and stay lit (the flash time becomes 0); the next key, click or
// change of focus gives them back their blinking. So an edit that nobody types in does not wake
// the program twice a second, while the one being typed in blinks as usual.
class CursorBlinkRest : public QObject {
public:
    // Blinks with the application's flash time as it is now; nothing to do when that is 0.
    explicit CursorBlinkRest(int restMs, QObject* parent = nullptr);
    ~CursorBlinkRest() override;  // gives the flash time back

    bool Resting() const { return m_resting; }
    // What the timer does after restMs without input: the cursors stop blinking.
    void Rest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Wake();

    int m_flashTime;
    int m_restMs;
    bool m_resting = false;
    QBasicTimer m_timer;
};

}  // namespace velmora
