#include "startup.h"

#include "screenfit.h"
#include "splash.h"

#include "common/singlecopy/singlecopy.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "student/profile/playerdialog.h"
#include "student/profile/profilestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace shell {

namespace {

// `text` as one word of a command line typed into a terminal.
QString shellWord(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:=-]+$"));
    if (plain.match(text).hasMatch()) return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString folderInUseText(const QString& folder) {
    // The program as it was started here: a build's Tonvale is on no one's PATH.
    return QStringLiteral("Tonvale is already running on the data folder\r\n%1\r\n\r\n"
                          "A second Tonvale on the same folder would write over the players' work. Use the "
                          "Tonvale that is running, or give a second one a data folder of its own by starting "
                          "it with XDG_DATA_HOME set to another folder, for instance from a terminal:\r\n"
                          "XDG_DATA_HOME=~/second %2")
        .arg(QDir::toNativeSeparators(folder), shellWord(QCoreApplication::applicationFilePath()));
}

QString folderWithoutLockText() {
    return QStringLiteral("Tonvale starts all the same, but it cannot tell whether another Tonvale works on this "
                          "folder too. Where saving in this folder fails as well, each save that fails says so, "
                          "and Tonvale keeps what it could not save until it closes.");
}

std::unique_ptr<FrmTonvale> Main(const StartupOptions& options) {
    // The folder is this copy's before anything in it is touched: the temporaries below may be
    // a running copy's save in progress, and its profile is read and written from here on.
    const QString folder = platform::Paths::dataFolder();
    common::FolderStart claim =
        common::claimDataFolder(folder, QStringLiteral("Tonvale"), folderInUseText(folder), folderWithoutLockText());
    if (!claim.goOn) return nullptr;
    // Saves killed half-way leave full-size hidden temporaries beside the profile.
    tonvale::ProfileStore::removeStaleTemporaries();
    auto frm = std::make_unique<FrmTonvale>(options.sound);
    // Held as long as the window lives: its closing save is its last write there.
    if (claim.lock) claim.lock.release()->setParent(frm.get());
    frm->Form_Load(options.hookName);
    showInsideScreen(*frm, frm->size());

    frm->CloseMIDI();
    if (options.showSplash) {
        FrmSplash splash(frm->sound(), platform::Paths::shareFile("fugue7.mid"), frm.get());
        platform::Dialogs::instance().runModal(splash);
    }
    frm->OpenMIDI();

    tonvale::PlayerDialog::showPlayerDialog(frm.get());
    frm->afterPlayerChoice();
    return frm;
}

} // namespace shell
