#pragma once

#include <QList>
#include <QPixmap>

namespace qvagenda {

// The pictures of the agenda's grids, 16 x 16, by index. Priorities: 0
// "High" to 4 "Minimum" (arrows up, a stop square, arrows down) and a sixth
// that no priority uses; alarms: 0 none, 1 an alarm (a clock); kinds: 0
// public, 1 private (a padlock) and a third that no kind uses.
QList<QPixmap> AgendaPriorityPictures();
QList<QPixmap> AgendaAlarmPictures();
QList<QPixmap> AgendaKindPictures();
// The planners' item icons, 13 x 13 (AgendaBMPSmallImageList): 0 no alarm,
// 1 an alarm, 2 none, 3 + kind, 5 + priority.
QList<QPixmap> AgendaSmallPictures();

}  // namespace qvagenda
