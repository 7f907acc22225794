#include "scorebounds.h"

#include "common/basic.h"
#include "common/storedtext/storedtext.h"
#include "platform/dialogs.h"
#include "student/profile/playersession.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace shell {

namespace {

QStringList stepsDown(int from, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QString::number(from - 5 * i);
    return out;
}

// Bounds the box can show: each a percentage from 0 to 100, with room for a lower bound of 0 or
// more below the upper one (a lower bound at or above the upper one is shown moved below it).
bool showable(int upper, int lower) {
    auto percent = [](int bound) { return bound >= 0 && bound <= 100; };
    return percent(upper) && percent(lower) && (lower < upper || upper >= 5);
}

// A bound as OK stores it: the text's leading number, rounded half to even.
int boundValue(const QString& text) {
    const auto v = basic::CInt(basic::Val(text));
    return v ? int(*v) : 0;
}

} // namespace

const QStringList& ScoreBoundsForm::upperItems() {
    static const QStringList items = stepsDown(100, 9);
    return items;
}

const QStringList& ScoreBoundsForm::lowerItems() {
    static const QStringList items = stepsDown(95, 10);
    return items;
}

QString ScoreBoundsForm::infoText() {
    const QString& CRLF = common::CRLF;
    return "Change the limits for the scores here." + CRLF + CRLF +
           "A score equal to or higher than the upper bound limit must be achieved to proceed to the next exercise." +
           CRLF + "A score between the lower bound and upper bound limit will alow you to repeat the exercise." + CRLF +
           "A score below the lower bound limit will have you restart from the previous exercise.";
}

void ScoreBoundsForm::load(int upperBound, int lowerBound) {
    if (!showable(upperBound, lowerBound)) {
        upperBound = tonvale::kNewPlayerUpperBound;
        lowerBound = tonvale::kNewPlayerLowerBound;
    }
    upper = upperBound;
    lower = lowerBound;
    openedLower_ = lowerBound;
    // Bounds stored the wrong way round (by hand, or imported) open already in order: OK stores
    // what the box shows, and a lower bound at the upper one cannot be marked against.
    keepOrder();
}

void ScoreBoundsForm::clickUpper(int bound) {
    upper = bound;
    keepOrder();
}

void ScoreBoundsForm::clickLower(int bound) {
    lower = bound;
    keepOrder();
}

QVector<int> ScoreBoundsForm::stepsBelowUpper() const {
    QVector<int> picks;
    auto offer = [&](int bound) {
        if (bound < upper && !picks.contains(bound)) picks << bound;
    };
    for (const QString& step : lowerItems()) offer(boundValue(step));
    offer(openedLower_);
    std::sort(picks.begin(), picks.end(), std::greater<int>());
    return picks;
}

QVector<int> ScoreBoundsForm::lowerPicks() const {
    QVector<int> picks = stepsBelowUpper();
    if (!picks.contains(lower)) {
        picks << lower;
        std::sort(picks.begin(), picks.end(), std::greater<int>());
    }
    return picks;
}

void ScoreBoundsForm::keepOrder() {
    if (upper > lower) return;
    // The highest pick of the lower box below the upper bound: for a listed upper one, the step
    // 5 below it. The box also holds the lower bound it opened on, which may be the only one
    // below an upper bound under every step (40 over 30). Where the box has none, 5 below.
    const QVector<int> below = stepsBelowUpper();
    lower = below.isEmpty() ? upper - 5 : below.first();
}

FrmScoreBounds::FrmScoreBounds(tonvale::PlayerSession& session, QWidget* owner)
    : QDialog(owner), session_(session) {
    setObjectName("frmScoreBounds");
    setWindowTitle("Score Range");
    setModal(true);

    lblInfo = new QLabel(ScoreBoundsForm::infoText(), this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setWordWrap(true);
    lblUpper = new QLabel("Specify Upper Bound.", this);
    lblUpper->setObjectName("lblUpper");
    lblLower = new QLabel("Specify Lower Bound", this);
    lblLower->setObjectName("lblLower");
    // Drop-down lists: a bound is one of the steps, or the player's own as the box opened.
    cboUpper = new QComboBox(this);
    cboUpper->setObjectName("cboUpper");
    cboUpper->addItems(ScoreBoundsForm::upperItems());
    cboLower = new QComboBox(this);
    cboLower->setObjectName("cboLower");  // filled by refresh(), below the upper bound
    lblUpper->setBuddy(cboUpper);
    lblLower->setBuddy(cboLower);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");

    auto* grid = new QGridLayout;
    grid->addWidget(lblUpper, 0, 0);
    grid->addWidget(cboUpper, 0, 1);
    grid->addWidget(lblLower, 1, 0);
    grid->addWidget(cboLower, 1, 1);
    grid->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    lblInfo->setMinimumWidth(460);

    connect(cboUpper, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (i < 0) return;
        form_.clickUpper(boundValue(cboUpper->itemText(i)));
        refresh();
    });
    connect(cboLower, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (i < 0) return;
        form_.clickLower(boundValue(cboLower->itemText(i)));
        refresh();
    });
    connect(cmdOK, &QPushButton::clicked, this, &FrmScoreBounds::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmScoreBounds::cmdCancel_Click);

    form_.load(session_.UpperBound, session_.LowerBound);
    refresh();
}

namespace {

// Shows `bound` in `box`: its item, or one put in among the steps (which run downwards) where
// the box has none. It stays there once another is picked, so the bound the box opened on can
// be picked again.
void showBound(QComboBox* box, int bound) {
    const QString text = QString::number(bound);
    int at = box->findText(text);
    if (at < 0) {
        at = 0;
        while (at < box->count() && boundValue(box->itemText(at)) > bound) ++at;
        box->insertItem(at, text);
    }
    box->setCurrentIndex(at);
}

} // namespace

void FrmScoreBounds::refresh() {
    showBound(cboUpper, form_.upper);
    QStringList picks;
    for (const int bound : form_.lowerPicks()) picks << QString::number(bound);
    QStringList listed;
    for (int i = 0; i < cboLower->count(); ++i) listed << cboLower->itemText(i);
    if (listed != picks) {
        cboLower->clear();
        cboLower->addItems(picks);
    }
    cboLower->setCurrentIndex(int(picks.indexOf(form_.lowerText())));
}

void FrmScoreBounds::cmdOK_Click() {
    session_.UpperBound = form_.upperValue();
    session_.LowerBound = form_.lowerValue();
    accept();
}

void FrmScoreBounds::cmdCancel_Click() { reject(); }

int showScoreBounds(tonvale::PlayerSession& session, QWidget* owner) {
    FrmScoreBounds dialog(session, owner);
    return platform::Dialogs::instance().runModal(dialog);
}

} // namespace shell
