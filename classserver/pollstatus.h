#pragma once
// What the status bar says of the last Refresh: it stays until the next one (menus' status
// tips do not wipe it), fits the bar by naming the first programs that gave no profile and
// counting the rest ("and 9 more"), and lists every one of them, with why, in its tooltip.
#include <QLabel>
#include <QStringList>
#include <functional>

#include "classpoll.h"

namespace classserver {

struct PollStatus {
    QString head;        // "Refresh: 18 of 30 programs answered; 180 players imported"
    QStringList names;   // the programs that gave no profile, one entry per computer ("PC-2 (2)")
    QString tail;        // "." and what else there is to say
    QString tooltip;     // every program that gave no profile, and why
};

PollStatus describePoll(const PollReport& report);
// The whole text; with fits, the longest form that fits: all names, or the first ones and
// "and N more", or only how many. The shortest form is given when none fits.
QString pollStatusText(const PollStatus& status, const std::function<bool(const QString&)>& fits = {});

// The status bar's permanent part: the Refresh under way, the result of the last one, or what
// shut-down waits for.
class PollStatusLabel : public QLabel {
public:
    explicit PollStatusLabel(QWidget* parent = nullptr);
    void setStatus(const PollStatus& status);
    void setPlainStatus(const QString& text);
    // What it says in full (the label may show less, to fit).
    QString fullText() const { return pollStatusText(status_); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    PollStatus status_;
};

} // namespace classserver
