#include "sharedplayers.h"

#include <algorithm>
#include <utility>

namespace classserver {

void SharedPlayers::asked(Connection connection, const QString& address) {
    Given& given = given_[connection];
    if (given.since == 0) given.since = poll_;
    given.address = address;
}

void SharedPlayers::gaveName(Connection connection, const QString& computer) {
    Given& given = given_[connection];
    given.computer = computer;
    given.lastAnswered = poll_;
    given.lastUp = poll_;
}

void SharedPlayers::gaveProduct(Connection connection, int productBase) {
    given_[connection].productBase = productBase;
}

void SharedPlayers::acknowledged(Connection connection) { given_[connection].lastUp = poll_; }

QVector<SharedPlayers::Connection> SharedPlayers::programsOf(const QString& computer, int productBase,
                                                             const QSet<Connection>& live) const {
    QVector<Connection> programs;
    for (auto it = given_.cbegin(); it != given_.cend(); ++it) {
        const bool ofProduct = !it->productBase || *it->productBase == productBase;
        if (ofProduct && it->lastAnswered > 0 && it->computer == computer && live.contains(it.key()))
            programs << it.key();
    }
    std::sort(programs.begin(), programs.end());
    return programs;
}

bool SharedPlayers::needsPlayers(const QString& computer, int productBase, qsizetype programs) const {
    return programs > 1 || names_.value({computer, productBase}).shared;
}

// Whether `older`, unreached or gone, is an old connection of the computer that `newer` connects
// from: earlier, from the same address, and never seen up at a Refresh that asked the newer one.
bool SharedPlayers::isSuccessor(Connection newer, Connection older) const {
    const auto n = given_.constFind(newer), o = given_.constFind(older);
    if (older >= newer || n == given_.cend() || o == given_.cend() || n->address.isEmpty()) return false;
    return o->address == n->address && o->lastUp < n->since;
}

// A connection that takes over an older one's holdings has been there, as its computer, since
// the older one was.
void SharedPlayers::inheritSince(Connection newer, Connection older) {
    Given& n = given_[newer];
    const auto o = given_.constFind(older);
    if (o != given_.cend()) n.since = std::min(n.since, o->since);
}

void SharedPlayers::takeOver(Memory& name, Connection newer, Connection older) {
    const auto held = name.held.constFind(older);
    if (held != name.held.cend()) name.held[newer].unite(*held);
    inheritSince(newer, older);
}

// What is known of the other programs of the name that held a player of `connection`'s.
Sharing SharedPlayers::sharingOf(const QString& player, Connection connection, const Memory& name) const {
    const Given mine = given_.value(connection);
    bool seen = false, oneComputer = true, elsewhere = true, up = false;
    for (auto it = name.held.cbegin(); it != name.held.cend(); ++it) {
        if (it.key() == connection || !it->contains(player)) continue;
        const auto other = given_.constFind(it.key());
        const bool here = other != given_.cend() && other->address == mine.address;
        oneComputer = oneComputer && here;
        if (other != given_.cend() && other->lastAnswered >= mine.since) {
            seen = true;
        } else if (here) {
            elsewhere = false;
            up = up || other->lastUp >= mine.since;
        }
    }
    if (seen) return oneComputer ? Sharing::OneComputer : Sharing::Seen;
    if (elsewhere) return Sharing::Elsewhere;
    return up ? Sharing::SilentHere : Sharing::Unsure;
}

SharedPlayers::Decision SharedPlayers::decide(const QString& computer, int productBase,
                                              const QVector<Program>& programs) {
    Memory& name = names_[{computer, productBase}];
    Decision decision;
    decision.leaveOut.resize(programs.size());

    // Old connections of the programs that answered: those given that were not reached now, and
    // those gone that held players under the name. Every pair is judged before any is taken
    // over, as a takeover moves the newer one's start back.
    QSet<Connection> present;
    for (const Program& p : programs) present.insert(p.connection);
    QVector<Connection> olds;
    for (const Program& p : programs)
        if (!p.answered && p.unreached) olds << p.connection;
    for (auto it = name.held.cbegin(); it != name.held.cend(); ++it)
        if (!present.contains(it.key())) olds << it.key();
    QVector<std::pair<Connection, Connection>> takeovers;  // newer, older
    for (Connection older : std::as_const(olds))
        for (const Program& p : programs)
            if (p.answered && p.ofName && isSuccessor(p.connection, older)) takeovers.push_back({p.connection, older});
    QSet<Connection> replaced;
    for (const auto& [newer, older] : std::as_const(takeovers)) {
        takeOver(name, newer, older);
        replaced.insert(older);
    }
    for (Connection older : std::as_const(replaced)) {
        name.held.remove(older);
        decision.replaced << older;
    }
    std::sort(decision.replaced.begin(), decision.replaced.end());

    QVector<const Program*> programsNow;
    for (const Program& p : programs)
        if (p.ofName && !replaced.contains(p.connection)) programsNow << &p;
    if (programsNow.isEmpty()) return decision;
    if (programsNow.size() > 1) name.shared = true;
    if (!name.shared) {
        // Its one program: whatever was held under the name before, it held.
        const Connection one = programsNow[0]->connection;
        QSet<QString> all(programsNow[0]->players.cbegin(), programsNow[0]->players.cend());
        for (auto it = name.held.cbegin(); it != name.held.cend(); ++it) {
            all.unite(*it);
            inheritSince(one, it.key());
        }
        name.held.clear();
        name.held.insert(one, all);
        return decision;
    }
    for (const Program* p : std::as_const(programsNow))
        name.held[p->connection].unite(QSet<QString>(p->players.cbegin(), p->players.cend()));
    for (qsizetype i = 0; i < programs.size(); ++i) {
        const Program& p = programs[i];
        if (!p.ofName || replaced.contains(p.connection)) continue;
        for (const QString& player : p.players) {
            int holders = 0;
            for (auto it = name.held.cbegin(); it != name.held.cend(); ++it) holders += it->contains(player) ? 1 : 0;
            if (holders > 1) decision.leaveOut[i].push_back({player, holders, sharingOf(player, p.connection, name)});
        }
    }
    return decision;
}

void SharedPlayers::held(const QString& computer, int productBase, Connection connection, const QStringList& players) {
    names_[{computer, productBase}].held[connection].unite(QSet<QString>(players.cbegin(), players.cend()));
}

} // namespace classserver
