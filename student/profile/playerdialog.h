#pragma once
// frmPlayer: lists the players of the profile file, adds and deletes players and logs one in.
#include "profilestore.h"

#include <QDialog>
#include <QString>
#include <QVector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tonvale {

// The dialog's logic, without widgets. `owner` places the password questions and owns the
// message boxes.
class PlayerForm {
public:
    explicit PlayerForm(QWidget* owner = nullptr) : owner_(owner) {}

    void load();                           // Form_Load
    void clickList(int index);             // lbxNames_Click (-1: nothing selected)
    void changeName(const QString& text);  // txtName_Change
    void clickAdd();                       // cmdAdd_Click
    void clickDelete();                    // cmdDelete_Click
    void clickOk();                        // cmdOK_Click
    void clickCancel();                    // cmdCancel_Click
    // Writes the list (SaveProfiles), taking out of the file the player `deleted` names, if
    // any, as just deleted from the list; False when it could not be written.
    bool SaveProfiles(const QString& deleted = QString());

    QStringList names() const;
    QString selectedName() const;

    // What the widgets show.
    // The list and the name and password of each player: the file's players as the file stood
    // at the last step, then the players added here and not written yet (no block).
    QVector<PlayerEntry> players;
    int selected = -1;
    QString nameText;              // txtName
    bool okEnabled = false;
    bool deleteEnabled = false;
    bool addEnabled = false;
    bool viewEnabled = false;
    // Closed by OK (accepted) or Cancel.
    bool closed = false;
    bool accepted = false;
    // The profile as read when the dialog opened (a dialog whose read failed never writes).
    // A save takes out of the file only the player its Delete removed from the list, never
    // one the list does not show: the file may have gained blocks since it was read.
    ProfileText profile;

private:
    // SaveProfiles, telling the user what a failure left undone (`deleted`: the player the
    // write was to remove, if any).
    bool saveList(const QString& deleted);

    // Puts the list in step with the profile as it stands now: the players the file holds, each
    // with the password of their block now, then the players added here that it does not hold;
    // the same name stays selected. False when the file has meanwhile gained a name added here:
    // that player is the file's now, the added one is dropped, and the name is told and selected.
    // Every Add, OK, Delete and password check is decided on that list, never on an older one.
    bool inStepWithFile();
    enum class Asked { Matched, Cancelled, Stopped };
    // Asks for the password of `name`, the selected player, until the answer is the one the
    // file holds now (any letter case; `masterToo`: or the master password) or is cancelled.
    // Stopped: the list, put in step after an answer, no longer lets the step go on (the name
    // was added here and the file gained it, or the player has gone from the file).
    // *given: the last answer.
    Asked askPassword(const QString& name, bool masterToo, QString* given);
    void tellNameExists();

    QWidget* owner_;
    QString lastFailure_;
};

class PlayerDialog : public QDialog {
    Q_OBJECT
public:
    explicit PlayerDialog(QWidget* owner = nullptr);

    // Form_Load then the modal showing, through the dialogs service. True when a player
    // logged in.
    static bool showPlayerDialog(QWidget* owner = nullptr);

    void load();  // Form_Load
    PlayerForm& form() { return form_; }
    void reject() override;  // Escape and the close button: Cancel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void after();  // refresh, then close when the form says so

    PlayerForm form_;
    bool refreshing_ = false;
    QListWidget* lbxNames_;
    QLineEdit* txtName_;
    QPushButton* cmdAdd_;
    QPushButton* cmdDelete_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
    QPushButton* cmdReport_;
    QPushButton* cmdCustReport_;
};

} // namespace tonvale
