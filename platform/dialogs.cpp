#include "dialogs.h"

#include "common/windowplacement.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace platform {
namespace {
Dialogs* g_dialogs = nullptr;

// "Text files (*.txt)|*.txt|All (*.*)|*.*" -> "Text files (*.txt);;All (*.*)"
QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(';', ' ');
        if (!label.contains('(')) label += " (" + pattern + ")";
        out << label;
    }
    if (out.isEmpty() && !filter.isEmpty()) out << filter;
    return out.join(";;");
}

// The width a window needs for its whole title in a title bar `bar` pixels high. The desktop
// draws the title bar and tells no window its font or its buttons, so this reckons as desktops
// draw them: the title in the title bar's font, bold, centred on the bar; the minimise, maximise
// and close buttons at one end (shown on a box too), each about as wide as the bar is high, so
// that a centred title keeps clear of three buttons' width at either end; and a bar's width more
// for the margins around it. (A title elided as "Conn... rror" had less.)
int widthForTitle(const QString& title, int bar) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + 7 * bar;
}

// A message box sizes itself each time it is shown (the window system's showing too) and at each
// new layout of its contents: it is widened after that where its title needs it. It is placed
// once shown, and widened and placed again once framed, when the title bar's height is known.
class OwnedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        widenForTitle();
        if (event->spontaneous()) return;
        common::placeOnScreen(*this, parentWidget());
        common::whenFirstOnScreen(*this, [box = QPointer<OwnedMessageBox>(this)] {
            if (!box || !box->isVisible()) return;
            box->widenForTitle();
            common::placeOnScreen(*box, box->parentWidget());
        });
    }

    bool event(QEvent* event) override {
        const bool taken = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible()) widenForTitle();
        return taken;
    }

private:
    // No narrower than the title needs (the toolkit reckons with a title bar's text alone), nor
    // wider than the screen; the text may then take fewer lines.
    //
    // Reckoned from the size the box fixed for itself, never from the size it stands at: the
    // desktop may tell a new box's window at the size it was made with (100x30 for an owned
    // one) before it tells the box's own, and a box widened from that, and fixed at its height,
    // showed no text and no buttons.
    void widenForTitle() {
        // The frame's title bar once framed (the frame's top, where it is deeper than the frame's
        // foot), else the style's.
        const QMargins frame = common::frameMargins(*this);
        const int bar = frame.top() > frame.bottom() ? frame.top()
                                                     : style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        const QScreen* s = screen();
        const int widest = s ? s->availableGeometry().width() - 2 * bar : QWIDGETSIZE_MAX;
        const int width = std::min(widthForTitle(windowTitle(), bar), widest);
        if (width <= minimumWidth()) return;
        QLayout* l = layout();
        const int height = l && l->hasHeightForWidth() ? l->totalHeightForWidth(width) : minimumHeight();
        setFixedSize(width, std::max(height, 0));
        // As the box itself does: its new size asks for no other layout.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
};

} // namespace

Dialogs& Dialogs::instance() {
    static QtDialogs real;
    return g_dialogs ? *g_dialogs : real;
}
void Dialogs::setInstance(Dialogs* d) { g_dialogs = d; }

int Dialogs::defaultButton(int style) {
    static const int sets[6][3] = {{AnsOk, AnsOk, AnsOk},       {AnsOk, AnsCancel, AnsOk},
                                   {AnsAbort, AnsRetry, AnsIgnore}, {AnsYes, AnsNo, AnsCancel},
                                   {AnsYes, AnsNo, AnsYes},      {AnsRetry, AnsCancel, AnsRetry}};
    const int set = style & 7;
    if (set > 5) return AnsOk;
    const int at = (style & DefaultButton3) ? 2 : (style & DefaultButton2) ? 1 : 0;
    return sets[set][at];
}

int QtDialogs::messageBox(const QString& text, int style, const QString& title, QWidget* owner) {
    return messageBoxWithHelp(text, style, title, owner, {});
}

int QtDialogs::messageBoxWithHelp(const QString& text, int style, const QString& title, QWidget* owner,
                                  const std::function<void()>& onHelp) {
    OwnedMessageBox box(owner);
    box.setText(text);
    box.setWindowTitle(title);
    switch (style & 0x70) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B { QMessageBox::StandardButton b; int answer; };
    QVector<B> buttons;
    switch (style & 7) {
    case OkCancel: buttons = {{QMessageBox::Ok, AnsOk}, {QMessageBox::Cancel, AnsCancel}}; break;
    case AbortRetryIgnore: buttons = {{QMessageBox::Abort, AnsAbort}, {QMessageBox::Retry, AnsRetry}, {QMessageBox::Ignore, AnsIgnore}}; break;
    case YesNoCancel: buttons = {{QMessageBox::Yes, AnsYes}, {QMessageBox::No, AnsNo}, {QMessageBox::Cancel, AnsCancel}}; break;
    case YesNo: buttons = {{QMessageBox::Yes, AnsYes}, {QMessageBox::No, AnsNo}}; break;
    case RetryCancel: buttons = {{QMessageBox::Retry, AnsRetry}, {QMessageBox::Cancel, AnsCancel}}; break;
    default: buttons = {{QMessageBox::Ok, AnsOk}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons) set |= b.b;
    box.setStandardButtons(set);
    const int def = (style & DefaultButton3) ? 2 : (style & DefaultButton2) ? 1 : 0;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].b);
    if (style & HelpButton) box.addButton(QMessageBox::Help);
    // Help asks again and shows the help: the answer is one of the box's other buttons. The
    // help is shown once the box is back up, so it opens over the box, not under it.
    box.exec();
    while (box.standardButton(box.clickedButton()) == QMessageBox::Help) {
        if (onHelp) QTimer::singleShot(0, &box, onHelp);
        box.exec();
    }
    const auto clicked = box.standardButton(box.clickedButton());
    for (const B& b : buttons)
        if (b.b == clicked) return b.answer;
    // Closed with Escape or the window's close button.
    const bool hasCancel = (style & 7) == OkCancel || (style & 7) == YesNoCancel || (style & 7) == RetryCancel;
    return hasCancel ? AnsCancel : buttons.front().answer;
}

namespace {
QString runFileDialog(QFileDialog::AcceptMode mode, const QString& title, const QString& filter, const QString& dir,
                      QWidget* owner, const QString& defaultSuffix) {
    QFileDialog dialog(owner, title, dir, qtFilter(filter));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // Placed like every other dialog, not where the toolkit would centre it (on the owner's
    // client area, without the frames).
    common::placeWhenShown(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

QString QtDialogs::openFileName(const QString& title, const QString& filter, const QString& dir, QWidget* owner,
                                const QString& defaultSuffix) {
    return runFileDialog(QFileDialog::AcceptOpen, title, filter, dir, owner, defaultSuffix);
}

QString QtDialogs::saveFileName(const QString& title, const QString& filter, const QString& dir, QWidget* owner,
                                const QString& defaultSuffix) {
    return runFileDialog(QFileDialog::AcceptSave, title, filter, dir, owner, defaultSuffix);
}

int QtDialogs::runModal(QDialog& dialog) {
    common::placeWhenShown(dialog);
    return dialog.exec();
}

int ScriptedDialogs::messageBox(const QString& text, int style, const QString& title, QWidget* owner) {
    return messageBoxWithHelp(text, style, title, owner, {});
}

int ScriptedDialogs::messageBoxWithHelp(const QString& text, int style, const QString& title, QWidget*,
                                        const std::function<void()>& onHelp) {
    shown.push_back({text, style, title});
    for (;;) {
        if (answers.empty()) return defaultButton(style);
        const int a = answers.front();
        answers.pop_front();
        if (a != PressHelp) return a;
        if ((style & HelpButton) && onHelp) onHelp();
    }
}

namespace {
QString nextFile(std::deque<QString>& files) {
    if (files.empty()) return QString();
    QString f = files.front();
    files.pop_front();
    return f;
}
} // namespace

QString ScriptedDialogs::openFileName(const QString&, const QString& filter, const QString&, QWidget*,
                                      const QString&) {
    fileDialogsAsked << "open " + filter;
    return nextFile(files);
}

QString ScriptedDialogs::saveFileName(const QString&, const QString& filter, const QString&, QWidget*,
                                      const QString&) {
    fileDialogsAsked << "save " + filter;
    return nextFile(files);
}

int ScriptedDialogs::runModal(QDialog& dialog) {
    modalsShown << dialog.objectName();
    auto it = modalHandlers.find(dialog.objectName());
    if (it != modalHandlers.end()) return it->second(dialog);
    if (defaultModal) return defaultModal(dialog);
    return 0;
}

} // namespace platform
