// Stands in for the student program saving over and over; the crash-safety test kills it at
// the places it names and checks the files it leaves.
//   profile_save_child <folder> <stop> player <name>  one player's progress (the profile and its backup)
//   profile_save_child <folder> <stop> all            the player list (a visitor deleted and added anew each time)
// It prints where it is, a line at a time: "step <n>: <file> <opened|written|synced|renamed>"
// at each step of writing a file in its n-th save, "step <n>: saved" when that save is done.
// Once it has printed the line <stop>, it stops there until it is killed, so the kill lands
// exactly there. It starts as the program does, by removing the temporaries a killed save left.
#include "student/profile/playersession.h"
#include "student/profile/profilestore.h"

#include "common/storedtext/storedtext.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

using namespace tonvale;

namespace {

QByteArray stopAfter;
int step = 0;  // the save under way, from 1

void said(const QByteArray& what) {
    const QByteArray line = "step " + QByteArray::number(step) + ": " + what;
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
    if (line == stopAfter) {
        for (;;) ::pause();
    }
}

void reached(const QString& path, common::AtomicWriteStep at) {
    const char* const names[] = {"opened", "written", "synced", "renamed"};
    said(QFileInfo(path).fileName().toUtf8() + ' ' + names[int(at)]);
}

int savePlayer(const QString& name) {
    PlayerSession& s = PlayerSession::instance();
    s.PlayerName = name;
    qint16 level = 2;
    const ProfileText profile = ProfileStore::read();
    if (profile.status != ProfileRead::Ok) return 3;
    qint32 start = 0, length = 0;
    QStringList lines;
    common::SplitToArray(common::ExtractBlock(start, length, profile.text, "name=" + name), lines, common::CRLF);
    // The player's own values, so that a save changes nothing but the attempts.
    for (const QString& line : lines) {
        QString key, value;
        common::SplitKeyValue(line, key, value);
        if (key == QLatin1String("password")) s.PlayerPassword = value;
        if (key == QLatin1String("upper")) s.UpperBound = value.toInt();
        if (key == QLatin1String("lower")) s.LowerBound = value.toInt();
        if (key == QLatin1String("interval")) s.IntervalStyle = value.toInt();
        if (key == QLatin1String("practice")) s.PracticeMode = value == QLatin1String("true");
        if (key == QLatin1String("lesson1")) ParseScoreRecord(s, 1, kExerciseCounts[1], value, level);
    }
    for (step = 1;; ++step) {
        ++s.AttemptCount[1];
        if (ProfileStore::SaveProfile(s, 1, level) != ProfileStore::SaveResult::Saved) return 4;
        said("saved");
    }
}

int saveAll() {
    for (step = 1;; ++step) {
        // As the player dialog: the list read, the visitor deleted and added anew, the list saved.
        const ProfileText profile = ProfileStore::read();
        if (profile.status != ProfileRead::Ok) return 3;
        QVector<PlayerEntry> list = ProfileStore::scanPlayers(profile.text);
        int visit = 0;
        QStringList deleted;
        if (!list.isEmpty() && list.last().name == QLatin1String("Visitor")) {
            visit = list.last().password.mid(1).toInt();
            list.removeLast();
            deleted << QStringLiteral("Visitor");
        }
        list.append(PlayerEntry{QStringLiteral("Visitor"), true, QStringLiteral("v%1").arg(visit + 1), QString()});
        if (!ProfileStore::SaveProfiles(profile, list, deleted)) return 4;
        said("saved");
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    // A save that fails ends the child (exit code 4) instead of waiting on a message box.
    platform::ScriptedDialogs quiet;
    platform::DialogsOverride quietGuard(&quiet);
    platform::Paths::setDataFolder(QString::fromLocal8Bit(argv[1]));
    stopAfter = QByteArray(argv[2]);
    ProfileStore::removeStaleTemporaries();
    common::setAtomicWriteProbe(reached);
    const QString mode = QString::fromLocal8Bit(argv[3]);
    if (mode == QLatin1String("player") && argc > 4) return savePlayer(QString::fromLocal8Bit(argv[4]));
    if (mode == QLatin1String("all")) return saveAll();
    return 2;
}
