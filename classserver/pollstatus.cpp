#include "pollstatus.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>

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

// "two student programs call themselves PC-TWIN and both hold "
QString sharedLead(const PollReport::Shared& s) {
    const QString programs = numberWord(s.programs) + QStringLiteral(" student programs ");
    const QString calling = s.computer.isEmpty() ? QStringLiteral("give no computer name")
                                                 : QStringLiteral("call themselves ") + s.computer;
    const QString all = s.programs == 2 ? QStringLiteral("both") : QStringLiteral("all ") + numberWord(s.programs);
    return programs + calling + QStringLiteral(" and ") + all + QStringLiteral(" hold ");
}

const char kOwnNames[] = ": give each computer a name of its own";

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
    } else {
        QString opening;
        if (document.isEmpty()) {
            opening = QStringLiteral("Refresh");
            if (report.stoppedBy == StopReason::Close) opening += QStringLiteral(" stopped on closing");
            else if (report.cancelled) opening += QStringLiteral(" stopped");
        } else {
            opening = document + QStringLiteral("; ");
            if (report.stoppedBy == StopReason::Close) opening += QStringLiteral("asking the student programs stopped on closing");
            else if (report.cancelled) opening += QStringLiteral("asking the student programs stopped");
            else opening += QStringLiteral("asked the student programs");
        }
        s.head = opening + QStringLiteral(": %1 of %2 answered; %3 imported")
                               .arg(QLocale().toString(report.answered), counted(report.asked, "program", "programs"),
                                    counted(report.players, "player", "players"));
    }
    if (report.playersSkipped > 0)
        s.head += QStringLiteral("; ") + counted(report.playersSkipped, "player", "players") + QStringLiteral(" skipped");

    QStringList missing;
    for (const PollReport::Missing& m : report.missing) missing << nameOf(m.name);
    s.names = perComputer(missing);

    // Gone since the poll before: of its programs, those this one did not find.
    QStringList present;
    for (const PollReport::Asked& a : report.programs) present << a.name;
    QStringList left;
    for (const QString& name : occasion.before)
        if (!present.removeOne(name)) left << name;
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
        lines << QStringLiteral("Not imported from any of the programs that hold them, whose results would mix in one "
                                "record:");
        for (const PollReport::Shared& shared : s.shared)
            lines << sharedLead(shared) + shared.players.join(QStringLiteral(", ")) + QLatin1String(kOwnNames);
    }
    s.tooltip = lines.join(QLatin1Char('\n'));
    return s;
}

QStringList knownByName(const PollReport& report, const QStringList& before) {
    QStringList earlier = before, known;
    for (const PollReport::Asked& a : report.programs) {
        const bool namedEarlier = earlier.removeOne(a.name);
        if (a.stayed && (a.named || namedEarlier)) known << a.name;
    }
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

QString pollStatusText(const PollStatus& status, const std::function<bool(const QString&)>& fits) {
    // The first `shown` names of a list, and how many more; none shown: only how many.
    auto listed = [](const QStringList& names, qsizetype shown) {
        const qsizetype n = names.size();
        if (shown == n) return names.join(QStringLiteral(", "));
        if (shown > 0)
            return QStringList(names.mid(0, shown)).join(QStringLiteral(", ")) +
                   QStringLiteral(" and %1 more").arg(QLocale().toString(n - shown));
        return counted(int(n), "computer", "computers");
    };
    // Players held by programs of one computer name: of one such name, its sentence with the
    // players listed; of several, each player with its computer.
    QStringList sharedEntries;
    if (status.shared.size() == 1) {
        sharedEntries = status.shared[0].players;
    } else {
        for (const PollReport::Shared& s : status.shared)
            for (const QString& player : s.players)
                sharedEntries << player + QStringLiteral(" on ") +
                                     (s.computer.isEmpty() ? QStringLiteral("a computer of no name") : s.computer);
    }
    auto sharedText = [&](qsizetype shown) {
        if (status.shared.size() == 1)
            return sharedLead(status.shared[0]) +
                   (shown > 0 ? listed(sharedEntries, shown) : counted(int(sharedEntries.size()), "player", "players")) +
                   QLatin1String(kOwnNames);
        const QString held = QStringLiteral(" held by several student programs of one computer name");
        return (shown > 0 ? QStringLiteral("players") + held + QStringLiteral(": ") + listed(sharedEntries, shown)
                          : counted(int(sharedEntries.size()), "player", "players") + held) +
               QLatin1String(kOwnNames);
    };
    auto form = [&](qsizetype missing, qsizetype left, qsizetype shared) {
        QString text = status.head;
        if (!status.names.isEmpty()) text += QStringLiteral("; no profile from ") + listed(status.names, missing);
        if (!status.left.isEmpty()) text += QStringLiteral("; ") + listed(status.left, left) + QStringLiteral(" left since the last Refresh");
        if (!sharedEntries.isEmpty()) text += QStringLiteral("; ") + sharedText(shared);
        return text + status.tail;
    };
    const qsizetype n = status.names.size(), m = status.left.size(), k = sharedEntries.size();
    if (!fits) return form(n, m, k);
    // Fewer and fewer names: of the programs that gave nothing down to one, then of those gone
    // down to one, then of the players held twice down to one, then none of those that gave
    // nothing or left. One player held twice stays named: a count would hide the one thing the
    // teacher must act on, which player of which computer, and is hardly shorter.
    const qsizetype n1 = std::min<qsizetype>(n, 1), m1 = std::min<qsizetype>(m, 1), k1 = std::min<qsizetype>(k, 1);
    struct Form { qsizetype missing, left, shared; };
    QVector<Form> forms;
    for (qsizetype a = n; a >= n1; --a) forms.push_back({a, m, k});
    for (qsizetype b = m - 1; b >= 1; --b) forms.push_back({n1, b, k});
    for (qsizetype c = k - 1; c >= 1; --c) forms.push_back({n1, m1, c});
    forms.push_back({0, m1, k1});
    for (const Form& f : forms) {
        const QString text = form(f.missing, f.left, f.shared);
        if (fits(text)) return text;
    }
    // The shortest, whether it fits or not (the label then elides its end).
    return form(0, 0, k1);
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
    const QString text = pollStatusText(status_, [&](const QString& t) { return metrics.horizontalAdvance(t) <= room; });
    setText(metrics.horizontalAdvance(text) <= room ? text : metrics.elidedText(text, Qt::ElideRight, room));
}

} // namespace classserver
