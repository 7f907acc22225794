#pragma once
// The help window both programs use: one window per program that shows the HTML pages of a
// help folder (the share folder's help/). The caller names the page and the caption; a page
// that is missing shows the folder's index.html instead. Links between pages work. Escape or
// Ctrl+W closes it. Reading the help answers nothing, so no box keeps it from being read: while
// a modal box is up the help still scrolls and closes.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QTextBrowser;

namespace common {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // Shows `page` (a file name inside `folder`, such as "lesson1.html") with `caption` in the
    // one help window, making it when needed (owned by `owner`: a window of its own, kept above
    // the owner's as a dialog is), and brings it to the front, over a box that is up too (the
    // box whose Help button asked for it). Returns the window. A window that opens is placed by
    // `place` where a program gives one (each time with the same), else inside the screen,
    // centred on its owner (windowplacement.h).
    static HelpWindow* showPage(const QString& folder, const QString& page, const QString& caption,
                                QWidget* owner = nullptr, const std::function<void(QWidget&)>& place = {});
    // The help window when one was made and is still there.
    static HelpWindow* current();

    QTextBrowser* browser() const { return browser_; }
    // The file shown (absolute path), empty when not even the index exists.
    QString shownFile() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HelpWindow(QWidget* owner);
    // Makes the help a window of `modal`'s for the toolkit, which blocks no window of a modal
    // window's own; of its owner's again when there is no modal window.
    void followModal(QWidget* modal);
    QTextBrowser* browser_;
    QString shown_;
};

} // namespace common
