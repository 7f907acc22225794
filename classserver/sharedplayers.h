#pragma once
// Which players a Refresh leaves out for being held by more than one student program that gives
// one computer name, and the memory of them that lasts while Hallbrin runs.
//
// A student is found by its name, its computer name and its product (all compared exactly), so
// two programs that give one computer name (a lab made from one disk image) would write two
// children into one record. Once two of them have been seen holding a player, that player is not
// imported under that computer name again while Hallbrin runs: a later Refresh may hear only one
// of them (the other asleep, stopped or gone), and nothing tells it which one it hears. The same
// name on another computer name, or another product, is another student and is not touched.
//
// The import leaves out exactly what decide() returns, and the status bar names exactly that:
// nothing else decides it.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace classserver {

class SharedPlayers {
public:
    // Whether players of this computer name and product have been seen held twice: its profiles
    // must be read before they are imported, even when one program alone gives that name.
    bool remembers(const QString& computer, int productBase) const;
    // Decides for every program of one Refresh that gave this computer name and product, once
    // all of their players are read (in slot order): which players each of them leaves out, in
    // the order it holds them. Those held by two or more of them are remembered from now on, and
    // those remembered are left out as well.
    QVector<QStringList> decide(const QString& computer, int productBase, const QVector<QStringList>& programs);
    // The most programs seen holding this player at one Refresh (0: never more than one).
    int holders(const QString& computer, int productBase, const QString& player) const;

private:
    struct Name {
        QString computer;
        int productBase = 0;
        bool operator==(const Name& o) const { return computer == o.computer && productBase == o.productBase; }
    };
    friend size_t qHash(const Name& n, size_t seed) { return qHashMulti(seed, n.computer, n.productBase); }
    QHash<Name, QHash<QString, int>> seen_;  // by computer name and product: player -> programs
};

} // namespace classserver
