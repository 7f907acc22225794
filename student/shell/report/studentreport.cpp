/*
 * Builds the student progress report. It reads the named player's lesson progress from the profile
 * and writes it into the scratch SQLite file student.mdb, as one Student row and one Lesson row
 * per lesson. It then reads those rows back, filtered by the saved report options, and renders
 * them as an HTML QTextDocument shown in a modal preview. StudentDatabase owns a Qt SQL connection
 * under its own name; open() probes both tables and rebuilds the file when they cannot be queried.
 * makeStudentReport must write before it reads, and any failure leaves its reason in `why` for
 * showStudentReport's message box.
 */
#include "studentreport.h"

#include "common/basic.h"
#include "common/report/reportpreview.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "student/lessons/lessoncatalogue.h"
#include "student/lessons/lessonlist.h"
#include "student/profile/profilestore.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextDocument>
#include <QVariant>
#include <atomic>
#include <cmath>

namespace report {

// ---- The player's progress --------------------------------------------------------------------

common::LessonProgressTable readPlayerProgress(const QString& playerName) {
    // Defaults for every lesson: rows 1 to 4 are "0", row 5 is the lesson's exercise count, the
    // average is 100, and nothing is completed or attempted. The table is returned as it stands if
    // the profile cannot be read.
    common::LessonProgressTable t;
    for (int i = 1; i <= kLessons; ++i) {
        for (int f = 1; f <= 4; ++f) t.LessonProgress[f][i] = QStringLiteral("0");
        t.LessonProgress[5][i] = QString::number(lessons::lessonInfo(i).exercises);
        t.CompletedLevel[i] = 0;
        t.AverageScore[i] = 100;
        t.AttemptCount[i] = 0;
    }
    const tonvale::ProfileText profile = tonvale::ProfileStore::read();
    if (profile.status != tonvale::ProfileRead::Ok) return t;

    // The lesson list's reading of a player's block, into this table.
    for (int i = 1; i <= kLessons; ++i) {
        // Once the profile is readable, rows 1 to 4 are reset to the lesson list's starting values
        // before the player's lines overwrite them, so a player absent from the profile keeps
        // these.
        t.LessonProgress[1][i] = QStringLiteral("1");
        t.LessonProgress[2][i] = QStringLiteral("0%");
        t.LessonProgress[3][i] = QStringLiteral("0%");
        t.LessonProgress[4][i] = QStringLiteral("0");
    }
    // Passed by reference to readLessonRecord for every line of the player's block, so it starts
    // at 2 and carries over from one line to the next.
    qint16 level = 2;
    if (const auto player = common::readProfilePlayer(profile.text, playerName))
        for (const common::KeyValueLine& line : player->lines) lessons::readLessonRecord(t, line.key, line.value, level);
    return t;
}

// ---- The footer -------------------------------------------------------------------------------

std::optional<double> ReportData::totalAverage() const {
    // No rows gives no value, shown as a dash instead of dividing by zero; averages of 80 and 60
    // give 70.
    if (rows.isEmpty()) return std::nullopt;
    double sum = 0;
    for (const ReportRow& r : rows) sum += r.average;
    return sum / rows.size();
}

int ReportData::totalAttempts() const {
    int sum = 0;
    for (const ReportRow& r : rows) sum += r.attempts;
    return sum;
}

// Averages each row's completedShare and scales it by 100, so shares of 0.5 and 1.0 give 75.
std::optional<double> ReportData::totalCompleted() const {
    if (rows.isEmpty()) return std::nullopt;
    double sum = 0;
    for (const ReportRow& r : rows) sum += r.completedShare();
    return sum / rows.size() * 100.0;
}

// ---- student.mdb ------------------------------------------------------------------------------

namespace {

// The schema made when the file has to be rebuilt; a Lesson row points at its Student only through
// StudentID.
const char* const kCreateStudent =
    "CREATE TABLE Student (StudentID INTEGER PRIMARY KEY AUTOINCREMENT, StudentName TEXT)";
const char* const kCreateLesson =
    "CREATE TABLE Lesson (LessonID INTEGER PRIMARY KEY AUTOINCREMENT, StudentID INTEGER, LessonNumber INTEGER, "
    "LessonName TEXT, Difficulty TEXT, TotExercises INTEGER, LLevel INTEGER, Average INTEGER, "
    "HighestLevel INTEGER, Attempts INTEGER)";
// What the report needs of each table; a file that cannot answer these is remade.
const char* const kProbeStudent = "SELECT StudentID, StudentName FROM Student LIMIT 1";
const char* const kProbeLesson =
    "SELECT LessonID, StudentID, LessonNumber, LessonName, Difficulty, TotExercises, LLevel, Average, "
    "HighestLevel, Attempts FROM Lesson LIMIT 1";

// The driver's error text is stored only when the caller asked for it.
bool run(QSqlQuery& q, QString* why) {
    if (q.exec()) return true;
    if (why) *why = q.lastError().text();
    return false;
}

bool runText(const QSqlDatabase& db, const char* sql, QString* why) {
    QSqlQuery q(db);
    if (!q.prepare(QString::fromLatin1(sql))) {
        if (why) *why = q.lastError().text();
        return false;
    }
    return run(q, why);
}

// Each StudentDatabase registers its own connection name, so two instances never reuse or remove
// each other's connection. The counter is atomic so that concurrent construction still yields
// distinct numbers.
QString uniqueConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("studentreport-%1").arg(++counter);
}

} // namespace

StudentDatabase::StudentDatabase(const QString& path) : path_(path), connection_(uniqueConnectionName()) {}

// The handle lives in its own scope so that it is released before removeDatabase; Qt warns if a
// connection is removed while a handle to it still exists.
StudentDatabase::~StudentDatabase() {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isValid()) db.close();
    }
    if (QSqlDatabase::contains(connection_)) QSqlDatabase::removeDatabase(connection_);
}

QString StudentDatabase::defaultPath() { return platform::Paths::dataFile("student.mdb"); }

// An already open connection is reused as is. Otherwise the QSQLITE connection is registered once
// under this object's name and then opened.
bool StudentDatabase::open(QString* why) {
    if (QSqlDatabase::contains(connection_)) {
        if (QSqlDatabase::database(connection_, false).isOpen()) return true;
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(path_);
    }
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // The file is kept only if it opens and both probes run; the probe errors are not reported
    // because a failed probe only triggers the rebuild.
    if (db.open() && runText(db, kProbeStudent, nullptr) && runText(db, kProbeLesson, nullptr)) return true;

    // Missing, not a database, or not ours: the file is scratch, so it is made anew.
    db.close();
    // The existing file is deleted, so the next open starts from an empty database; if it cannot
    // be deleted, the reason names the path.
    if (QFileInfo::exists(path_) && !QFile::remove(path_)) {
        if (why) *why = QStringLiteral("%1 could not be replaced.").arg(path_);
        return false;
    }
    if (!db.open()) {
        if (why) *why = db.lastError().text();
        return false;
    }
    // If creating Lesson fails after Student was made, the connection is closed, and the next
    // open() fails the probe and rebuilds the file again.
    if (runText(db, kCreateStudent, why) && runText(db, kCreateLesson, why)) return true;
    db.close();
    return false;
}

// Returns 0 both when the file cannot be opened and when no student row exists.
qint64 StudentDatabase::studentKey() {
    if (!open(nullptr)) return 0;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("SELECT StudentID FROM Student ORDER BY StudentID LIMIT 1"));
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

bool StudentDatabase::write(const QString& studentName, const common::LessonProgressTable& progress, QString* why) {
    if (!open(why)) return false;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // The whole write runs in one transaction. fail() rolls it back and returns false, with `why`
    // already set by the step that failed.
    db.transaction();
    auto fail = [&] {
        db.rollback();
        return false;
    };

    // Only the lowest StudentID is used: it is renamed in place, or inserted when the table is
    // empty, so the report always shows one student under the current name.
    qint64 key = 0;
    {
        QSqlQuery find(db);
        find.prepare(QStringLiteral("SELECT StudentID FROM Student ORDER BY StudentID LIMIT 1"));
        if (!run(find, why)) return fail();
        QSqlQuery put(db);
        if (find.next()) {
            key = find.value(0).toLongLong();
            put.prepare(QStringLiteral("UPDATE Student SET StudentName = ? WHERE StudentID = ?"));
            put.addBindValue(studentName);
            put.addBindValue(key);
            if (!run(put, why)) return fail();
        } else {
            put.prepare(QStringLiteral("INSERT INTO Student (StudentName) VALUES (?)"));
            put.addBindValue(studentName);
            if (!run(put, why)) return fail();
            key = put.lastInsertId().toLongLong();
        }
    }

    // Lesson rows are matched by LessonNumber alone and updated in place, so each report
    // overwrites the same rows instead of adding new ones.
    for (int lesson = 1; lesson <= kLessons; ++lesson) {
        QSqlQuery find(db);
        find.prepare(QStringLiteral("SELECT LessonID FROM Lesson WHERE LessonNumber = ? ORDER BY LessonID LIMIT 1"));
        find.addBindValue(lesson);
        if (!run(find, why)) return fail();
        const bool found = find.next();
        QSqlQuery put(db);
        put.prepare(found ? QStringLiteral("UPDATE Lesson SET StudentID = ?, LessonNumber = ?, LessonName = ?, "
                                           "Difficulty = ?, TotExercises = ?, LLevel = ?, Average = ?, "
                                           "HighestLevel = ?, Attempts = ? WHERE LessonID = ?")
                          : QStringLiteral("INSERT INTO Lesson (StudentID, LessonNumber, LessonName, Difficulty, "
                                           "TotExercises, LLevel, Average, HighestLevel, Attempts) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // The bind order must follow the placeholders. TotExercises comes from row 5, LLevel from
        // row 1, Average from row 3 (valInt of a value like "45%"), HighestLevel from
        // CompletedLevel and Attempts from row 4; the LessonID is bound last, and only for UPDATE.
        put.addBindValue(key);
        put.addBindValue(lesson);
        put.addBindValue(lessons::lessonTitle(lesson));
        put.addBindValue(lessons::kDifficulty);
        put.addBindValue(basic::valInt(progress.LessonProgress[5][lesson]));
        put.addBindValue(basic::valInt(progress.LessonProgress[1][lesson]));
        put.addBindValue(basic::valInt(progress.LessonProgress[3][lesson]));
        put.addBindValue(progress.CompletedLevel[lesson]);
        put.addBindValue(basic::valInt(progress.LessonProgress[4][lesson]));
        if (found) put.addBindValue(find.value(0));
        if (!run(put, why)) return fail();
    }
    // A failed commit records the database error before the rollback.
    if (db.commit()) return true;
    if (why) *why = db.lastError().text();
    return fail();
}

std::optional<ReportData> StudentDatabase::read(const ReportOptions& options, QString* why) {
    if (!open(why)) return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    ReportData data;
    QSqlQuery student(db);
    student.prepare(QStringLiteral("SELECT StudentID, StudentName FROM Student ORDER BY StudentID LIMIT 1"));
    if (!run(student, why)) return std::nullopt;
    // An empty Student table gives a report with no rows and no name, rather than a failure.
    if (!student.next()) return data;
    const qint64 key = student.value(0).toLongLong();
    data.studentName = student.value(1).toString();

    QString sql = QStringLiteral(
        "SELECT LessonNumber, LessonName, Difficulty, Average, Attempts, HighestLevel, TotExercises FROM Lesson "
        "WHERE LessonNumber > 0 AND StudentID = ?");
    // Bound values are collected in the same order as the ? marks appended to the query text.
    QVariantList values{key};
    if (const QString d = options.difficultyFilter(); !d.isEmpty()) {
        sql += QStringLiteral(" AND Difficulty = ?");
        values << d;
    }
    // Each ticked lesson adds one placeholder and its number; lessons 2 and 5 give "IN (?, ?)"
    // bound to 2 and 5.
    if (options.lessonNamed) {
        QStringList marks;
        for (int n = 1; n <= kLessons; ++n) {
            if (!options.lessons[n]) continue;
            marks << QStringLiteral("?");
            values << n;
        }
        sql += QStringLiteral(" AND LessonNumber IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    sql += QStringLiteral(" ORDER BY LessonNumber");
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!run(q, why)) return std::nullopt;
    while (q.next()) {
        ReportRow r;
        r.lesson = q.value(0).toInt();
        r.name = q.value(1).toString();
        r.difficulty = q.value(2).toString();
        r.average = q.value(3).toInt();
        r.attempts = q.value(4).toInt();
        r.highest = q.value(5).toLongLong();
        r.exercises = q.value(6).toInt();
        data.rows.push_back(r);
    }
    return data;
}

// ---- The document -----------------------------------------------------------------------------

namespace {

// An integer prints as is, so 75 becomes "75%".
QString percent(int v) { return QString::number(v) + QLatin1Char('%'); }
// An optional value prints with one decimal, such as "72.5%"; an empty one prints as an en dash.
QString percent(std::optional<double> v) {
    return v ? QString::number(*v, 'f', 1) + QLatin1Char('%') : QStringLiteral("\u2013");
}

} // namespace

// Uses the default locale's long date format, so the header follows the system language.
QString longDate(const QDate& date) { return QLocale().toString(date, QLocale::LongFormat); }

// Assembles the header, one table row per ReportRow and the totals footer as HTML. Every text
// taken from the database or the date is HTML-escaped first.
std::unique_ptr<QTextDocument> buildReportDocument(const ReportData& data, const QDate& today) {
    auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
    QString html;
    html += QStringLiteral("<html><body style=\"font-family: Arial;\">");
    // Student_Header
    html += QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                "<td>Product: Tonvale 1.0</td>"
                "<td align=\"right\">Date: %1</td></tr></table>")
                .arg(esc(longDate(today)));
    html += QStringLiteral("<p style=\"font-size: 12pt; margin-top: 14px;\">Student Name: <b>%1</b></p>")
                .arg(esc(data.studentName));
    html += QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" style=\"border-collapse: collapse;\">"
        "<tr style=\"background-color: #e8e8e8;\">"
        "<th align=\"left\" width=\"50%\">LessonName:</th><th align=\"left\" width=\"14%\">Difficulty:</th>"
        "<th align=\"right\" width=\"12%\">Average:</th><th align=\"right\" width=\"12%\">Attempts:</th>"
        "<th align=\"right\" width=\"12%\">Completed:</th></tr>");
    // LessonData_Detail
    for (const ReportRow& r : data.rows) {
        html += QStringLiteral(
                    "<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td><td align=\"right\">%4</td>"
                    "<td align=\"right\">%5</td></tr>")
                    .arg(esc(r.name), esc(r.difficulty), percent(r.average), QString::number(r.attempts),
                         percent(r.completed()));
    }
    html += QStringLiteral("</table>");
    // Student_Footer
    html += QStringLiteral("<hr/>");
    html += QStringLiteral(
                "<table cellspacing=\"0\" cellpadding=\"3\">"
                "<tr><td>Total Average</td><td align=\"right\"><b>%1</b></td></tr>"
                "<tr><td>Total Attempts</td><td align=\"right\"><b>%2</b></td></tr>"
                "<tr><td>Total Completed</td><td align=\"right\"><b>%3</b></td></tr>"
                "<tr><td>Number of Lessons</td><td align=\"right\"><b>%4</b></td></tr></table>")
                .arg(percent(data.totalAverage()), QString::number(data.totalAttempts()),
                     percent(data.totalCompleted()), QString::number(data.lessonCount()));
    html += QStringLiteral("</body></html>");

    auto doc = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    doc->setHtml(html);
    // Laid out on the printed page's own text area (in the document's pixels), so printing
    // scales it onto the page instead of adding margins of its own inside the page's.
    const QRectF area = common::ReportPreview::pageLayout().paintRect(QPageLayout::Point);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, 96 dpi is assumed.
    const qreal dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    doc->setPageSize(area.size() * dpi / 72.0);
    return doc;
}

// The options are loaded first; the progress is written and then read back, so the filters apply
// to fresh rows. It returns nullptr with `why` set if either step fails.
std::unique_ptr<QTextDocument> makeStudentReport(const QString& playerName, QString* why) {
    const ReportOptions options = loadReportOptions();
    const common::LessonProgressTable progress = readPlayerProgress(playerName);
    StudentDatabase db(StudentDatabase::defaultPath());
    if (!db.write(playerName, progress, why)) return nullptr;
    const std::optional<ReportData> data = db.read(options, why);
    if (!data) return nullptr;
    return buildReportDocument(*data, reportToday());
}

void showStudentReport(const QString& playerName, QWidget* owner) {
    QString why;
    // The wait cursor is restored before any message box or preview appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QTextDocument> doc = makeStudentReport(playerName, &why);
    QApplication::restoreOverrideCursor();
    if (!doc) {
        platform::Dialogs::instance().messageBox("The student report could not be made." + common::CRLF + why,
                                                 platform::OkOnly | platform::Exclamation, "Student Report", owner);
        return;
    }
    // The preview takes over the document, and runModal blocks until it is closed.
    common::ReportPreview preview(std::move(doc), QStringLiteral("Student Report"), owner);
    preview.setObjectName(QStringLiteral("rptStudentReport"));
    preview.runModal();
}

} // namespace report
