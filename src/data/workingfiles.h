#pragma once
// The one call a command makes before it replaces working files: the main
// window, which knows the open windows, asks those holding unsaved edits of
// the files whether to save them; no answer (no main window) lets it go on.

#include <QStringList>
#include <functional>

namespace WorkingFiles {

// Names relative to the working directory ("uzl.xml", "Sxema_base.xml").
// False when the user chose Отмена (or a save wrote nothing): the command
// then replaces nothing.
bool mayReplace(const QStringList& names);

using Asker = std::function<bool(const QStringList& names)>;
void setAsker(Asker asker);

// What loading a network file (and the empty model) replaces.
QStringList network();
// What the card import replaces.
QStringList cards();

} // namespace WorkingFiles
