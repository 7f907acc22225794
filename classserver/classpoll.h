#pragma once
// View > Refresh: asks every connected student program for its computer name, its product and
// its stored profile, and imports each profile that comes whole into the class database.
//
// A program's way through the poll: it is asked its computer name, then its product, then its
// profile (ask / answered), one question at a time; the programs are asked side by side, so the
// silent ones cost the poll one deadline together. A program that names no computer in time
// is asked nothing more; one that names no product in time is taken for the first product's.
// When its profile has come it waits to be imported: profiles go into the database one
// program at a time in slot order (importNext), so students get their ids in the same order
// whatever the order of the answers. A student is found by its name, its computer name and its
// product, so two programs that give one computer name (a lab made from one disk image) would
// write two students of one name into one record: SharedPlayers decides, from what this
// ClassPoll has seen of every connection, which players are imported from none of them. A
// profile therefore waits too until every program that may yet give its computer name in this
// poll has given one or given up (answered, slept through its deadline, or been found gone), so
// that all the programs of that name are known before any of them goes in; a name given at an
// earlier poll is no promise, as a computer may have been renamed meanwhile. An earlier
// connection that SharedPlayers takes for the old one of a computer that answered anew (a laptop
// back after its Wi-Fi dropped) is closed, and is no program of the poll's report. A profile is
// decoded and imported on a worker thread with a connection of its own, so even the largest one
// never holds up the window. Every program that gives no profile is named in the report with why.
//
// It runs from the event loop (no nested waits): each answer moves it one step on. stop() is
// the one way to end it early.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "sharedplayers.h"

class QThread;

namespace classserver {

class ClassServer;
enum class Reply;

// The product of a student program whose product name did not come in time.
inline constexpr char kDefaultProduct[] = "Sopranel 2.0";

// Why a poll was stopped before its end.
enum class StopReason {
    Escape,    // Esc or a second Refresh! from the teacher
    Close,     // the window is being closed (the close may yet be cancelled)
    Shutdown,  // the window is going away: nothing more is done or told
};

struct PollReport {
    int asked = 0;      // clients that were sent a first question
    int answered = 0;   // clients that sent their profile
    int imported = 0;   // clients whose profile was written to the database
    int skipped = 0;    // clients that hung up, did not answer in time, sent no or an unreadable
                        // profile, or failed to import
    int dropped = 0;    // slots found hung up and freed
    // Old connections of computers that answered anew (a laptop back after its Wi-Fi dropped,
    // its Tonvale started again; SharedPlayers), closed where still open: they are no programs,
    // are not counted as asked nor named as giving nothing, and have not left.
    QVector<quint64> replaced;
    int players = 0;    // players written
    int playersSkipped = 0;  // players past the limit of one profile, not written
    bool changed = false;    // an import added a row or changed a stored value
    qint64 importMs = 0;     // time spent decoding and writing the profiles (on the worker)
    bool cancelled = false;  // stopped before every client was asked and imported
    std::optional<StopReason> stoppedBy;
    // The most deadlines that ran out one after another: a question asked after a deadline
    // ran out waits behind it. Side by side, a room with silent programs waits one.
    int deadlinesInSeries = 0;

    // A program that was asked and gave no profile, in slot order.
    enum class Why {
        NoAnswer,   // a question went unanswered until its deadline
        Stopped,    // still being asked when the poll was stopped
        Dropped,    // sent what no student program sends, and was cut off
        Left,       // hung up before its profile came
    };
    struct Missing {
        QString name;  // the computer name it gave (in this poll or earlier), else its host name, else its address
        Why why = Why::NoAnswer;
    };
    QVector<Missing> missing;
    // Every program asked, in slot order: the name it is known by (as in missing), whether it
    // named its computer in this poll, whether it was still connected at the end (it had not
    // left nor been cut off), and its connection (ClassServer::connectionId). The next poll
    // tells by these which programs have gone since.
    struct Asked {
        QString name;
        bool named = false;
        bool stayed = true;
        quint64 connection = 0;
    };
    QVector<Asked> programs;

    struct Note {
        QString computer;
        int count = 0;      // players skipped (over the limit)
        QString error;      // why the import failed
    };
    QVector<Note> overLimit;  // computers whose profile held more players than are read
    QVector<Note> failures;   // computers whose answers could not be imported

    // Players left out for being held by more than one program that gives one computer name
    // (with one product), at this poll or an earlier one: one entry for each computer name and
    // number of programs seen holding, its players in the order the programs (in slot order)
    // hold them.
    struct Shared {
        QString computer;    // as the programs gave it
        int programs = 0;    // how many programs have held each of the players
        QStringList players;
        Sharing sharing = Sharing::Seen;  // what is known of the other programs that held them
    };
    QVector<Shared> shared;
};

class ClassPoll : public QObject {
    Q_OBJECT
public:
    // The server must outlive the poll.
    explicit ClassPoll(ClassServer& server, QObject* parent = nullptr);
    ~ClassPoll() override;

    // Starts a poll of the clients connected now, importing into the database at dbPath;
    // false when one is running. What it has seen of the programs of one computer name decides
    // at every later poll which of their players stay out.
    bool start(const QString& dbPath);
    bool isRunning() const { return running_; }
    // How long a question waits for its answer (the server's request deadline).
    int deadlineMs() const;

    // Escape and Close: no more questions; the programs still being asked are named as
    // stopped, those that have answered are still imported, and finished() then comes with the
    // reason. An Escape while only imports are left ends those too: the import under way is
    // rolled back (what was imported before stays) and finished() comes at once.
    // Shutdown: ends at once in the same way, and finished() is not emitted.
    void stop(StopReason reason);
    const PollReport& report() const { return report_; }

signals:
    // After every answer that completes a client's questions, and at the start.
    void progress(int answered, int asked);
    void finished(const classserver::PollReport& report);

private:
    struct ImportJob;
    struct NamesJob;
    enum class Question { ComputerName, Product, Data };
    enum class State { Asking, Ready, Skipped, Done };
    struct Program {
        int slot = 0;
        quint64 connection = 0;  // of its slot when the poll began
        State state = State::Asking;
        std::optional<PollReport::Why> missing;  // why it gave no profile
        QString label;           // what it is known by, kept for a program that leaves
        QString address;         // the network address it connects from
        bool replaced = false;   // an old connection of a computer that answered anew, closed
        bool named = false;      // it has named its computer in this poll
        QString computer;
        QString product;
        bool checked = false;    // what it leaves out is decided
        std::optional<QStringList> players;  // the players read from its profile, once read
        QVector<SharedPlayers::LeftOut> leaveOut;  // its players held by other programs of its name, in its order
        QByteArray message;      // the answer to "@@GET_DATA", its stored profile from storedAt on
        qsizetype storedAt = 0;
        int deadlinesBefore = 0; // deadlines in series when its question was sent
    };

    void ask(size_t i, Question question);
    void answered(size_t i, Question question, Reply reply, const QByteArray& message, qsizetype at);
    // The program's questions are over: ready to import, or skipped with why.
    void settle(size_t i, State state, std::optional<PollReport::Why> why = std::nullopt);
    void importNext();
    static bool mayName(const Program& program, const QString& computer);
    static bool wasAsked(const Program& program);
    QSet<SharedPlayers::Connection> liveConnections() const;
    bool checkShared(size_t i);
    bool unreached(const Program& program);
    void replace(SharedPlayers::Connection connection);
    void readPlayers(const std::vector<size_t>& programs);
    void startImport(size_t i);
    void account(const ImportJob& job);
    void collectMissing();
    void collectShared();
    void finish();
    void endImports();
    void waitForWorker();

    ClassServer& server_;
    QString dbPath_;
    bool running_ = false;
    bool starting_ = false;    // start() is still sending the first questions
    quint64 generation_ = 0;   // tells answers of a stopped poll from the current one
    std::vector<Program> programs_;   // the clients asked, in slot order
    size_t nextImport_ = 0;
    PollReport report_;
    QThread* worker_ = nullptr;
    std::shared_ptr<ImportJob> job_;  // the import on the worker
    std::shared_ptr<NamesJob> names_; // or the reading of players' names on it
    std::atomic<bool> cancel_{false};
    SharedPlayers shared_;            // kept from one poll to the next
};

} // namespace classserver
