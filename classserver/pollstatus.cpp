#include "pollstatus.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <algorithm>

#include "profileimport.h"

namespace classserver {
namespace {

QString counted(int n, const char* one, const char* many) {
    return QLocale().toString(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

QString whyText(PollReport::Why why) {
    switch (why) {
    case PollReport::Why::NoAnswer: return QStringLiteral("no answer in time");
    case PollReport::Why::Stopped: return QStringLiteral("still being asked when the Refresh was stopped");
    case PollReport::Why::Dropped: return QStringLiteral("cut off for sending what no student program sends");
    case PollReport::Why::Left: return QStringLiteral("left before its profile came");
    }
    return QString();
}

QString nameOf(const QString& name) { return name.isEmpty() ? QStringLiteral("a program that has left") : name; }

// Several programs of one computer are named once: "PC-2 (2)".
QStringList perComputer(const QStringList& programs) {
    QStringList names;
    QVector<int> counts;
    for (const QString& name : programs) {
        const qsizetype at = names.indexOf(name);
        if (at >= 0) {
            ++counts[at];
        } else {
            names << name;
            counts << 1;
        }
    }
    for (qsizetype i = 0; i < names.size(); ++i)
        if (counts[i] > 1) names[i] = QStringLiteral("%1 (%2)").arg(names[i]).arg(counts[i]);
    return names;
}

QString numberWord(int n) {
    static const char* const words[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    return n >= 0 && n < 10 ? QLatin1String(words[n]) : QLocale().toString(n);
}

// The computer name as players are told by it.
QString computerOf(const PollReport::Shared& s) {
    return s.computer.isEmpty() ? QStringLiteral("a computer of no name") : s.computer;
}

// "two student programs call themselves PC-TWIN and both hold "; of one computer, "two student
// programs of one computer call themselves PC-DUO and both hold "
QString sharedLead(const PollReport::Shared& s) {
    const QString programs = numberWord(s.programs) + QStringLiteral(" student programs ") +
                             (s.sharing == Sharing::OneComputer ? QStringLiteral("of one computer ") : QString());
    const QString calling = s.computer.isEmpty() ? QStringLiteral("give no computer name")
                                                 : QStringLiteral("call themselves ") + s.computer;
    const QString all = s.programs == 2 ? QStringLiteral("both") : QStringLiteral("all ") + numberWord(s.programs);
    return programs + calling + QStringLiteral(" and ") + all + QStringLiteral(" hold ");
}

// The same in fewer words, for a narrow bar: "two programs named PC-TWIN hold "
QString sharedLeadBrief(const PollReport::Shared& s) {
    const QString of = s.sharing == Sharing::OneComputer ? QStringLiteral(" programs of one computer")
                                                         : QStringLiteral(" programs");
    const QString calling = s.computer.isEmpty() ? QStringLiteral(" of no computer name hold ")
                                                 : QStringLiteral(" named ") + s.computer + QStringLiteral(" hold ");
    return numberWord(s.programs) + of + calling;
}

// What to do, in full or in fewer words: every computer of such a name needs a new one.
// Renaming one is not enough: once Hallbrin is started again, it knows only the other under the
// old name and imports its players into the records the renamed one made.
QString ownNames(const QVector<PollReport::Shared>& shared, bool brief = false) {
    const bool both = shared.size() == 1 && shared[0].programs == 2;
    if (brief) return both ? QStringLiteral(": rename both computers") : QStringLiteral(": rename those computers");
    return both ? QStringLiteral(": give both computers new names of their own")
                : QStringLiteral(": give each of those computers a new name of its own");
}

// Programs of one computer give its one name: a new name cannot part them, players' names can.
QString ownPlayerNames(bool brief) {
    return brief ? QStringLiteral(": give each child a player name of its own")
                 : QStringLiteral(": a new computer name cannot part them; give each child there a player name of its "
                                  "own");
}

// Players left out where no other program that held them has answered since this one first
// gave the name, or where the others are programs of this one computer: what Hallbrin knows of
// them, and what helps. "Kai, Lu of PC-LAP not imported: an earlier program of that name, from
// another address, ..."
QString aloneText(const PollReport::Shared& s, bool brief) {
    if (s.sharing == Sharing::OneComputer)
        return (brief ? sharedLeadBrief(s) : sharedLead(s)) + s.players.join(QStringLiteral(", ")) + ownPlayerNames(brief);
    const QString computer = computerOf(s);
    const QString players = s.players.join(QStringLiteral(", ")) + QStringLiteral(" of ") + computer;
    const bool one = s.programs <= 2;
    const QString them = s.players.size() == 1 ? QStringLiteral("that player") : QStringLiteral("them");
    const QString it = s.players.size() == 1 ? QStringLiteral("it") : QStringLiteral("them");
    if (s.sharing == Sharing::SilentHere) {
        const QString other = (one ? QStringLiteral("another ") : QStringLiteral("other ")) +
                              (brief ? QStringLiteral("program") : QStringLiteral("student program")) +
                              (one ? QString() : QStringLiteral("s")) + QStringLiteral(" on that computer held ");
        const QString text = players + QStringLiteral(" not imported: ") + other + (brief ? it : them) +
                             QStringLiteral(" and stopped answering");
        if (brief) return text;
        return text + QStringLiteral(" while the computer was up; a new computer name cannot part programs of one "
                                     "computer: if two children there share a name, give each a player name of its own");
    }
    const bool elsewhere = s.sharing == Sharing::Elsewhere;
    if (brief) {
        return players + QStringLiteral(" not imported: ") +
               (one ? QStringLiteral("an earlier ") + computer : QStringLiteral("earlier programs of that name")) +
               (elsewhere ? (one ? QStringLiteral(" from another address") : QStringLiteral(" from other addresses"))
                          : QString()) +
               (one ? QStringLiteral(" has not answered since") : QStringLiteral(" have not answered since"));
    }
    QString text = players + QStringLiteral(" not imported: ") +
                   (one ? QStringLiteral("an earlier program of that name") : QStringLiteral("earlier programs of that name"));
    if (elsewhere) text += one ? QStringLiteral(", from another address,") : QStringLiteral(", from other addresses,");
    text += QStringLiteral(" held ") + them +
            (one ? QStringLiteral(" and has not answered since") : QStringLiteral(" and have not answered since"));
    // A start of Hallbrin makes its class database anew: the work is kept by saving it first.
    if (elsewhere)
        return text + QStringLiteral("; if ") + computer +
               QStringLiteral(" came back under a new address, save the class database with File > Save As..., start "
                              "Hallbrin again and open it with File > Open... to import ") +
               it + QStringLiteral("; if two computers share the name, give both new names of their own");
    return text + QStringLiteral("; a Refresh that is not stopped before its end tells whether that was this "
                                 "computer's earlier connection");
}

bool connectionIn(const QVector<PollReport::Asked>& programs, quint64 connection) {
    return std::any_of(programs.cbegin(), programs.cend(),
                       [&](const PollReport::Asked& a) { return a.connection == connection; });
}

// What the poll's document command did, before what the poll brought: empty for a Refresh.
QString documentDone(const PollOccasion& occasion) {
    switch (occasion.command) {
    case PollOccasion::Command::Refresh: return QString();
    case PollOccasion::Command::Open: return QStringLiteral("Opened ") + QFileInfo(occasion.file).fileName();
    case PollOccasion::Command::New: return QStringLiteral("New class database");
    }
    return QString();
}

} // namespace

PollStatus describePoll(const PollReport& report, const PollOccasion& occasion) {
    PollStatus s;
    const QString document = documentDone(occasion);
    if (report.asked == 0) {
        // Nobody to ask: nothing failed.
        s.head = (document.isEmpty() ? QStringLiteral("Refresh:") : document + QLatin1Char(';')) +
                 QStringLiteral(" no student program is connected");
        s.brief = s.head;
    } else {
        QString stopped;
        if (report.stoppedBy == StopReason::Close) stopped = QStringLiteral(" stopped on closing");
        else if (report.cancelled) stopped = QStringLiteral(" stopped");
        QString opening, brief;
        if (document.isEmpty()) {
            opening = QStringLiteral("Refresh") + stopped;
            brief = opening + QStringLiteral(": ");
        } else {
            opening = document + QStringLiteral("; ") +
                      (stopped.isEmpty() ? QStringLiteral("asked the student programs")
                                         : QStringLiteral("asking the student programs") + stopped);
            brief = document + (stopped.isEmpty() ? QStringLiteral("; ") : QStringLiteral("; asking") + stopped + ": ");
        }
        const QString answered = QLocale().toString(report.answered);
        s.head = opening + QStringLiteral(": %1 of %2 answered; %3 imported")
                               .arg(answered, counted(report.asked, "program", "programs"),
                                    counted(report.players, "player", "players"));
        s.brief = brief + QStringLiteral("%1 of %2 answered; %3 imported")
                              .arg(answered, QLocale().toString(report.asked), QLocale().toString(report.players));
    }
    if (report.playersSkipped > 0) {
        s.head += QStringLiteral("; ") + counted(report.playersSkipped, "player", "players") + QStringLiteral(" skipped");
        s.brief += QStringLiteral("; ") + QLocale().toString(report.playersSkipped) + QStringLiteral(" skipped");
    }

    QStringList missing;
    for (const PollReport::Missing& m : report.missing) missing << nameOf(m.name);
    s.names = perComputer(missing);

    // Gone since the poll before: of its programs, those whose connection this one did not
    // find. A program renamed meanwhile is still there; one that left and whose computer name a
    // new program gives was started again, and so was one taken for the old connection of a
    // computer that answered anew.
    QVector<PollReport::Asked> gone = occasion.before;
    gone.removeIf([&](const PollReport::Asked& b) {
        return connectionIn(report.programs, b.connection) || report.replaced.contains(b.connection);
    });
    for (const PollReport::Asked& a : report.programs) {
        if (!a.named || connectionIn(occasion.before, a.connection)) continue;
        const auto again = std::find_if(gone.begin(), gone.end(), [&](const PollReport::Asked& b) { return b.name == a.name; });
        if (again != gone.end()) gone.erase(again);
    }
    QStringList left;
    for (const PollReport::Asked& b : gone) left << b.name;
    s.left = perComputer(left);

    s.tail = QStringLiteral(".");
    for (const PollReport::Note& n : report.overLimit)
        s.tail += QStringLiteral(" %1 sent more than %2 players: %3 not read.")
                      .arg(n.computer, QLocale().toString(kMaxPlayersPerProfile), QLocale().toString(n.count));
    for (const PollReport::Note& n : report.failures)
        s.tail += QStringLiteral(" Nothing of %1 was imported.")
                      .arg(n.computer.isEmpty() ? QStringLiteral("one program") : n.computer);

    s.shared = report.shared;

    QStringList lines;
    if (!report.missing.isEmpty()) {
        lines << QStringLiteral("No profile came from:");
        for (const PollReport::Missing& m : report.missing)
            lines << QStringLiteral("%1: %2").arg(nameOf(m.name), whyText(m.why));
    }
    if (!s.left.isEmpty()) {
        lines << QStringLiteral("Left since the last Refresh, no longer connected:");
        lines += s.left;
    }
    if (!s.shared.isEmpty()) {
        lines << QStringLiteral("Not imported from any of the programs that have held them, whose results would mix in "
                                "one record:");
        for (const PollReport::Shared& shared : s.shared)
            lines << (shared.sharing == Sharing::Seen
                          ? sharedLead(shared) + shared.players.join(QStringLiteral(", ")) + ownNames({shared})
                          : aloneText(shared, false));
        lines << QStringLiteral("Records stored under such a name before Hallbrin saw two programs give it may hold "
                                "either child's work.");
    }
    s.tooltip = lines.join(QLatin1Char('\n'));
    return s;
}

QVector<PollReport::Asked> knownByName(const PollReport& report, const QVector<PollReport::Asked>& before) {
    QVector<PollReport::Asked> known;
    for (const PollReport::Asked& a : report.programs)
        if (a.stayed && (a.named || connectionIn(before, a.connection))) known << a;
    return known;
}

QString pollProgressText(const PollOccasion& occasion, int answered, int asked) {
    const QString document = documentDone(occasion);
    const QString asking =
        document.isEmpty() ? QStringLiteral("Refreshing") : document + QStringLiteral("; asking the student programs");
    if (asked <= 0) return asking + QStringLiteral("...");
    return asking + QStringLiteral(": %1 of %2 answered").arg(QLocale().toString(answered), QLocale().toString(asked));
}

PollStatus keptWorkOpened(const QString& file) {
    PollStatus s;
    s.head = QStringLiteral("Opened %1 as it was kept; no student program was asked").arg(QFileInfo(file).fileName());
    s.tail = QStringLiteral(".");
    s.tooltip = QStringLiteral("Kept work stays as it was kept until it is saved under a name of its own with File > "
                               "Save As...; Refresh! and every change ask for that first.");
    return s;
}

QString pollStatusText(const PollStatus& status, const std::function<int(const QString&)>& width, int room) {
    // The first `shown` entries of a list and how many more, or (none shown) how many; the whole
    // list where that is no longer: "Ann and 1 more" is longer than "Ann, Bo".
    auto listed = [&](const QStringList& entries, qsizetype shown, const char* one, const char* many) {
        const QString whole = entries.join(QStringLiteral(", "));
        if (shown >= entries.size() || !width) return whole;
        const QString shorter =
            shown > 0 ? QStringList(entries.mid(0, shown)).join(QStringLiteral(", ")) +
                            QStringLiteral(" and %1 more").arg(QLocale().toString(entries.size() - shown))
                      : counted(int(entries.size()), one, many);
        return width(shorter) < width(whole) ? shorter : whole;
    };
    // Players held by programs of one computer name, seen answering: of one such name, its
    // sentence with the players listed; of several, each player with its computer. Each name
    // whose other programs have not answered since, or are programs of one computer, has a
    // sentence of its own.
    QVector<PollReport::Shared> seen, alone;
    for (const PollReport::Shared& s : status.shared) (s.sharing == Sharing::Seen ? seen : alone) << s;
    QStringList sharedEntries;
    if (seen.size() == 1) {
        sharedEntries = seen[0].players;
    } else {
        for (const PollReport::Shared& s : seen)
            for (const QString& player : s.players)
                sharedEntries << player + QStringLiteral(" on ") + computerOf(s);
    }
    auto sharedText = [&](qsizetype shown, bool brief) {
        QStringList sentences;
        if (!seen.isEmpty()) {
            QString lead;
            if (seen.size() == 1)
                lead = brief ? sharedLeadBrief(seen[0]) : sharedLead(seen[0]);
            else
                lead = brief ? QStringLiteral("players held by programs of one name: ")
                             : QStringLiteral("players held by several student programs of one computer name: ");
            sentences << lead + listed(sharedEntries, shown, "player", "players") + ownNames(seen, brief);
        }
        for (const PollReport::Shared& s : alone) sentences << aloneText(s, brief);
        return sentences.join(QStringLiteral("; "));
    };
    // How a form is put: in full; with the players held twice in fewer words and first, before
    // the lists that only name or count computers, as they are what the teacher must act on;
    // and that with the head in fewer words too.
    enum class Put { Full, BriefSentence, Brief };
    struct Form {
        qsizetype missing, left, shared;
        Put put = Put::Full;
    };
    auto form = [&](const Form& f) {
        const QString head = f.put == Put::Brief && !status.brief.isEmpty() ? status.brief : status.head;
        QString lists;
        if (!status.names.isEmpty())
            lists += QStringLiteral("; no profile from ") + listed(status.names, f.missing, "computer", "computers");
        if (!status.left.isEmpty())
            lists += QStringLiteral("; ") + listed(status.left, f.left, "computer", "computers") +
                     QStringLiteral(" left since the last Refresh");
        const QString shared =
            status.shared.isEmpty() ? QString() : QStringLiteral("; ") + sharedText(f.shared, f.put != Put::Full);
        return head + (f.put == Put::Full ? lists + shared : shared + lists) + status.tail;
    };
    const qsizetype n = status.names.size(), m = status.left.size(), k = sharedEntries.size();
    if (!width) return form({n, m, k});
    // Fewer and fewer names: of the programs that gave nothing down to one, then of those gone
    // down to one, then of the players held twice down to one, then none of those that gave
    // nothing or left; then the players held twice in fewer words, all of them down to one, with
    // the head as it is and then in fewer words too. One player held twice stays named: a count
    // would hide the one thing the teacher must act on, which player of which computer, and is
    // hardly shorter.
    const qsizetype n1 = std::min<qsizetype>(n, 1), m1 = std::min<qsizetype>(m, 1), k1 = std::min<qsizetype>(k, 1);
    QVector<Form> forms;
    for (qsizetype a = n; a >= n1; --a) forms.push_back({a, m, k});
    for (qsizetype b = m - 1; b >= 1; --b) forms.push_back({n1, b, k});
    for (qsizetype c = k - 1; c >= 1; --c) forms.push_back({n1, m1, c});
    forms.push_back({0, m1, k1});
    for (Put put : {Put::BriefSentence, Put::Brief})
        for (qsizetype c = k; c >= k1; --c) forms.push_back({0, 0, c, put});
    for (const Form& f : forms) {
        const QString text = form(f);
        if (width(text) <= room) return text;
    }
    // The shortest, whether it fits or not (the label then elides its end).
    return form(forms.back());
}

PollStatusLabel::PollStatusLabel(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lblRefresh"));
    setTextFormat(Qt::PlainText);
    // It takes the bar's width, whatever its text: the text is made to fit it, not the other way.
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PollStatusLabel::setStatus(const PollStatus& status) {
    status_ = status;
    setToolTip(status.tooltip);
    fit();
}

void PollStatusLabel::setPlainStatus(const QString& text) {
    PollStatus s;
    s.head = text;
    setStatus(s);
}

void PollStatusLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void PollStatusLabel::fit() {
    const QFontMetrics metrics(font());
    const int room = contentsRect().width();
    const QString text = pollStatusText(status_, [&](const QString& t) { return metrics.horizontalAdvance(t); }, room);
    setText(metrics.horizontalAdvance(text) <= room ? text : metrics.elidedText(text, Qt::ElideRight, room));
}

} // namespace classserver
