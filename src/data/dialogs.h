#pragma once
// The one door through which the program talks to the user in a modal way.
// Data and calculation code call these functions without linking widgets;
// the application installs the toolkit's dialogs, tests install a recorder.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class QPrinter;
class PaperBook;

namespace Dialogs {

enum class Icon { NoIcon, Information, Warning, Critical, Question };

// Button values are those of QMessageBox::StandardButton, so the widget
// implementation passes them straight through.
enum Button : int {
    NoButton = 0x00000000,
    Ok = 0x00000400,
    Save = 0x00000800,
    Open = 0x00002000,
    Yes = 0x00004000,
    No = 0x00010000,
    Abort = 0x00040000,
    Cancel = 0x00400000,
};

struct Box {
    Icon icon = Icon::Warning;
    QString title;
    QString text;
    int buttons = Ok;        // OR of Button values
    int defaultButton = NoButton;
    QWidget* parent = nullptr;
    QString fontFamily;      // empty: the toolkit's font
    int fontPointSize = 0;
    bool bold = false;
};

// One state of the modal progress window of a long operation: the window
// shows text and a bar at done of total. It has no Cancel.
struct Progress {
    QString title;
    QString text;
    int done = 0;
    int total = 0;
    QWidget* parent = nullptr;
};

enum class FileMode { Open, Save, Directory };

struct FileRequest {
    FileMode mode = FileMode::Open;
    QString caption;
    QString dir;
    QString filter;
    QWidget* parent = nullptr;
};

class Seam {
public:
    virtual ~Seam();
    // Returns the button that closed the box.
    virtual int box(const Box& b) = 0;
    // Returns the chosen path, or "" when cancelled.
    virtual QString fileName(const FileRequest& r) = 0;
    // Returns an invalid colour when cancelled.
    virtual QColor color(const QColor& initial, const QString& title, QWidget* parent) = 0;
    // Returns false when cancelled; font keeps its value then.
    virtual bool font(QFont& font, const QString& title, QWidget* parent) = 0;
    // Shows a print preview of the book's pages, laid out as they are shown.
    // The paper is turned to landscape first when `landscape` is set; the
    // user can still turn it back.
    virtual void printPreview(PaperBook& book, QWidget* parent, bool landscape) = 0;
    // The print dialog on this printer; false when cancelled (the default).
    virtual bool printSetup(QPrinter& printer, QWidget* parent);
    // Opens a report viewer on a page of "html" or a text file of the working
    // directory (the name as the viewer takes it).
    virtual void openReport(const QString& name, bool isHtml) = 0;
    // Shows the progress window at this state (the first call opens it)
    // and paints it before returning. Without a display: nothing.
    virtual void progress(const Progress& p);
    // Closes the progress window, if one is open.
    virtual void progressEnd();
};

// The installed seam; never null. Without an installation the answers are
// the defaults of each box and nothing is shown, so nothing can block.
Seam& seam();
// Installs s (not owned); nullptr restores the silent default.
void install(Seam* s);

// A seam installed over the one in place for its lifetime, passing every
// request on to it; a seam that keeps back some boxes overrides box().
class Over : public Seam {
public:
    Over();
    ~Over() override;
    // Puts the seam below back in place before the end of this one's life.
    void uninstall();
    int box(const Box& b) override;
    QString fileName(const FileRequest& r) override;
    QColor color(const QColor& initial, const QString& title, QWidget* parent) override;
    bool font(QFont& font, const QString& title, QWidget* parent) override;
    void printPreview(PaperBook& book, QWidget* parent, bool landscape) override;
    bool printSetup(QPrinter& printer, QWidget* parent) override;
    void openReport(const QString& name, bool isHtml) override;
    void progress(const Progress& p) override;
    void progressEnd() override;

protected:
    Seam& below() const { return m_Below; }

private:
    Seam& m_Below;
    bool m_Installed = true;
};

// Shortcuts for the boxes the program uses everywhere.
int message(Icon icon, const QString& title, const QString& text, QWidget* parent = nullptr);
void warning(const QString& text, const QString& title = QStringLiteral("Предупреждение"),
             QWidget* parent = nullptr);
void information(const QString& text, QWidget* parent = nullptr);
void error(const QString& text, QWidget* parent = nullptr);
// "Сохранить изменения?" before a window's unsaved edits are thrown away:
// Yes, No or Cancel (the default, which keeps the window).
Box saveChangesBox(QWidget* parent = nullptr);
// The same asked for a command or a new opening rather than by the window's
// own closing: the question names the window by its title.
Box saveChangesBox(QWidget* parent, const QString& windowTitle);
// Yes/No with a chosen default; true when the answer is Yes.
bool askYes(const QString& title, const QString& text, bool defaultYes, QWidget* parent = nullptr);

} // namespace Dialogs

// Yes/No confirmation in bold Arial 12, No by default; true when declined.
bool MsgBox(const QString& text, const QString& title);
