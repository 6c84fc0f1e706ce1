#pragma once
// The file list's background picture: shown while monitor workers run, so
// an empty list reads as "watching" rather than "idle", and removed when
// monitoring stops or the list is used for other work.
#include <QPixmap>

namespace tkr {

class MainDialog;

// The picture itself: the window's icon, faded, with the word "Monitoring".
QPixmap MonitoringPicture(const MainDialog& window);

void ShowListBackground(MainDialog& window);
void ClearListBackground(MainDialog& window);

}  // namespace tkr
