#include "sharedplayers.h"

#include <algorithm>

namespace classserver {

bool SharedPlayers::remembers(const QString& computer, int productBase) const {
    return seen_.contains({computer, productBase});
}

QVector<QStringList> SharedPlayers::decide(const QString& computer, int productBase,
                                           const QVector<QStringList>& programs) {
    // A profile lists each of its players once (profilePlayerNames).
    QHash<QString, int> holding;
    for (const QStringList& players : programs)
        for (const QString& player : players) ++holding[player];
    for (auto it = holding.cbegin(); it != holding.cend(); ++it) {
        if (it.value() < 2) continue;
        int& most = seen_[{computer, productBase}][it.key()];
        most = std::max(most, it.value());
    }
    QVector<QStringList> leaveOut;
    for (const QStringList& players : programs) {
        QStringList out;
        for (const QString& player : players)
            if (holders(computer, productBase, player) > 0) out << player;
        leaveOut << out;
    }
    return leaveOut;
}

int SharedPlayers::holders(const QString& computer, int productBase, const QString& player) const {
    const auto name = seen_.constFind({computer, productBase});
    return name == seen_.cend() ? 0 : name->value(player);
}

} // namespace classserver
