#pragma once
// What a command does before it replaces working files: the main window,
// which knows the open windows, asks those holding unsaved edits of the
// files whether to save them; no answer (no main window) lets it go on.
// The command asks only once it knows it will run (its file chosen, read
// and checked), and tells whether it then did.

#include <QStringList>
#include <functional>

namespace WorkingFiles {

// Asks the windows showing names (relative to the working directory,
// "uzl.xml", "Sxema_base.xml"). Да saves a window's edits at once; Нет
// drops them only once the command has run (ran()); Отмена in any window,
// or a save that wrote nothing, stops the command with every edit kept.
class Replacing {
public:
    explicit Replacing(const QStringList& names);
    // Not run: every window keeps its edits.
    ~Replacing();
    Replacing(const Replacing&) = delete;
    Replacing& operator=(const Replacing&) = delete;
    // False: the command replaces nothing.
    bool mayRun() const { return m_may; }
    // The command has put its files in place (or tried to, having passed
    // its checks): the windows answered Нет show the files.
    void ran();

private:
    bool m_may = false;
    bool m_done = false;
};

using Asker = std::function<bool(const QStringList& names)>;
// Told once per question that went on: whether the command ran.
using Finisher = std::function<void(bool ran)>;
void setAsker(Asker asker, Finisher finish = nullptr);

// What loading a network file (and the empty model) replaces.
QStringList network();
// What the card import replaces.
QStringList cards();

} // namespace WorkingFiles
