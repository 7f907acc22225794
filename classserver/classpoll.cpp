#include "classpoll.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "classserver.h"
#include "platform/vexel/vexel.h"
#include "profileimport.h"

namespace classserver {

struct ClassPoll::ImportJob {
    QByteArray message;   // the answer, its stored profile from storedAt on
    qsizetype storedAt = 0;
    QString dbPath, computer, product;
    SharedPlayers::Connection connection = 0;
    QSet<QString> leaveOut;
    bool decoded = false;
    qint64 ms = 0;
    ImportResult result;
};

// The players' names of the profiles of programs that give one computer name.
struct ClassPoll::NamesJob {
    struct Profile {
        size_t program = 0;
        QByteArray message;   // shared with the program's: read, never changed
        qsizetype storedAt = 0;
        QString product;
        std::optional<QStringList> players;
    };
    std::vector<Profile> profiles;
    qint64 ms = 0;
};

namespace {
int productBaseOf(const QString& productText) { return productBase(productFromText(productText)); }
} // namespace

ClassPoll::ClassPoll(ClassServer& server, QObject* parent) : QObject(parent), server_(server) {}

ClassPoll::~ClassPoll() {
    // No answer may reach a poll that is gone.
    stop(StopReason::Shutdown);
    cancel_ = true;
    waitForWorker();
}

int ClassPoll::deadlineMs() const { return server_.requestTimeoutMs(); }

void ClassPoll::waitForWorker() {
    if (!worker_) return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

bool ClassPoll::start(const QString& dbPath) {
    if (running_) return false;
    waitForWorker();
    job_.reset();
    names_.reset();
    cancel_ = false;
    running_ = true;
    ++generation_;
    dbPath_ = dbPath;
    report_ = PollReport();
    programs_.clear();
    nextImport_ = 0;
    shared_.startPoll();
    for (int slot = 1; slot <= server_.highestSlot(); ++slot) {
        if (!server_.slotInUse(slot)) continue;
        if (!server_.isConnected(slot)) {
            server_.dropSlot(slot);
            ++report_.dropped;
            continue;
        }
        Program p;
        p.slot = slot;
        p.connection = server_.connectionId(slot);
        p.label = server_.peerLabel(slot);
        p.address = server_.peerAddress(slot);
        programs_.push_back(p);
    }
    for (const Program& p : programs_) shared_.asked(p.connection, p.address);
    // Every client is asked now; the answers come in any order.
    starting_ = true;
    for (size_t i = 0; i < programs_.size(); ++i) ask(i, Question::ComputerName);
    starting_ = false;
    emit progress(report_.answered, report_.asked);
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (running_ && generation == generation_) importNext();
    });
    return true;
}

// The one way a program is asked something; its answer comes to answered().
void ClassPoll::ask(size_t i, Question question) {
    static const QString commands[] = {QString::fromLatin1(kComputerName), QString::fromLatin1(kProductName),
                                       QString::fromLatin1(kGetData)};
    Program& p = programs_[i];
    p.deadlinesBefore = report_.deadlinesInSeries;
    const quint64 generation = generation_;
    // Answers stay bytes until they are used: converting a 16 MiB profile here would hold up
    // the window, so it is decoded on the worker.
    const bool sent = server_.requestRaw(p.slot, commands[int(question)],
                                         [this, generation, i, question](Reply reply, const QByteArray& message,
                                                                         qsizetype at) {
                                             if (generation == generation_) answered(i, question, reply, message, at);
                                         });
    if (question == Question::ComputerName && sent) ++report_.asked;
    if (sent) return;
    // The program went between two questions.
    if (question == Question::ComputerName) {
        p.state = State::Skipped;
        ++report_.skipped;
        return;
    }
    settle(i, State::Skipped, PollReport::Why::Left);
}

void ClassPoll::answered(size_t i, Question question, Reply reply, const QByteArray& message, qsizetype at) {
    Program& p = programs_[i];
    if (reply == Reply::TimedOut)
        report_.deadlinesInSeries = std::max(report_.deadlinesInSeries, p.deadlinesBefore + 1);
    if (reply == Reply::Disconnected) return settle(i, State::Skipped, PollReport::Why::Left);
    if (reply == Reply::Dropped) return settle(i, State::Skipped, PollReport::Why::Dropped);
    const auto text = [&] { return QString::fromUtf8(QByteArrayView(message).sliced(at)); };
    switch (question) {
    case Question::ComputerName:
        // A program that cannot even name its computer in time is asked nothing more.
        if (reply == Reply::TimedOut) return settle(i, State::Skipped, PollReport::Why::NoAnswer);
        p.computer = text();
        p.named = true;
        shared_.gaveName(p.connection, p.computer);
        ask(i, Question::Product);
        // A profile that waited for this name may go in now.
        if (!starting_) importNext();
        return;
    case Question::Product:
        // A student program too slow to name its product is taken for the first product's; what
        // it really is stays unknown to the twin rule.
        p.product = reply == Reply::Answered ? text() : QString::fromLatin1(kDefaultProduct);
        if (reply == Reply::Answered) shared_.gaveProduct(p.connection, productBaseOf(p.product));
        return ask(i, Question::Data);
    case Question::Data:
        if (reply == Reply::TimedOut) return settle(i, State::Skipped, PollReport::Why::NoAnswer);
        p.message = message;
        // The room taken for the longest profile is given back while it waits its turn.
        if (p.message.capacity() > 2 * p.message.size() + 4096) p.message.squeeze();
        p.storedAt = at;
        ++report_.answered;
        return settle(i, State::Ready);
    }
}

void ClassPoll::settle(size_t i, State state, std::optional<PollReport::Why> why) {
    Program& p = programs_[i];
    p.state = state;
    p.missing = why;
    if (state == State::Skipped) ++report_.skipped;
    // A silent one whose computer acknowledged is up: remembered, though no program of its name
    // may be decided at this Refresh.
    if (why == PollReport::Why::NoAnswer) unreached(p);
    emit progress(report_.answered, report_.asked);
    if (!starting_) importNext();
}

// Profiles go into the database in slot order, one at a time: a client that has answered
// waits for those before it.
void ClassPoll::importNext() {
    if (!running_ || starting_ || worker_) return;
    while (nextImport_ < programs_.size()) {
        Program& p = programs_[nextImport_];
        if (p.state == State::Asking) return;
        if (p.state == State::Ready) {
            if (!p.checked && !checkShared(nextImport_)) return;
            return startImport(nextImport_);
        }
        ++nextImport_;
    }
    finish();
}

// Whether a program still being asked may yet give that computer name (as the import compares
// names: exactly). One that has not named its computer in this poll may name any.
bool ClassPoll::mayName(const Program& program, const QString& computer) {
    return !program.named || program.computer == computer;
}

// Whether its first question was sent: one that went before it (or whose connection was still
// busy with another question) was never asked, nor counted as asked.
bool ClassPoll::wasAsked(const Program& program) {
    return !(program.state == State::Skipped && !program.missing);
}

// The connections that are up: one found dead is no program of any name.
QSet<SharedPlayers::Connection> ClassPoll::liveConnections() const {
    QSet<SharedPlayers::Connection> live;
    for (int slot = 1; slot <= server_.highestSlot(); ++slot)
        if (server_.isConnected(slot)) live.insert(server_.connectionId(slot));
    return live;
}

// Whether a program that gave nothing at this poll is gone, or its computer has not acknowledged
// what it was sent; one whose computer acknowledged is remembered as up. One whose question is
// still unacknowledged, but not yet for a whole retransmission timeout, is neither: too soon to
// tell (a Refresh stopped at once).
bool ClassPoll::unreached(const Program& program) {
    if (program.missing == PollReport::Why::Dropped) return false;  // it spoke, if out of turn
    if (server_.connectionId(program.slot) != program.connection) return true;
    switch (server_.delivery(program.slot)) {
    case platform::Delivery::Acknowledged: shared_.acknowledged(program.connection); return false;
    case platform::Delivery::Unacknowledged:
    case platform::Delivery::Gone: return true;
    case platform::Delivery::Pending:
    case platform::Delivery::Unknown: return false;
    }
    return false;
}

// Whether the profile of program i may be imported now, with what it leaves out decided; false
// while it waits for a name, or for the players of its name's programs to be read. Every program
// of its computer name and product is decided at once, those that gave a profile in this poll
// and those that are connected and gave none (asleep, stopped): no profile of that name has gone
// in before, and none comes after.
bool ClassPoll::checkShared(size_t i) {
    Program& p = programs_[i];
    for (const Program& q : programs_)
        if (&q != &p && q.state == State::Asking && mayName(q, p.computer)) return false;
    const int base = productBaseOf(p.product);
    QVector<SharedPlayers::Connection> silent = shared_.programsOf(p.computer, base, liveConnections());
    std::vector<size_t> group, unread;
    for (size_t j = 0; j < programs_.size(); ++j) {
        const Program& q = programs_[j];
        if (q.state != State::Ready || q.computer != p.computer || productBaseOf(q.product) != base) continue;
        group.push_back(j);
        silent.removeOne(q.connection);
        if (!q.players) unread.push_back(j);
    }
    if (shared_.needsPlayers(p.computer, base, qsizetype(group.size()) + silent.size()) && !unread.empty()) {
        readPlayers(unread);
        return false;
    }
    QVector<SharedPlayers::Program> programs;
    QSet<QString> addresses;
    for (size_t j : group) {
        programs.push_back({programs_[j].connection, programs_[j].players.value_or(QStringList())});
        addresses.insert(programs_[j].address);
    }
    for (SharedPlayers::Connection c : silent) {
        const auto q = std::find_if(programs_.cbegin(), programs_.cend(),
                                    [&](const Program& x) { return x.connection == c; });
        // One that named its computer in this poll is up, whatever became of its profile.
        programs.push_back({c, {}, false, q != programs_.cend() && !q->named && unreached(*q)});
    }
    // The connections from the addresses of the ones that answered that gave nothing and no
    // name, or another name before: only an old connection of theirs is any concern of this name.
    for (const Program& q : programs_) {
        if (q.named || q.replaced || q.state != State::Skipped || !wasAsked(q) || !addresses.contains(q.address) ||
            silent.contains(q.connection))
            continue;
        if (unreached(q)) programs.push_back({q.connection, {}, false, true, false});
    }
    const SharedPlayers::Decision decision = shared_.decide(p.computer, base, programs);
    for (size_t k = 0; k < group.size(); ++k) {
        programs_[group[k]].leaveOut = decision.leaveOut[qsizetype(k)];
        programs_[group[k]].checked = true;
    }
    for (SharedPlayers::Connection c : decision.replaced) replace(c);
    return true;
}

// An old connection of a computer that answered anew: no program of this poll, and closed.
void ClassPoll::replace(SharedPlayers::Connection connection) {
    if (!report_.replaced.contains(connection)) report_.replaced << connection;
    for (Program& q : programs_) {
        if (q.connection != connection || q.replaced) continue;
        q.replaced = true;
        // Undone as it was counted: every one taken over has given up.
        if (wasAsked(q)) --report_.asked;
        --report_.skipped;
        if (server_.connectionId(q.slot) == connection) server_.dropSlot(q.slot);
    }
}

// Reads the players' names of profiles that have come, on the worker (a profile may be large).
void ClassPoll::readPlayers(const std::vector<size_t>& programs) {
    auto job = std::make_shared<NamesJob>();
    for (size_t j : programs)
        job->profiles.push_back({j, programs_[j].message, programs_[j].storedAt, programs_[j].product, std::nullopt});
    names_ = job;
    const std::atomic<bool>* cancel = &cancel_;
    worker_ = QThread::create([job, cancel] {
        QElapsedTimer clock;
        clock.start();
        for (NamesJob::Profile& profile : job->profiles) {
            if (cancel->load()) break;
            bool decoded = false;
            const QString text = platform::Vexel::DecodeStored(
                QByteArrayView(profile.message).sliced(profile.storedAt), platform::kStoredTextKey, &decoded);
            // One that cannot be read imports nothing, and so shares nothing.
            profile.players = decoded ? profilePlayerNames(text, profile.product) : QStringList();
        }
        job->ms = clock.elapsed();
    });
    const quint64 generation = generation_;
    connect(worker_, &QThread::finished, this, [this, generation] {
        if (generation != generation_) return;  // stopped: endImports() has taken the worker
        waitForWorker();
        const std::shared_ptr<NamesJob> job = std::move(names_);
        report_.importMs += job->ms;
        for (NamesJob::Profile& profile : job->profiles)
            if (profile.players) programs_[profile.program].players = std::move(profile.players);
        importNext();
    });
    worker_->start();
}

void ClassPoll::startImport(size_t i) {
    Program& program = programs_[i];
    program.state = State::Done;
    auto job = std::make_shared<ImportJob>();
    job->message = std::move(program.message);
    program.message = QByteArray();
    job->storedAt = program.storedAt;
    job->dbPath = dbPath_;
    job->computer = program.computer;
    job->product = program.product;
    job->connection = program.connection;
    for (const SharedPlayers::LeftOut& out : program.leaveOut) job->leaveOut.insert(out.player);
    job_ = job;
    const std::atomic<bool>* cancel = &cancel_;
    worker_ = QThread::create([job, cancel] {
        QElapsedTimer clock;
        clock.start();
        QString text = platform::Vexel::DecodeStored(QByteArrayView(job->message).sliced(job->storedAt),
                                                     platform::kStoredTextKey, &job->decoded);
        job->message = QByteArray();
        if (job->decoded)
            job->result = importProfile(job->dbPath, text, job->computer, job->product, cancel, job->leaveOut);
        text = QString();
        job->ms = clock.elapsed();
    });
    const quint64 generation = generation_;
    connect(worker_, &QThread::finished, this, [this, generation] {
        if (generation != generation_) return;  // stopped: endImports() has taken the worker
        waitForWorker();
        const std::shared_ptr<ImportJob> job = std::move(job_);
        account(*job);
        ++nextImport_;
        importNext();
    });
    worker_->start();
}

void ClassPoll::account(const ImportJob& job) {
    report_.importMs += job.ms;
    // What it held counts for the twin rule whether it went in or not.
    if (job.decoded) shared_.held(job.computer, productBaseOf(job.product), job.connection, job.result.read);
    if (!job.decoded) {
        report_.failures.push_back({job.computer, 0, QStringLiteral("its profile could not be read")});
        ++report_.skipped;
        return;
    }
    if (!job.result.ok) {
        // A cancelled import left nothing behind; it is no failure of the client's.
        if (!job.result.cancelled) report_.failures.push_back({job.computer, 0, job.result.error});
        ++report_.skipped;
        return;
    }
    ++report_.imported;
    report_.players += job.result.players;
    report_.changed = report_.changed || job.result.changed;
    if (job.result.skipped > 0) {
        report_.playersSkipped += job.result.skipped;
        report_.overLimit.push_back({job.computer, job.result.skipped, QString()});
    }
}

void ClassPoll::collectMissing() {
    report_.missing.clear();
    report_.programs.clear();
    for (const Program& p : programs_) {
        // An old connection of a computer that answered anew was no program.
        if (!wasAsked(p) || p.replaced) continue;
        const bool gone = p.missing && (*p.missing == PollReport::Why::Left || *p.missing == PollReport::Why::Dropped);
        // The name given in this poll, else what the connection is known by now (a host name
        // may have been found meanwhile), else what it was known by when the poll began.
        QString name = p.computer.trimmed();
        if (name.isEmpty() && !gone) name = server_.peerLabel(p.slot);
        if (name.isEmpty()) name = p.label;
        report_.programs.push_back({name, !p.computer.trimmed().isEmpty(), !gone, p.connection});
        if (p.missing) report_.missing.push_back({name, *p.missing});
    }
    collectShared();
}

// The players left out for being held by more than one program of one computer name: what
// checkShared decided, no more.
void ClassPoll::collectShared() {
    report_.shared.clear();
    for (const Program& p : programs_) {
        for (const SharedPlayers::LeftOut& out : p.leaveOut) {
            auto entry = std::find_if(report_.shared.begin(), report_.shared.end(), [&](const PollReport::Shared& s) {
                return s.computer == p.computer && s.programs == out.programs && s.sharing == out.sharing;
            });
            if (entry == report_.shared.end())
                entry = report_.shared.insert(report_.shared.end(), {p.computer, out.programs, {}, out.sharing});
            if (!entry->players.contains(out.player)) entry->players << out.player;
        }
    }
}

void ClassPoll::finish() {
    running_ = false;
    collectMissing();
    programs_.clear();
    emit finished(report_);
}

// Ends the imports: the one under way is rolled back and is over when this returns.
void ClassPoll::endImports() {
    running_ = false;
    ++generation_;
    cancel_ = true;
    waitForWorker();
    names_.reset();
    // An import that ended before the stop reached it counts, whether it was written or not.
    if (job_) {
        account(*job_);
        job_.reset();
    }
}

void ClassPoll::stop(StopReason reason) {
    if (!running_) return;
    bool asking = false;
    for (size_t i = 0; i < programs_.size(); ++i) {
        Program& p = programs_[i];
        if (p.state != State::Asking) continue;
        server_.cancelRequest(p.slot);
        p.state = State::Skipped;
        p.missing = PollReport::Why::Stopped;
        ++report_.skipped;
        unreached(p);  // remembered as up where its computer acknowledged
        asking = true;
    }
    report_.cancelled = true;
    // A second stop, or a stop of a close, never replaces the first reason.
    if (!report_.stoppedBy || reason == StopReason::Shutdown) report_.stoppedBy = reason;
    if (reason == StopReason::Shutdown) {
        endImports();
        programs_.clear();
        return;
    }
    // What has come is still imported; once only imports are left, Esc ends those too.
    if (asking || reason == StopReason::Close) {
        emit progress(report_.answered, report_.asked);
        importNext();
        return;
    }
    endImports();
    collectMissing();
    programs_.clear();
    emit finished(report_);
}

} // namespace classserver
