#include "pollstatus.h"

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

} // namespace

PollStatus describePoll(const PollReport& report) {
    PollStatus s;
    QString opening = QStringLiteral("Refresh: ");
    if (report.stoppedBy == StopReason::Close) opening = QStringLiteral("Refresh stopped on closing: ");
    else if (report.cancelled) opening = QStringLiteral("Refresh stopped: ");
    s.head = opening + QStringLiteral("%1 of %2 answered; %3 imported")
                           .arg(QLocale().toString(report.answered), counted(report.asked, "program", "programs"),
                                counted(report.players, "player", "players"));
    if (report.playersSkipped > 0)
        s.head += QStringLiteral("; ") + counted(report.playersSkipped, "player", "players") + QStringLiteral(" skipped");

    // Several programs of one computer are named once.
    QStringList names;
    QVector<int> counts;
    for (const PollReport::Missing& m : report.missing) {
        const QString name = m.name.isEmpty() ? QStringLiteral("a program that has left") : m.name;
        const qsizetype at = names.indexOf(name);
        if (at >= 0) {
            ++counts[at];
        } else {
            names << name;
            counts << 1;
        }
    }
    for (qsizetype i = 0; i < names.size(); ++i)
        s.names << (counts[i] > 1 ? QStringLiteral("%1 (%2)").arg(names[i]).arg(counts[i]) : names[i]);

    s.tail = QStringLiteral(".");
    for (const PollReport::Note& n : report.overLimit)
        s.tail += QStringLiteral(" %1 sent more than %2 players: %3 not read.")
                      .arg(n.computer, QLocale().toString(kMaxPlayersPerProfile), QLocale().toString(n.count));
    for (const PollReport::Note& n : report.failures)
        s.tail += QStringLiteral(" Nothing of %1 was imported.")
                      .arg(n.computer.isEmpty() ? QStringLiteral("one program") : n.computer);

    if (!report.missing.isEmpty()) {
        QStringList lines{QStringLiteral("No profile came from:")};
        for (const PollReport::Missing& m : report.missing)
            lines << QStringLiteral("%1: %2").arg(m.name.isEmpty() ? QStringLiteral("a program that has left") : m.name,
                                                   whyText(m.why));
        s.tooltip = lines.join(QLatin1Char('\n'));
    }
    return s;
}

QString pollStatusText(const PollStatus& status, const std::function<bool(const QString&)>& fits) {
    const qsizetype n = status.names.size();
    auto form = [&](qsizetype shown) {
        if (n == 0) return status.head + status.tail;
        QString names;
        if (shown == n) {
            names = status.names.join(QStringLiteral(", "));
        } else if (shown > 0) {
            names = QStringList(status.names.mid(0, shown)).join(QStringLiteral(", ")) +
                    QStringLiteral(" and %1 more").arg(QLocale().toString(n - shown));
        } else {
            names = counted(int(n), "computer", "computers");
        }
        return status.head + QStringLiteral("; no answer from ") + names + status.tail;
    };
    if (!fits) return form(n);
    for (qsizetype shown = n; shown > 0; --shown) {
        const QString text = form(shown);
        if (fits(text)) return text;
    }
    return form(0);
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
