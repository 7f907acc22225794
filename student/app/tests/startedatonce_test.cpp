// Copies of Tonvale itself started at the same moment on one data folder, as an autostart
// beside a click or a double launch on a busy login does, squeezed onto two CPUs and with every
// step on the lock file slowed down at random: each time exactly one runs on the folder and
// the others say it is already running.
#include "lockfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The hang bound of the suite: every wait below ends long before it unless something hangs.
constexpr int kHangMs = 60000;

QProcessEnvironment tonvaleEnvironment(const QString& home, const QString& gate) {
    const QProcessEnvironment jittered = jitteredEnvironment(QStringLiteral("Tonvale.lock"), false, gate);
    // Nothing of the caller's but PATH and what the sanitizers and the slowed steps are told.
    QProcessEnvironment env;
    for (const QString& name : jittered.keys())
        if (name == QLatin1String("PATH") || name.startsWith(QLatin1String("LOCK_JITTER_")) ||
            name == QLatin1String("LD_PRELOAD") || name.endsWith(QLatin1String("SAN_OPTIONS")))
            env.insert(name, jittered.value(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

TEST(TonvaleStartedAtOnce, ExactlyOneCopyRunsOnTheFolder) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const QString home = work.filePath(QString::number(round));
        ASSERT_TRUE(QDir().mkpath(home + "/run"));
        ASSERT_TRUE(QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString gate = home + "/gate";
        const QString lockFile = home + "/.local/share/tonvale/Tonvale.lock";

        const int count = round % 3 == 2 ? 3 : 2;
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < count; ++i) {
            auto copy = std::make_unique<QProcess>();
            copy->setProcessEnvironment(tonvaleEnvironment(home, gate));
            copy->setProcessChannelMode(QProcess::MergedChannels);
            onTwoCpus(*copy);
            copy->start(QStringLiteral(TONVALE), QStringList());
            copies.push_back(std::move(copy));
        }
        // They set out together once all have come to their first step on the lock.
        QElapsedTimer waited;
        waited.start();
        while (QDir(home).entryList({"gate.*"}, QDir::Files).size() < count && waited.elapsed() < kHangMs)
            QThread::msleep(2);
        ASSERT_EQ(QDir(home).entryList({"gate.*"}, QDir::Files).size(), count) << "not every copy came to its lock";
        QFile(gate).open(QIODevice::WriteOnly);

        // Until one holds the lock and each other one has said that it is already running.
        QList<QByteArray> said(count);
        auto refused = [&](int i) { return said[i].contains("already running on the data folder"); };
        int holder = -1;
        while (waited.elapsed() < 2 * kHangMs) {
            int refusals = 0;
            for (int i = 0; i < count; ++i) {
                copies[size_t(i)]->waitForReadyRead(1);
                said[i] += copies[size_t(i)]->readAll();
                refusals += refused(i);
            }
            const qint64 holding = lockedBy(lockFile);
            holder = -1;
            for (int i = 0; i < count; ++i)
                if (copies[size_t(i)]->processId() == holding && !refused(i)) holder = i;
            if (holder >= 0 && refusals == count - 1) break;
            QThread::msleep(5);
        }
        for (auto& copy : copies) {
            copy->kill();
            copy->waitForFinished(kHangMs);
        }
        QByteArray all;
        for (int i = 0; i < said.size(); ++i) all += "---- copy " + QByteArray::number(i) + '\n' + said[i];
        ASSERT_GE(holder, 0) << "no copy holds the folder";
        int refusals = 0;
        for (int i = 0; i < said.size(); ++i) refusals += refused(i);
        ASSERT_EQ(refusals, count - 1) << "not all but one copy said the folder is in use:\n" << all.toStdString();
    }
}
