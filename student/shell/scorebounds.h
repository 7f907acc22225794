#pragma once
// frmScoreBounds ("Score Range"): the player's upper and lower score bounds, picked from two
// drop-down lists in steps of 5. OK changes only the session's bounds; the profile gets
// them at its next save.
// A bound that is not one of the steps (a new player's profile holds 89 and 79) is shown as
// it is, an item of its box besides the steps, and OK keeps it: shown as a step, it was not
// the bound a test was marked against, and OK untouched wrote the step back.
// The lower box offers only bounds below the upper one shown: a pick at or above it could only
// be moved without a word.
#include <QDialog>
#include <QStringList>
#include <QVector>

class QComboBox;
class QLabel;
class QPushButton;

namespace tonvale { class PlayerSession; }

namespace shell {

// The dialog's logic, without widgets: the bound each box shows.
class ScoreBoundsForm {
public:
    // "100" down to "60", and "95" down to "50": index i holds 100 - 5i and 95 - 5i.
    static const QStringList& upperItems();
    static const QStringList& lowerItems();
    static QString infoText();

    // Form_Load: shows the bounds as they are, listed or not; a lower bound at or above the
    // upper one is shown moved below it. Bounds outside 0 to 100, or with no room for a lower
    // bound of 0 or more below the upper one (0 and 0, or what a stored text that is no number
    // reads as), open as a new player's.
    void load(int upperBound, int lowerBound);
    // The lower box's items, highest first: its steps and the lower bound it opened on, those
    // below the upper bound; and the lower bound shown, where it is none of them.
    QVector<int> lowerPicks() const;
    // cboUpper_Click / cboLower_Click, with the bound picked: the lower bound stays below the
    // upper one, whatever the bounds the box opened on.
    void clickUpper(int bound);
    void clickLower(int bound);

    QString upperText() const { return QString::number(upper); }
    QString lowerText() const { return QString::number(lower); }
    // What OK stores.
    int upperValue() const { return upper; }
    int lowerValue() const { return lower; }

    int upper = 0;
    int lower = 0;

private:
    void keepOrder();
    // The lower box's steps and the lower bound it opened on, those below the upper bound,
    // highest first.
    QVector<int> stepsBelowUpper() const;

    int openedLower_ = 0;  // the lower bound the box opened on, one of its picks from then on
};

class FrmScoreBounds : public QDialog {
    Q_OBJECT
public:
    explicit FrmScoreBounds(tonvale::PlayerSession& session, QWidget* owner = nullptr);

    ScoreBoundsForm& form() { return form_; }
    void cmdOK_Click();
    void cmdCancel_Click();

    QLabel* lblInfo;
    QLabel* lblUpper;
    QLabel* lblLower;
    QComboBox* cboUpper;
    QComboBox* cboLower;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void refresh();  // the form's bounds into the boxes

    tonvale::PlayerSession& session_;
    ScoreBoundsForm form_;
};

// Options > Score Settings: runs the dialog modally over owner, through the dialogs service.
int showScoreBounds(tonvale::PlayerSession& session, QWidget* owner);

} // namespace shell
