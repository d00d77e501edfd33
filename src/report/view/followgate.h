#pragma once
// When a window may take in files another writer has put in place: once
// the loop the writer ran in takes over again (never under a call of the
// writer, nor under a box it shows), not while busy work hands out events,
// and not while an application-modal box waits for its answer. A
// window-modal window (a report list, a navigator) holds up nobody; a
// window's own window-modal menu holds up that window alone, until it
// closes.

#include <QList>

#include <functional>

class QObject;
class QWidget;

namespace FollowGate {

// The depth of the event loop running now, as a writer's to be waited out.
int loopLevel();
// Whether files written at that depth may be taken in now.
bool mayFollow(int writerLevel);
// An application-modal window is up, waiting for its answer.
bool applicationModalOpen();
// The first of a window's own menus that is open, else null.
QWidget* openMenu(const QList<QWidget*>& menus);
// then runs from the loop once menu is hidden or gone, unless context went
// first.
void afterClosing(QWidget* menu, QObject* context, std::function<void()> then);

} // namespace FollowGate
