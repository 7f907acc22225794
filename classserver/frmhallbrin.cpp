/*
 * The main window of a class server shows the class database's roster as a tree on the left and
 * the selected node's contents as a list on the right, and its menus, toolbar and popup all lead
 * to the same handlers. Form_Load claims the data folder, puts a fresh working copy in place,
 * fills both views and starts listening. New and Open replace the database and then start a poll
 * of the student programs; pollDone rebuilds the views and decides whether the document counts as
 * changed. Every handler shares DatabasePath, DataChanged and polling_, and while a poll runs the
 * commands that would replace or save the database are disabled or return at once. A close stops a
 * running poll first, then offers to save, then waits for the server's shut-down before the window
 * lets itself close.
 */
#include "frmhallbrin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <utility>

#include "classdatabase.h"
#include "classreport.h"
#include "classserver.h"
#include "common/about/frmabout.h"
#include "common/helpwindow.h"
#include "common/report/reportpreview.h"
#include "common/singlecopy/singlecopy.h"
#include "common/storedtext/storedtext.h"
#include "common/windowplacement.h"
#include "frmclass.h"
#include "frmconfig.h"
#include "frmconnections.h"
#include "pictures.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "profileimport.h"
#include "reportoptions.h"
#include "roster.h"
#include "serverconfig.h"

namespace classserver {
namespace {

// Filters come in pairs of a description and a pattern, separated by '|'. Save As offers only this
// pair, so the dialog never proposes a kept-work name there.
const QString kDatabaseFilter = QStringLiteral("(*.mdb)|*.mdb");
// Open also shows the kept copies of work that was never saved, which the start-up, New and
// Open notices point to, by this name.
const QString kKeptWorkType = QStringLiteral("Kept work (*.mdb.bak)");
// The class database pair comes first and the kept-work pair second, so Open lists class databases
// by default.
const QString kOpenFilter = kDatabaseFilter + "|" + kKeptWorkType + QStringLiteral("|*.mdb.bak");

// A file of the type Open lists as kept work.
bool isKeptWorkName(const QString& path) { return path.endsWith(QStringLiteral(".mdb.bak"), Qt::CaseInsensitive); }

// Gathers what the About box shows: a title, the version numbers 2, 3 and 0, lines of text joined
// with CRLF, and the emblem at 96 by 60.
common::AboutText hallbrinAbout() {
    const QString CRLF = common::CRLF;
    common::AboutText about;
    about.title = QStringLiteral("Hallbrin");
    about.major = 2;
    about.minor = 3;
    about.revision = 0;
    about.description = QStringLiteral("Hallbrin Version 2.3") + CRLF + QStringLiteral("The class server for Tonvale") +
                        CRLF + QStringLiteral("Copyright (C) the Tonvale authors.") + CRLF +
                        QStringLiteral("All rights reserved.");
    about.disclaimer = CRLF + QStringLiteral("Warning: this computer program is protected by copyright law") + CRLF +
                       QStringLiteral("and international treaties. Unauthorized reproduction or") + CRLF +
                       QStringLiteral("distribution of this program, or any portion of it, may result") + CRLF +
                       QStringLiteral("in severe civil and criminal penalties, and will be prosecuted") + CRLF +
                       QStringLiteral("to the maximum extent possible under the law.") + CRLF +
                       QStringLiteral("Classroom copies are licensed per site.");
    about.icon = hallbrinEmblem(QSize(96, 60));
    return about;
}

// Where work that was not saved went, and how to get it back.
QString keptNotice(const QString& what, const QString& path) {
    // The dialog lists class databases first: the notice says where the kept file shows.
    return what + QStringLiteral(" It is kept in\n%1\nOpen it with File > Open... (choose \"%2\" as the type of "
                                 "file) and keep it with File > Save As...")
                      .arg(path, kKeptWorkType);
}

} // namespace

// The constructor only builds widgets and connects signals. Claiming the folder, making the
// database, listening and filling the views all wait for Form_Load.
frmHallbrin::frmHallbrin(const Options& options, QWidget* parent)
    : QMainWindow(parent), options_(options) {
    setObjectName(QStringLiteral("frmHallbrin"));
    setWindowTitle(QStringLiteral("Hallbrin 2.1"));
    // An empty option falls back to the platform's folder. Both folders are set before anything
    // else, because every path helper below is built from them.
    dataFolder_ = options.dataFolder.isEmpty() ? platform::Paths::dataFolder() : options.dataFolder;
    shareFolder_ = options.shareFolder.isEmpty() ? platform::Paths::shareFolder() : options.shareFolder;
    // openHelp can be replaced. By default it splits the page's path into a folder and a file name
    // for the help window, and F1 and Help Contents do nothing while it is empty.
    openHelp = [this](const QString& page) {
        const QFileInfo file(page);
        common::HelpWindow::showPage(file.absolutePath(), file.fileName(), QStringLiteral("Hallbrin Help"), this);
    };

    // The poll works against this server. Both are children of the window, so Qt deletes them
    // along with it.
    server_ = new ClassServer(this);
    poll_ = new ClassPoll(*server_, this);
    connect(poll_, &ClassPoll::finished, this, &frmHallbrin::pollDone);
    connect(poll_, &ClassPoll::progress, this, &frmHallbrin::pollProgress);
    // The only place where mayClose_ is set: once the server reports its shut-down finished,
    // close() runs again and closeEvent accepts it.
    connect(server_, &ClassServer::shutdownFinished, this, [this] {
        mayClose_ = true;
        close();
    });

    tvwLesson = new RosterTree(this);
    tvwLesson->setObjectName(QStringLiteral("tvwLesson"));
    tvwLesson->setContextMenuPolicy(Qt::CustomContextMenu);
    // A drop on the tree goes to moveStudent, which decides whether the drop is a real move.
    tvwLesson->onDrop = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) { moveStudent(dragged, target); };
    // rebuilding_ is raised while UpdateTreeView refills the tree or moveStudent reparents an
    // item. The current-item changes those steps cause then do not refresh the list one step at a
    // time.
    connect(tvwLesson, &QTreeWidget::currentItemChanged, this, [this] {
        if (!rebuilding_) tvwLesson_NodeClick();
    });
    connect(tvwLesson, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The popup edits or reports on the selected class.
        if (nodeTag(tvwLesson->currentItem()) == QLatin1String("class"))
            mnuPopup->popup(tvwLesson->viewport()->mapToGlobal(at));
    });
    // collapsed_ keeps the keys of nodes the teacher collapsed, so a rebuild expands every other
    // node. The guard stops the rebuild's own clear and expand from altering that set.
    connect(tvwLesson, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) {
        if (!rebuilding_) collapsed_.insert(nodeKey(n));
    });
    connect(tvwLesson, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) {
        if (!rebuilding_) collapsed_.remove(nodeKey(n));
    });
    lvwLesson = new QTreeWidget(this);
    lvwLesson->setObjectName(QStringLiteral("lvwLesson"));
    // The list is flat: no branch decoration and rows of one height.
    lvwLesson->setRootIsDecorated(false);
    lvwLesson->setUniformRowHeights(true);
    lvwLesson->setHeaderLabels({QString()});  // the list sets its columns by what it shows
    // The filter sits on the viewport, so eventFilter sees mouse presses in the list before the
    // list handles them.
    lvwLesson->viewport()->installEventFilter(this);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("picSplit"));
    splitter->addWidget(tvwLesson);
    splitter->addWidget(lvwLesson);
    splitter->setChildrenCollapsible(false);
    // Only the list grows when the window widens. The sizes 260 and 640 add up to the 900 pixels
    // that resize() gives the window below.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    setCentralWidget(splitter);

    buildMenus();
    buildToolbar();
    statusBar()->setObjectName(QStringLiteral("sbStatus"));
    // The label takes the whole status bar, with a stretch of 1. It carries a poll's progress, the
    // poll's result, kept-work notices and the closing message.
    lblRefresh = new PollStatusLabel(statusBar());
    statusBar()->addPermanentWidget(lblRefresh, 1);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &frmHallbrin::mnuHelpContents_Click);
    // Esc is enabled only by setPolling while a poll runs, so at any other time the key reaches
    // the widgets as usual.
    stopPoll_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopPoll_->setEnabled(false);
    connect(stopPoll_, &QShortcut::activated, this, &frmHallbrin::stopPolling);
    resize(900, 600);
    // Nothing keeps the window's place between starts, and a window manager puts a second one
    // where the first leaves room, which on a school screen may be below its edge: it opens
    // inside the screen's available area (frame and status bar included), centred, on every start.
    common::placeWhenShown(*this);
}

// The report preview is deleted only if it still exists. setPolling(false) then restores the
// application's override cursor if a poll had set it; Qt stacks that cursor, so one set needs
// exactly one restore.
frmHallbrin::~frmHallbrin() {
    if (rptStudentScores) delete rptStudentScores.data();
    poll_->stop(StopReason::Shutdown);
    setPolling(false);
}

void frmHallbrin::buildMenus() {
    QMenuBar* bar = menuBar();
    // Each action takes the object name given here, so menu items can be looked up by the same
    // names as the menus.
    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) {
        QAction* a = menu->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };

    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileNew = item(mnuFile, "mnuFileNew", QStringLiteral("&New"));
    mnuFileOpen = item(mnuFile, "mnuFileOpen", QStringLiteral("&Open..."));
    mnuFileSave = item(mnuFile, "mnuFileSave", QStringLiteral("&Save..."));
    mnuFileSaveAs = item(mnuFile, "mnuFileSaveAs", QStringLiteral("Save &As..."));
    space1 = separator(mnuFile, "space1");
    mnuFilePageSetup = item(mnuFile, "mnuFilePageSetup", QStringLiteral("Page Set&up"));
    mnuFilePreview = item(mnuFile, "mnuFilePreview", QStringLiteral("Print Pre&view"));
    mnuFilePrint = item(mnuFile, "mnuFilePrint", QStringLiteral("&Print"));
    space2 = separator(mnuFile, "space2");
    mnuFileExit = item(mnuFile, "mnuFileExit", QStringLiteral("&Exit"));
    // Page setup, preview, print and their separator exist but are hidden. The second separator
    // stays visible, so the menu reads New to Save As, a line, then Exit.
    for (QAction* hidden : {space1, mnuFilePageSetup, mnuFilePreview, mnuFilePrint}) hidden->setVisible(false);

    mnuEdit = bar->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditEdit = item(mnuEdit, "mnuEditEdit", QStringLiteral("&Edit..."));
    mnuEditEdit->setEnabled(false);  // the list enables it while a class is shown

    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuViewConnections = item(mnuView, "mnuViewConnections", QStringLiteral("&Connections..."));
    mnuViewReport = item(mnuView, "mnuViewReport", QStringLiteral("Re&port..."));
    space3 = separator(mnuView, "space3");
    mnuRefresh = item(mnuView, "mnuRefresh", QStringLiteral("&Refresh!"));

    mnuConfig = bar->addMenu(QStringLiteral("&Configure"));
    mnuConfig->setObjectName(QStringLiteral("mnuConfig"));
    mnuConfigNetwork = item(mnuConfig, "mnuConfigNetwork", QStringLiteral("&Network..."));
    mnuConfigReport = item(mnuConfig, "mnuConfigReport", QStringLiteral("Customize &Report..."));
    mnuConfigClass = item(mnuConfig, "mnuConfigClass", QStringLiteral("&Classroom"));
    mnuConfigClass->setVisible(false);

    mnuGetData = bar->addAction(QStringLiteral("&Get Data!"));
    mnuGetData->setObjectName(QStringLiteral("mnuGetData"));
    mnuGetData->setVisible(false);

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpContents = item(mnuHelp, "mnuHelpContents", QStringLiteral("&Help Contents..."));
    space4 = separator(mnuHelp, "space4");
    mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", QStringLiteral("&About..."));

    // Shown only at the pointer, never in the menu bar.
    mnuPopup = new QMenu(QStringLiteral("Popup"), this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    // The popup's two items reuse the Edit and Report handlers, connected below.
    mnuPopupEdit = item(mnuPopup, "mnuPopupEdit", QStringLiteral("&Edit..."));
    mnuPopupReport = item(mnuPopup, "mnuPopupReport", QStringLiteral("Re&port..."));

    connect(mnuFileNew, &QAction::triggered, this, &frmHallbrin::mnuFileNew_Click);
    connect(mnuFileOpen, &QAction::triggered, this, &frmHallbrin::mnuFileOpen_Click);
    connect(mnuFileSave, &QAction::triggered, this, &frmHallbrin::mnuFileSave_Click);
    // Save As returns whether it saved; offerToSave and saveKeptWorkFirst use that result, and
    // this menu connection ignores it.
    connect(mnuFileSaveAs, &QAction::triggered, this, [this] { mnuFileSaveAs_Click(); });
    connect(mnuFileExit, &QAction::triggered, this, &frmHallbrin::mnuFileExit_Click);
    connect(mnuEditEdit, &QAction::triggered, this, &frmHallbrin::mnuEditEdit_Click);
    connect(mnuViewConnections, &QAction::triggered, this, &frmHallbrin::mnuViewConnections_Click);
    connect(mnuViewReport, &QAction::triggered, this, &frmHallbrin::mnuViewReport_Click);
    connect(mnuRefresh, &QAction::triggered, this, &frmHallbrin::mnuRefresh_Click);
    connect(mnuConfigNetwork, &QAction::triggered, this, &frmHallbrin::mnuConfigNetwork_Click);
    connect(mnuConfigReport, &QAction::triggered, this, &frmHallbrin::mnuConfigReport_Click);
    connect(mnuHelpContents, &QAction::triggered, this, &frmHallbrin::mnuHelpContents_Click);
    connect(mnuHelpAbout, &QAction::triggered, this, &frmHallbrin::mnuHelpAbout_Click);
    connect(mnuPopupEdit, &QAction::triggered, this, &frmHallbrin::mnuEditEdit_Click);
    connect(mnuPopupReport, &QAction::triggered, this, &frmHallbrin::mnuViewReport_Click);
}

void frmHallbrin::buildToolbar() {
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    // picture is an index into imgLessons. An entry whose picture is 0 becomes a separator.
    struct Button { const char* key; int picture; const char* tip; };
    const Button buttons[] = {
        {"New", 14, "New class database"},
        {"Open", 15, "Open a class database"},
        {"Save", 16, "Save the class database"},
        {"", 0, ""},
        {"Report", 17, "Class score report"},
    };
    for (const Button& b : buttons) {
        QAction* a = nullptr;
        if (b.picture) {
            a = Toolbar1->addAction(imgLessons(b.picture), QLatin1String(b.tip));
        } else {
            a = Toolbar1->addSeparator();  // the button without key or action only spaces the others
        }
        // Toolbar1_ButtonClick dispatches on the key stored as the action's data. The separator's
        // key is empty, so it matches nothing.
        a->setData(QLatin1String(b.key));
        // With its key empty, the separator is named Toolbar1_Button4.
        a->setObjectName(QStringLiteral("Toolbar1_") + (*b.key ? QLatin1String(b.key) : QLatin1String("Button4")));
        // toolbarButtons keeps the table's order: 0 New, 1 Open, 2 Save, 3 the separator, 4
        // Report. setPolling and applyReportRule reach buttons by these indices, so reordering the
        // table breaks them.
        toolbarButtons << a;
    }
    // actionTriggered fires for every action on the toolbar, and the handler sorts them by key.
    connect(Toolbar1, &QToolBar::actionTriggered, this, &frmHallbrin::Toolbar1_ButtonClick);
}

// A key that matches none of the four names, such as the separator's, does nothing.
void frmHallbrin::Toolbar1_ButtonClick(QAction* button) {
    const QString key = button->data().toString();
    if (key == QLatin1String("New")) mnuFileNew_Click();
    else if (key == QLatin1String("Open")) mnuFileOpen_Click();
    else if (key == QLatin1String("Save")) mnuFileSave_Click();
    else if (key == QLatin1String("Report")) mnuViewReport_Click();
}

QString frmHallbrin::workingCopyPath() const { return dataFolder_ + "/" + kWorkingCopyName; }
QString frmHallbrin::serverConfigPath() const { return dataFolder_ + "/" + kServerConfigFile; }
QString frmHallbrin::reportConfigPath() const { return dataFolder_ + "/" + kReportConfigFile; }
QString frmHallbrin::helpPage() const { return shareFolder_ + QStringLiteral("/help/hallbrin.html"); }
// This compares the path text with workingCopyPath(). Form_Load and New set DatabasePath from that
// same function, so the two match.
bool frmHallbrin::isWorkingCopy() const { return DatabasePath == workingCopyPath(); }
bool frmHallbrin::isKeptWork() const { return isKeptWorkName(DatabasePath); }

// Returns 0 whenever the server is not listening.
quint16 frmHallbrin::listeningPort() const { return server_->isListening() ? server_->port() : 0; }

void frmHallbrin::showMessage(const QString& text, const QString& title) {
    platform::Dialogs::instance().messageBox(text, platform::OkOnly | platform::Exclamation, title, this);
}

// Returns false only when the folder claim says not to go on. In that case no database, view or
// listener has been set up.
bool frmHallbrin::Form_Load() {
    // The folder is this copy's before its working copy is touched: a second start would set
    // the running one's class database aside under it and start another in its place.
    common::FolderStart claim = common::claimDataFolder(
        dataFolder_, QStringLiteral("Hallbrin"),
        QStringLiteral("Hallbrin is already running on the data folder\n%1\n\nA second Hallbrin on the same "
                       "folder would set aside the class database that the first one works in. Use the "
                       "Hallbrin that is running.")
            .arg(QDir::toNativeSeparators(dataFolder_)),
        QStringLiteral("Hallbrin starts all the same, but it cannot tell whether another Hallbrin works on this "
                       "folder too."));
    if (!claim.goOn) return false;
    // Held as long as the window lives: it is destroyed after the shut-down wait, once nothing
    // more is written to default.mdb.
    if (claim.lock) claim.lock.release()->setParent(this);

    // On failure makeWorkingCopy fills why; backup and kept receive notices to show. DatabasePath
    // names the working copy even when making it failed, so the views show whatever that path
    // holds.
    QString why, backup, kept;
    const bool made = makeWorkingCopy(shareFolder_ + "/" + kTemplateName, workingCopyPath(), &why, &backup, &kept);
    DatabasePath = workingCopyPath();

    UpdateTreeView();
    UpdateListView();

    // Listening comes before anything is said: student programs that start meanwhile connect
    // once and do not try again.
    const quint16 port = options_.port ? *options_.port : quint16(readServerPort(serverConfigPath()));
    // A port given in the options wins over the one read from the server configuration file.
    const ListenResult listening = server_->listen(port, options_.address);
    if (!made) showMessage(why, QStringLiteral("Class Database"));
    if (!backup.isEmpty()) showMessage(backup, QStringLiteral("Class Database"));
    if (!kept.isEmpty())
        showMessage(keptNotice(QStringLiteral("The work of the last session was not saved."), kept),
                    QStringLiteral("Class Database"));
    // The listening result is reported after the database notices, so a busy port's network dialog
    // comes last.
    tellListening(listening, port);
    return true;
}

// A busy port opens the network dialog so the teacher can choose another port. Any other failure
// is only reported, and success says nothing.
void frmHallbrin::tellListening(ListenResult result, quint16 port) {
    switch (result) {
    case ListenResult::Listening:
        return;
    case ListenResult::PortInUse:
        showMessage(QStringLiteral("Port in use. Please choose another."), QStringLiteral("Connection Error"));
        mnuConfigNetwork_Click();
        return;
    case ListenResult::Failed:
        showMessage(QStringLiteral("Unable to listen on port ") + QString::number(port), QStringLiteral("Connection Error"));
        return;
    }
}

// ---- Roster --------------------------------------------------------------------------------

void frmHallbrin::UpdateTreeView() {
    // With nothing selected, the rebuild aims for the root node's key with student id 0.
    QString key = QStringLiteral("PRoot");
    qint64 student = 0;
    // The selection is remembered by key and student id, because clear() deletes the items
    // themselves.
    if (QTreeWidgetItem* selected = tvwLesson->currentItem()) {
        key = nodeKey(selected);
        student = nodeStudentId(selected);
    }
    rebuilding_ = true;
    tvwLesson->setUpdatesEnabled(false);
    // The drop highlight is set to none before clear() deletes the items it may point at.
    tvwLesson->setDropHighlight(nullptr);
    tvwLesson->clear();
    QTreeWidgetItem* root = addRosterNodes(tvwLesson, DatabasePath);
    // Every node with children is expanded unless its key is in collapsed_, so nodes that are new
    // after a poll show open.
    for (QTreeWidgetItemIterator it(tvwLesson); *it; ++it)
        if ((*it)->childCount() > 0 && !collapsed_.contains(nodeKey(*it))) (*it)->setExpanded(true);
    // If the old node is gone, for example a class removed by the poll, the root becomes the
    // selection.
    QTreeWidgetItem* selected = tvwLesson->findNode(key, student);
    if (!selected) selected = root;
    tvwLesson->setCurrentItem(selected);
    tvwLesson->setUpdatesEnabled(true);
    tvwLesson->scrollToItem(selected);
    // The selection changes made during the rebuild were skipped by the guard, so the report rule
    // is applied here. Callers refresh the list themselves with UpdateListView.
    rebuilding_ = false;
    applyReportRule();
}

void frmHallbrin::UpdateListView() {
    tvwLesson->setDropHighlight(nullptr);
    lvwLesson->setUpdatesEnabled(false);
    lvwLesson->clear();
    const QTreeWidgetItem* node = tvwLesson->currentItem();
    const QString tag = nodeTag(node);
    // The list's columns follow the tag of the selected tree node and are set even when no node is
    // selected.
    setRosterColumns(lvwLesson, tag);
    if (node) fillRosterList(lvwLesson, node, DatabasePath);
    lvwLesson->setUpdatesEnabled(true);
    // Only a class shows Edit enabled here. eventFilter can still enable it later, when the list
    // of a product is clicked.
    mnuEditEdit->setEnabled(tag == QLatin1String("class"));
}

void frmHallbrin::tvwLesson_NodeClick() {
    applyReportRule();
    UpdateListView();
}

// The report commands act on a class: the selected one, or the selected student's.
void frmHallbrin::applyReportRule() {
    const QString tag = nodeTag(tvwLesson->currentItem());
    const bool on = tag == QLatin1String("class") || tag == QLatin1String("student");
    mnuViewReport->setEnabled(on);
    // Index 4 is the Report toolbar button.
    toolbarButtons.at(4)->setEnabled(on);
    mnuPopupReport->setEnabled(on);
    mnuConfigReport->setEnabled(on);
}

// Any press in the list enables Edit exactly when the tree shows a product. A right click on a
// product's list selects the row under the pointer and opens the popup, and consuming the event
// keeps the list from handling that click itself.
bool frmHallbrin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvwLesson->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click in the list of a product makes its classes editable.
        const bool product = nodeTag(tvwLesson->currentItem()) == QLatin1String("product");
        mnuEditEdit->setEnabled(product);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (product && mouse->button() == Qt::RightButton) {
            // mnuEditEdit_Click reads its class from the row chosen here.
            if (QTreeWidgetItem* row = lvwLesson->itemAt(mouse->position().toPoint())) lvwLesson->setCurrentItem(row);
            mnuPopup->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmHallbrin::moveStudent(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    // Every way out ends in finish, so the list and the report commands match the tree even after
    // a refused drop.
    auto finish = [this] {
        UpdateListView();
        applyReportRule();
    };
    const QString tag = nodeTag(dragged);
    if (!dragged || !target || tag == QLatin1String("root") || tag == QLatin1String("product")) return finish();
    // Only into a class of the dragged node's own product.
    QTreeWidgetItem* product = dragged->parent() ? dragged->parent()->parent() : nullptr;
    if (!target->parent() || target->parent() != product) return finish();
    if (dragged == target) return finish();
    if (tag != QLatin1String("student") || nodeTag(target) != QLatin1String("class")) return finish();

    const int classId = nodeClassId(target);
    // When the student is dropped on its own class, nothing is written and DataChanged stays as it
    // is. The tree only re-adds the item.
    if (nodeClassId(dragged) != classId) {
        // If the document is kept work and the teacher agrees to Save As, DatabasePath then names
        // the new file, and the move is written there.
        if (!saveKeptWorkFirst(QStringLiteral("Move"))) return finish();
        QString why;
        if (!setStudentClass(DatabasePath, nodeStudentId(dragged), classId, &why)) {
            showMessage(QStringLiteral("%1 could not be moved: %2").arg(dragged->text(0), why),
                        QStringLiteral("Class Database"));
            return finish();
        }
        DataChanged = true;
    }
    // The reparenting is guarded so that its selection change does not trigger tvwLesson_NodeClick
    // halfway through; finish refreshes afterwards.
    rebuilding_ = true;
    dragged->parent()->removeChild(dragged);
    target->addChild(dragged);
    // The item's class id is updated so that later moves, edits and reports read the new class.
    dragged->setData(0, ClassIdRole, classId);
    target->setExpanded(true);
    tvwLesson->setCurrentItem(dragged);
    rebuilding_ = false;
    finish();
}

// ---- Poll ----------------------------------------------------------------------------------

// While a poll runs nothing may replace, rename or save the database it writes into; Refresh!
// (and Esc) stop it, and Exit and the window's close stop it before they go on.
void frmHallbrin::setPolling(bool polling) {
    // Calling this with the state it already has does nothing. That keeps each override-cursor set
    // matched by exactly one restore.
    if (polling == polling_) return;
    polling_ = polling;
    if (polling) QApplication::setOverrideCursor(Qt::BusyCursor);
    else QApplication::restoreOverrideCursor();
    // New, Open, Save, Save As, Connections and the first three toolbar buttons follow the poll.
    // Report stays available.
    for (QAction* a : {mnuFileNew, mnuFileOpen, mnuFileSave, mnuFileSaveAs, mnuViewConnections, toolbarButtons.at(0),
                       toolbarButtons.at(1), toolbarButtons.at(2)})
        a->setEnabled(!polling);
    stopPoll_->setEnabled(polling);
}

// Refresh! works as a toggle: while a poll runs, it stops that poll instead of starting another.
void frmHallbrin::mnuRefresh_Click() {
    if (shutdownStarted_) return;
    if (poll_->isRunning()) {
        stopPolling();
        return;
    }
    if (!saveKeptWorkFirst(QStringLiteral("Refresh"))) return;
    startPoll(PollOccasion::Command::Refresh);
}

// occasion_ records the command, the file and the programs known before the poll. Progress texts
// and describePoll read it.
void frmHallbrin::startPoll(PollOccasion::Command command) {
    occasion_.command = command;
    occasion_.file = DatabasePath;
    occasion_.before = pollPrograms_;
    setPolling(true);
    // The status starts at 0 of 0 until the poll reports its first progress.
    lblRefresh->setPlainStatus(pollProgressText(occasion_, 0, 0));
    poll_->start(DatabasePath);
}

// The teacher stops waiting: what has come is imported, the rest is not waited for. Once
// only imports are left, a second stop ends those too.
void frmHallbrin::stopPolling() { poll_->stop(StopReason::Escape); }

void frmHallbrin::pollProgress(int answered, int asked) {
    // Progress is shown only while the window counts a poll running and at least one program was
    // asked; until then the 0 of 0 text stays.
    if (polling_ && asked > 0) lblRefresh->setPlainStatus(pollProgressText(occasion_, answered, asked));
}

void frmHallbrin::pollDone(const PollReport& report) {
    UpdateTreeView();
    UpdateListView();
    // New and Open start from what they put in place; a Refresh makes the document unsaved only
    // when it changed the class database.
    if (std::exchange(clearChangedAfterPoll_, false)) DataChanged = false;
    else if (report.changed) DataChanged = true;
    // The cursor and the commands come back only after the views show what was imported.
    setPolling(false);

    lblRefresh->setStatus(describePoll(report, occasion_));
    // The programs known after this poll become the next occasion's before.
    pollPrograms_ = knownByName(report, occasion_.before);
    if (!report.failures.isEmpty()) {
        QString text = QStringLiteral("The results of these student programs could not be imported:");
        for (const PollReport::Note& n : report.failures)
            text += QStringLiteral("\n%1: %2").arg(n.computer.isEmpty() ? QStringLiteral("(no name)") : n.computer, n.error);
        showMessage(text, QStringLiteral("Refresh"));
    }
    emit pollFinished(report);
    // closeAfterPoll_ is set only by closeEvent. The close is queued so it runs after this slot
    // returns; closeEvent then finds no poll running and goes on to the save question.
    if (std::exchange(closeAfterPoll_, false)) QTimer::singleShot(0, this, [this] { close(); });
}

// ---- Documents -----------------------------------------------------------------------------

QString frmHallbrin::rootText() const {
    // The root node's caption, or the database's file name while the tree is empty.
    QTreeWidgetItem* root = tvwLesson->topLevelItemCount() ? tvwLesson->topLevelItem(0) : nullptr;
    return root ? root->text(0) : QFileInfo(DatabasePath).fileName();
}

void frmHallbrin::setRootText(const QString& path) {
    // Only the caption changes; the tree is not rebuilt.
    if (tvwLesson->topLevelItemCount()) tvwLesson->topLevelItem(0)->setText(0, QFileInfo(path).fileName());
}

bool frmHallbrin::offerToSave() {
    // Only the working copy is asked about, and only once it has changed. Other databases take
    // every change directly, so callers just go on.
    if (!isWorkingCopy() || !DataChanged) return true;
    const int answer = platform::Dialogs::instance().messageBox(QStringLiteral("Do you want to Save ") + rootText(),
                                                                platform::YesNo, QStringLiteral("Save File"), this);
    // No lets the caller go on. Yes goes on only if Save As really saved.
    return answer != platform::AnsYes || mnuFileSaveAs_Click();
}

// A database name from the file dialog, with ".mdb" added to a name typed without one; empty
// when the dialog was cancelled or the instructor keeps an existing file.
QString frmHallbrin::askDatabaseName(bool save) {
    platform::Dialogs& dialogs = platform::Dialogs::instance();
    // Both dialogs open in the folder of the current database.
    const QString folder = QFileInfo(DatabasePath).absolutePath();
    const QString suffix = QStringLiteral("mdb");
    QString path = save ? dialogs.saveFileName(QStringLiteral("Save As"), kDatabaseFilter, folder, this, suffix)
                        : dialogs.openFileName(QStringLiteral("Open"), kOpenFilter, folder, this, suffix);
    if (path.isEmpty()) return QString();
    // A suffix is added only when the name has none: "week3" becomes "week3.mdb", while
    // "x.mdb.bak" keeps its suffix "bak".
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".mdb");
        // The dialog asked about the name as typed, not about this one.
        if (save && QFileInfo::exists(path) &&
            dialogs.messageBox(QFileInfo(path).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?"),
                               platform::YesNo | platform::Exclamation, QStringLiteral("Save As"),
                               this) != platform::AnsYes)
            return QString();
    }
    return QFileInfo(path).absoluteFilePath();
}

void frmHallbrin::mnuFileNew_Click() {
    // New is ignored while a poll runs or shut-down has begun.
    if (polling_ || shutdownStarted_) return;
    if (!offerToSave()) return;
    QString why, backup, kept;
    if (!makeWorkingCopy(shareFolder_ + "/" + kTemplateName, workingCopyPath(), &why, &backup, &kept)) {
        // When the copy cannot be made, DatabasePath and the views stay as they were.
        showMessage(why + QStringLiteral("\nThe class database stays as it is."), QStringLiteral("New"));
        return;
    }
    if (!backup.isEmpty()) showMessage(backup, QStringLiteral("New"));
    if (!kept.isEmpty())
        showMessage(keptNotice(QStringLiteral("The work in default.mdb was not saved."), kept), QStringLiteral("New"));
    // DatabasePath moves to the working copy only once the copy has been made.
    DatabasePath = workingCopyPath();
    setRootText(DatabasePath);
    // pollDone then marks the fresh database unchanged, whatever the poll imports into it.
    clearChangedAfterPoll_ = true;
    startPoll(PollOccasion::Command::New);
}

void frmHallbrin::mnuFileOpen_Click() {
    if (polling_ || shutdownStarted_) return;
    if (!offerToSave()) return;
    const QString path = askDatabaseName(false);
    if (path.isEmpty()) return;
    QString why;
    // The working copy itself is refused. When it is the current document the steps below remove
    // its files, which would remove the very file just chosen.
    if (sameFile(path, workingCopyPath())) {
        showMessage(QStringLiteral("%1 is the class server's working copy. Open a class database saved under a "
                                   "name of its own.")
                        .arg(QFileInfo(path).fileName()),
                    QStringLiteral("Open"));
        return;
    }
    // The file is checked before anything is set aside, so a wrong choice leaves everything as it
    // was.
    if (!isClassDatabase(path, &why)) {
        showMessage(QStringLiteral("%1 cannot be opened as a class database.\n%2").arg(QFileInfo(path).fileName(), why),
                    QStringLiteral("Open"));
        return;
    }
    if (isWorkingCopy()) {
        // What was not saved is kept aside before the working copy goes; a copy that cannot be
        // kept stays where it is, and the next start or New keeps it.
        QString warning;
        const QString kept = keepWorkingCopy(workingCopyPath(), shareFolder_ + "/" + kTemplateName, &warning);
        if (!warning.isEmpty()) {
            showMessage(warning, QStringLiteral("Open"));
        } else {
            if (!kept.isEmpty())
                showMessage(keptNotice(QStringLiteral("The work in default.mdb was not saved."), kept),
                            QStringLiteral("Open"));
            // The working copy's files are removed only when keeping it raised no warning.
            removeDatabaseFiles(workingCopyPath());
        }
    }
    DatabasePath = path;
    setRootText(DatabasePath);
    // Kept work runs no poll, so no pollDone will rebuild the views; this branch rebuilds them
    // itself.
    if (isKeptWork()) {
        // Kept work opens as it was kept, for the teacher to look at: no poll runs into it.
        DataChanged = false;
        UpdateTreeView();
        UpdateListView();
        lblRefresh->setStatus(keptWorkOpened(path));
        showMessage(QStringLiteral("%1 is kept work. It opens as it was kept and stays so until you save it under a "
                                   "name of its own with File > Save As...: no student program was asked, and "
                                   "Refresh!, moving a student or editing a class ask to save it first.")
                        .arg(QFileInfo(path).fileName()),
                    QStringLiteral("Open"));
        return;
    }
    // pollDone then marks the opened database unchanged and rebuilds the views.
    clearChangedAfterPoll_ = true;
    startPoll(PollOccasion::Command::Open);
}

void frmHallbrin::mnuFileSave_Click() {
    // For any other database Save does nothing: moves, edits and polls write straight into that
    // file.
    if (isWorkingCopy() || isKeptWork()) mnuFileSaveAs_Click();
}

bool frmHallbrin::saveKeptWorkFirst(const QString& title) {
    // Returns true at once for anything but kept work. Otherwise it returns true only after Yes
    // and a successful Save As, so the caller goes on in the newly saved file.
    if (!isKeptWork()) return true;
    const int answer = platform::Dialogs::instance().messageBox(
        QStringLiteral("%1 is kept work, which stays as it was kept.\nDo you want to save it under a name of its own "
                       "(Save As) and go on there?")
            .arg(rootText()),
        platform::YesNo | platform::Question, title, this);
    return answer == platform::AnsYes && mnuFileSaveAs_Click();
}

bool frmHallbrin::mnuFileSaveAs_Click() {
    // While a poll runs, Save As returns false without asking, so the callers that depend on it do
    // not go on.
    if (polling_) return false;
    const QString target = askDatabaseName(true);
    if (target.isEmpty()) return false;
    if (sameFile(target, workingCopyPath())) {
        showMessage(QStringLiteral("%1 is the class server's working copy, which the next start replaces. Choose "
                                   "another name.")
                        .arg(QFileInfo(target).fileName()),
                    QStringLiteral("Save As"));
        return false;
    }
    // Kept-work names are refused even when the teacher types one in.
    if (isKeptWorkName(target)) {
        showMessage(QStringLiteral("%1 is a name of kept work, which is never replaced. Choose a name of its own.")
                        .arg(QFileInfo(target).fileName()),
                    QStringLiteral("Save As"));
        return false;
    }
    // Saving under the current name copies nothing; only the path and the caption are set again.
    if (!sameFile(target, DatabasePath)) {
        QString why;
        if (!copyDatabase(DatabasePath, target, &why)) {
            showMessage(QStringLiteral("The class database could not be saved as %1.\n%2").arg(target, why),
                        QStringLiteral("Save As"));
            return false;
        }
        // Saved under its name, the working copy is gone until New or the next start.
        if (isWorkingCopy()) removeDatabaseFiles(workingCopyPath());
    }
    // DataChanged is left as it is. offerToSave and closeEvent ask about it only while the working
    // copy is the document, and it no longer is.
    DatabasePath = target;
    setRootText(DatabasePath);
    return true;
}

// Exit is the window's close: one question about unsaved work, with Cancel, asked there.
void frmHallbrin::mnuFileExit_Click() {
    // Once shut-down has begun, Exit does nothing; the server's signal ends the window.
    if (shutdownStarted_) return;
    close();
}

void frmHallbrin::closeEvent(QCloseEvent* event) {
    // mayClose_ is set only when the server has finished shutting down.
    if (mayClose_) {
        event->accept();
        return;
    }
    // Every other close is refused here. Any real closing happens later, through the server's
    // shutdownFinished signal.
    event->ignore();
    if (shutdownStarted_) return;
    // A poll stops as Esc stops it: no one more is asked, what has come is imported, and the
    // close goes on after that. Should it then be cancelled, the views and the status bar show
    // what was imported.
    if (poll_->isRunning()) {
        closeAfterPoll_ = true;
        poll_->stop(StopReason::Close);
        return;
    }
    // Cancel keeps the window open, and so does a Yes whose Save As did not save.
    if (isWorkingCopy() && DataChanged) {
        const int answer = platform::Dialogs::instance().messageBox(
            QStringLiteral("Do you want to Save ") + rootText(), platform::YesNoCancel, QStringLiteral("Save File"), this);
        if (answer == platform::AnsCancel) return;
        if (answer == platform::AnsYes && !mnuFileSaveAs_Click()) return;
    }
    // From here on the close cannot be cancelled. The report is closed, every menu and the toolbar
    // are disabled, and the server starts shutting down.
    shutdownStarted_ = true;
    if (rptStudentScores) rptStudentScores->close();
    for (QAction* a : menuBar()->actions()) a->setEnabled(false);
    Toolbar1->setEnabled(false);
    // Each student program that hangs up updates the waiting count in the status bar.
    connect(server_, &ClassServer::clientDisconnected, this, &frmHallbrin::showClosing);
    server_->beginShutdown();
    showClosing();
}

// Shut-down waits, one deadline at most, for the student programs to hang up; the teacher sees
// for what.
void frmHallbrin::showClosing() {
    // Does nothing outside shut-down or once the close is allowed.
    if (!shutdownStarted_ || mayClose_) return;
    const int n = server_->clientCount();
    // With 1 client the text reads "waiting for 1 student program…", with 3 "waiting for 3 student
    // programs…", and with none just "Closing...".
    lblRefresh->setPlainStatus(n == 0 ? QStringLiteral("Closing...")
                                      : QStringLiteral("Closing: waiting for %1 student %2\u2026")
                                            .arg(QLocale().toString(n), QLatin1String(n == 1 ? "program" : "programs")));
}

// ---- Dialogs -------------------------------------------------------------------------------

void frmHallbrin::mnuEditEdit_Click() {
    QTreeWidgetItem* selected = tvwLesson->currentItem();
    const QString tag = nodeTag(selected);
    // For a class node the id comes from the node itself. For a product node it comes from the
    // list's chosen row, and the product's name from the tree.
    int classId = -1;
    QString product;
    if (tag == QLatin1String("class")) {
        classId = nodeClassId(selected);
        product = selected->parent() ? selected->parent()->text(0) : QString();
    } else if (tag == QLatin1String("product")) {
        // The class of the list's chosen row.
        QTreeWidgetItem* row = lvwLesson->currentItem();
        if (!row) return;
        classId = row->data(0, ClassIdRole).toInt();
        product = selected->text(0);
    } else {
        return;
    }
    if (!saveKeptWorkFirst(QStringLiteral("Edit"))) return;
    FrmClass dialog(DatabasePath, classId, product, this);
    // Only an accepted dialog marks the database changed. It refreshes the list, not the tree.
    if (platform::Dialogs::instance().runModal(dialog) != QDialog::Accepted) return;
    DataChanged = true;
    UpdateListView();
}

void frmHallbrin::mnuViewConnections_Click() {
    // The connections dialog cannot be opened while a poll runs.
    if (polling_) return;
    FrmConnections dialog(*server_, DatabasePath, this);
    platform::Dialogs::instance().runModal(dialog);
}

QTreeWidgetItem* frmHallbrin::reportClassNode() const {
    QTreeWidgetItem* selected = tvwLesson->currentItem();
    const QString tag = nodeTag(selected);
    if (tag == QLatin1String("class")) return selected;
    // For a student, the report covers the student's class.
    if (tag == QLatin1String("student")) return selected->parent();
    return nullptr;
}

void frmHallbrin::mnuViewReport_Click() {
    QTreeWidgetItem* cls = reportClassNode();
    if (!cls) return;
    QString text;
    // An empty or unreadable Report.cfg is replaced by the default text, which is written back so
    // Customize Report finds it.
    common::ReadTextFile(reportConfigPath(), text);
    if (text.isEmpty()) {
        text = defaultReportText();
        if (!common::WriteTextFile(reportConfigPath(), text))
            // The status bar's room is the Refresh's: this is told in a box of its own.
            showMessage(QStringLiteral("Report.cfg could not be written; the report uses the default options."),
                        QStringLiteral("Student Scores"));
    }
    // The options are looked up by the class's caption in the tree.
    const ClassOptions options = findClassOptions(text, cls->text(0));
    ReportFilter filter;
    filter.level = options.hasLevel ? options.level : QString();
    filter.lessonFilter = options.anyLesson;
    filter.lessons = options.lessons;
    // ReportLevel keeps the level last used, so Customize Report opens with it.
    ReportLevel = filter.level;

    ClassReport report;
    QString why;
    if (!loadClassReport(DatabasePath, nodeClassId(cls), filter, &report, &why)) {
        showMessage(QStringLiteral("The report could not be read from the class database.\n") + why,
                    QStringLiteral("Student Scores"));
        return;
    }
    // A new report replaces any open preview, so at most one is shown.
    if (rptStudentScores) delete rptStudentScores.data();
    rptStudentScores = new common::ReportPreview(classReportDocument(report, today()), QStringLiteral("Student Scores"), this);
    rptStudentScores->setObjectName(QStringLiteral("rptStudentScores"));
    // The next report's Export PDF... proposes the folder of this one's.
    if (!exportFolder_.isEmpty()) rptStudentScores->setExportFolder(exportFolder_);
    connect(rptStudentScores, &common::ReportPreview::pdfExported, this,
            [this](const QString& path) { exportFolder_ = QFileInfo(path).absolutePath(); });
    // Closing the preview deletes it, so the checks before each delete find it gone.
    rptStudentScores->setAttribute(Qt::WA_DeleteOnClose);
    rptStudentScores->show();
}

void frmHallbrin::mnuConfigNetwork_Click() {
    // The dialog gets a callback that listens again on a chosen port with the same address and
    // reports the server's error text.
    FrmConfig dialog(
        serverConfigPath(),
        [this](quint16 port, QString* why) {
            const ListenResult result = server_->listen(port, options_.address);
            if (why) *why = server_->listenErrorText();
            return result;
        },
        this);
    // The dialog's Help opens the main help page.
    dialog.onHelp = [this] { mnuHelpContents_Click(); };
    platform::Dialogs::instance().runModal(dialog);
}

void frmHallbrin::mnuConfigReport_Click() {
    QTreeWidgetItem* cls = reportClassNode();
    if (!cls) return;
    // The dialog edits the options of the class that the report would cover.
    FrmReportOptions dialog(reportConfigPath(), cls->text(0), ReportLevel, this);
    platform::Dialogs::instance().runModal(dialog);
}

void frmHallbrin::mnuHelpAbout_Click() {
    common::FrmAbout about(hallbrinAbout(), this);
    platform::Dialogs::instance().runModal(about);
}

void frmHallbrin::mnuHelpContents_Click() {
    // Does nothing while openHelp is empty.
    if (openHelp) openHelp(helpPage());
}

} // namespace classserver
