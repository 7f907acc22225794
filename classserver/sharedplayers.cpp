#include "sharedplayers.h"

#include <algorithm>

namespace classserver {

void SharedPlayers::gaveName(Connection connection, const QString& computer) { given_[connection].computer = computer; }

void SharedPlayers::gaveProduct(Connection connection, int productBase) {
    given_[connection].productBase = productBase;
}

QVector<SharedPlayers::Connection> SharedPlayers::programsOf(const QString& computer, int productBase,
                                                             const QSet<Connection>& live) const {
    QVector<Connection> programs;
    for (auto it = given_.cbegin(); it != given_.cend(); ++it) {
        const bool ofProduct = !it->productBase || *it->productBase == productBase;
        if (ofProduct && it->computer == computer && live.contains(it.key())) programs << it.key();
    }
    std::sort(programs.begin(), programs.end());
    return programs;
}

bool SharedPlayers::needsPlayers(const QString& computer, int productBase, qsizetype programs) const {
    return programs > 1 || names_.value({computer, productBase}).shared;
}

QVector<QVector<SharedPlayers::LeftOut>> SharedPlayers::decide(const QString& computer, int productBase,
                                                               const QVector<Program>& programs) {
    Memory& name = names_[{computer, productBase}];
    if (programs.size() > 1) name.shared = true;
    if (!name.shared) {
        // Its one program: whatever was held under the name before, it held.
        QSet<QString> all;
        for (const QSet<QString>& players : std::as_const(name.held)) all.unite(players);
        for (const Program& p : programs) all.unite(QSet<QString>(p.players.cbegin(), p.players.cend()));
        name.held.clear();
        if (!programs.isEmpty()) name.held.insert(programs[0].connection, all);
        return QVector<QVector<LeftOut>>(programs.size());
    }
    for (const Program& p : programs) name.held[p.connection].unite(QSet<QString>(p.players.cbegin(), p.players.cend()));
    QVector<QVector<LeftOut>> leaveOut;
    for (const Program& p : programs) {
        QVector<LeftOut> out;
        for (const QString& player : p.players) {
            // Its own holding counts one; any more is another program's.
            const int holders = int(std::count_if(name.held.cbegin(), name.held.cend(),
                                                  [&](const QSet<QString>& players) { return players.contains(player); }));
            if (holders > 1) out.push_back({player, holders});
        }
        leaveOut << out;
    }
    return leaveOut;
}

void SharedPlayers::held(const QString& computer, int productBase, Connection connection, const QStringList& players) {
    names_[{computer, productBase}].held[connection].unite(QSet<QString>(players.cbegin(), players.cend()));
}

} // namespace classserver
