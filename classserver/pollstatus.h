#pragma once
// What the status bar says of the last Refresh: it stays until the next one (menus' status
// tips do not wipe it), fits the bar by naming the first programs that gave no profile and
// counting the rest ("and 9 more"), and lists every one of them, with why, in its tooltip. It
// names too the programs that were there at the poll before and have gone since, which no
// count shows, and the players that were not imported for being held by programs that give one
// computer name.
#include <QLabel>
#include <QStringList>
#include <functional>

#include "classpoll.h"

namespace classserver {

// What a poll was run for: the teacher's Refresh!, or the asking that File > Open and File >
// New do into the class database they have just put in place. A poll is described as what it
// was: an Open with no student program connected is no failed Refresh.
struct PollOccasion {
    enum class Command { Refresh, Open, New };
    Command command = Command::Refresh;
    QString file;          // the file Open opened (its name is shown)
    // The programs of the poll before that are known by name (knownByName): those whose
    // connection this one did not find have left since, unless a program new since gives the
    // same name (that computer's Tonvale started again).
    QVector<PollReport::Asked> before;
};

struct PollStatus {
    QString head;        // "Refresh: 18 of 30 programs answered; 180 players imported"
    QString brief;       // the same in fewer words, for a narrow bar: "Refresh: 18 of 30 answered; 180 imported"
                         // (empty: the head)
    QStringList names;   // the programs that gave no profile, one entry per computer ("PC-2 (2)")
    QStringList left;    // the programs gone since the poll before, one entry per computer
    QVector<PollReport::Shared> shared;  // players held by programs of one computer name
    QString tail;        // "." and what else there is to say
    QString tooltip;     // every program that gave no profile, and why, every one gone, and
                         // every player held by programs of one computer name
};

PollStatus describePoll(const PollReport& report, const PollOccasion& occasion = {});
// The programs of a poll a later one tells the departure of: those still connected at its end
// that are known by a computer name they gave, in it or (their connection in `before`) in a
// poll before.
QVector<PollReport::Asked> knownByName(const PollReport& report, const QVector<PollReport::Asked>& before);
// What the status bar says while a poll runs: "Refreshing: 12 of 30 answered".
QString pollProgressText(const PollOccasion& occasion, int answered, int asked);
// What it says once a kept file has been opened, which no poll is run into.
PollStatus keptWorkOpened(const QString& file);
// The whole text; with width (of a text, in the units of room), the longest form that fits in
// room: all names, or the first ones and "and N more", or only how many, where that is shorter;
// then the players held by programs of one computer name, and the head, in fewer words. The
// shortest form is given when none fits.
QString pollStatusText(const PollStatus& status, const std::function<int(const QString&)>& width = {}, int room = 0);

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
