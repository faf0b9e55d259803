// SideMenus.h - the two image menus right of the board: the offline menu and the online menu.
#pragma once

#include <QObject>
#include <QPixmap>

#include <array>

class QEvent;
class QWidget;

namespace velmora {

class ImageButton;

enum class OfflineItem { NewGame = 1, Restart, Options, Save, Open, Quit };
enum class OnlineItem { Resign = 1, OfferDraw, Leave };

// Each item shows its hover picture while the pointer is on it. Hover numbers are the items'
// numbers (1 based), 0 for none.
class SideMenus : public QObject {
    Q_OBJECT
public:
    // Asks Hover...(ResetAll) to put every item back to its normal picture.
    static constexpr int ResetAll = 100;

    // localTurn is the board frame: it is enabled exactly on the local player's turn, and
    // only then do resign and offer-a-draw light up.
    SideMenus(QWidget* window, const QWidget* localTurn);

    void HoverOffline(int item);
    void HoverOnline(int item);
    // The item showing its hover picture (ResetAll while a reset waits for the local turn).
    int HoveredItem() const { return m_hover; }
    // Forgets the hovered item without touching the pictures (a new game starts).
    void ForgetHover() { m_hover = 0; }
    // Resign and offer-a-draw in their normal pictures on the local player's turn, else dimmed.
    void ShowOnlineTurn(bool localTurn);

    QWidget* offlinePanel = nullptr;
    std::array<ImageButton*, 6> offlineItems{};
    std::array<QPixmap, 6> offlineNormal, offlineHover;
    QWidget* onlinePanel = nullptr;
    std::array<ImageButton*, 3> onlineItems{};
    std::array<QPixmap, 3> onlineNormal, onlineHover;
    std::array<QPixmap, 2> onlineDimmed;

signals:
    void OfflineClicked(OfflineItem item);
    void OnlineClicked(OnlineItem item);

protected:
    // The pointer leaving a menu ends its hover, also when it leaves for a box that opens over it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateOfflineMenu(QWidget* window);
    void CreateOnlineMenu(QWidget* window);

    const QWidget* m_localTurn;
    int m_hover = 0;
};

}  // namespace velmora
