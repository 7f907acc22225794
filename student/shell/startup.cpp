#include "startup.h"

#include "screenfit.h"
#include "splash.h"

#include "common/singlecopy/singlecopy.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "student/profile/playerdialog.h"
#include "student/profile/profilestore.h"

#include <QDir>

namespace shell {

QString folderInUseText(const QString& folder) {
    return QStringLiteral("Tonvale is already running on the data folder\r\n%1\r\n\r\n"
                          "A second Tonvale on the same folder would write over the players' work. Use the "
                          "Tonvale that is running, or give a second one a data folder of its own by starting "
                          "it with XDG_DATA_HOME set to another folder, for instance from a terminal:\r\n"
                          "XDG_DATA_HOME=~/second Tonvale")
        .arg(QDir::toNativeSeparators(folder));
}

std::unique_ptr<FrmTonvale> Main(const StartupOptions& options) {
    // The folder is this copy's before anything in it is touched: the temporaries below may be
    // a running copy's save in progress, and its profile is read and written from here on.
    const QString folder = platform::Paths::dataFolder();
    auto folderLock = common::claimDataFolder(folder, QStringLiteral("Tonvale"), folderInUseText(folder));
    if (!folderLock) return nullptr;
    // Saves killed half-way leave full-size hidden temporaries beside the profile.
    tonvale::ProfileStore::removeStaleTemporaries();
    auto frm = std::make_unique<FrmTonvale>(options.sound);
    // Held as long as the window lives.
    folderLock.release()->setParent(frm.get());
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
