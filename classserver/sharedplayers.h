#pragma once
// The twin rule: which players a Refresh leaves out for being held by more than one student
// program that gives one computer name, and what Hallbrin remembers of them while it runs.
//
// A student is found by its name, its computer name and its product (all compared exactly), so
// two programs that give one computer name (a lab made from one disk image, or two Tonvales on
// one computer, each on a data folder of its own) would write two children into one record. Two
// programs share a name (with one product) as soon as both have given it while both are
// connected: when both answer one Refresh, and as much when the second answers for the first
// time while the first is silent. From then on, while Hallbrin runs, a player is imported under
// that name only when no other program that gave it (answering, silent, or gone since) held that
// player at any of its answers, as that record may hold the other child's work. A player only
// one of them ever held is imported as anyone's. The same name on another computer name, or
// another product, is another student and is not touched.
//
// Two computers on one network never share an address; one computer's connections, old and new,
// do. A computer whose network dropped, or that lost its power, cannot acknowledge what Hallbrin
// sends it: that waits, unacknowledged, in the system's retransmission back-off. A program that
// is frozen or slow on a computer that is up has its computer acknowledge at once. So an earlier
// connection from the address of a newer connection that answers a Refresh is that computer's
// old connection (a laptop whose Wi-Fi dropped or whose battery died, and whose child started
// Tonvale again) when it gave nothing at that Refresh and either is gone or its computer has not
// acknowledged what it was sent, and it was never seen up (answering, or its computer
// acknowledging) at a Refresh that asked the newer one too. That holds whether or not it ever
// gave a name. What it held is the newer one's, and it is to be closed. A connection whose
// computer acknowledges is a program of its own however long it stays silent, and so is one seen
// up beside the newer one, even once it has gone. An earlier connection from another address
// stays a program of its own (a laptop back at a new address cannot be told from a second
// computer of the name): nothing is mixed.
//
// A name not known to be shared has one program at a time: one that gave it and is gone, and
// one that then gives it, are that computer started again as far as anyone can tell (a student
// who closes and opens Tonvale again), and what the first held counts as the second's. A
// connection found dead (closed, reset) is no program of any name.
//
// The import leaves out exactly what decide() returns, and the status bar names exactly that:
// nothing else decides it.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace classserver {

// What Hallbrin knows of the other programs of the name that held a player it leaves out.
enum class Sharing {
    Seen,         // one of them answered at a Refresh that asked this one too: two computers of one name
    OneComputer,  // as Seen, and every one of them connects from this one's address: programs of one computer
    Elsewhere,    // none answered since this one was first asked, and those connect from other addresses: a
                  // laptop back under a new address cannot be told from a second computer of the name
    SilentHere,   // none answered since, and one from this one's address was seen up (its computer
                  // acknowledging) while it gave nothing: another program of this computer
    Unsure,       // none answered since, and one from this address gave nothing while what it was sent
                  // waited for its computer (a Refresh stopped before that was known)
};

class SharedPlayers {
public:
    using Connection = quint64;  // ClassServer::connectionId

    // A Refresh begins: what programs answer from now on, they answer at it.
    void startPoll() { ++poll_; }
    // A connection is asked at this Refresh, from the network address it connects from.
    void asked(Connection connection, const QString& address);
    // What a connection gave at a Refresh: its computer name as it gave it (the import's key),
    // and its product once it has named one.
    void gaveName(Connection connection, const QString& computer);
    void gaveProduct(Connection connection, int productBase);
    // A connection that gave nothing at this Refresh, whose computer acknowledged what it was
    // sent: it is up, as a program of its own.
    void acknowledged(Connection connection);

    // The programs of a computer name and product now: the connections in `live` whose last
    // computer name given is that one, of that product or of one they have not named yet.
    QVector<Connection> programsOf(const QString& computer, int productBase, const QSet<Connection>& live) const;
    // Whether deciding for that many programs of a name and product needs their players: the
    // name is known to be shared, or becomes so now. A program alone under a name not shared
    // leaves nothing out, and its players are remembered once its import has read them (held).
    bool needsPlayers(const QString& computer, int productBase, qsizetype programs) const;

    struct Program {
        Connection connection = 0;
        QStringList players;  // of its profile at this Refresh; none when it gave none
        bool answered = true; // it gave its profile at this Refresh
        // It gave nothing at this Refresh and is gone, or its computer has not acknowledged what
        // it was sent: it may be the old connection of a computer that answers anew.
        bool unreached = false;
        // It is no program of the name (it never gave one, or gave another): a connection from an
        // address of the name's programs that is only looked at as an old connection of theirs.
        bool ofName = true;
    };
    struct LeftOut {
        QString player;
        int programs = 0;  // how many programs have held it under that name, this one included
        Sharing sharing = Sharing::Seen;
    };
    struct Decision {
        // For each program given, in its order: which of its players are left out, in the order
        // it holds them.
        QVector<QVector<LeftOut>> leaveOut;
        // Earlier connections taken for the old connections of programs that answered, those
        // gone before and those given above: they are no programs any more, and Hallbrin
        // closes the ones still open.
        QVector<Connection> replaced;
    };
    // Decides for every program of one computer name and product at one Refresh (those that
    // gave a profile and those that are connected and gave none: silent, stopped), and the
    // connections given of no program of the name: which players each program leaves out, and
    // which connections are old ones of the others. What they hold is remembered from now on.
    Decision decide(const QString& computer, int productBase, const QVector<Program>& programs);
    // Remembers players a program held at its answer, read after it was decided alone.
    void held(const QString& computer, int productBase, Connection connection, const QStringList& players);

private:
    struct Name {
        QString computer;
        int productBase = 0;
        bool operator==(const Name& o) const { return computer == o.computer && productBase == o.productBase; }
    };
    friend size_t qHash(const Name& n, size_t seed) { return qHashMulti(seed, n.computer, n.productBase); }
    struct Memory {
        bool shared = false;
        QHash<Connection, QSet<QString>> held;  // by program: every player it held under the name
    };
    struct Given {
        QString computer;
        std::optional<int> productBase;
        QString address;
        int lastAnswered = 0;  // the Refresh at which it last gave its name; 0: none yet
        // The last Refresh at which it was seen up: it answered, or its computer acknowledged.
        int lastUp = 0;
        // The first Refresh its computer was asked at through it, or through an old connection
        // it took over: another program seen up at or after it was there beside it.
        int since = 0;
    };
    bool isSuccessor(Connection newer, Connection older) const;
    void inheritSince(Connection newer, Connection older);
    void takeOver(Memory& name, Connection newer, Connection older);
    Sharing sharingOf(const QString& player, Connection connection, const Memory& name) const;

    QHash<Name, Memory> names_;
    QHash<Connection, Given> given_;  // what each connection last gave
    int poll_ = 0;
};

} // namespace classserver
