/*
 * Tests ImportRun against a real test database through RecordingHost, a host that records every
 * text, prompt and progress event the run reports. Each test writes an input file into a temporary
 * folder, adjusts the profile and host, calls start() once or twice, and then checks the table
 * rows, log, info text, report lines, progress events and transaction level. The stored function
 * SP_T inserts each line before raising on the value BAD, so a failed line's row goes away only
 * through a rollback. Several tests run the same input both batched and line by line with runOnce
 * and require compareOutcomes to find the two outcomes identical.
 */
#include "framework/ImportRun.h"
#include "support/LoopbackProxy.h"
#include "support/TestSupport.h"
#include "tools/untStokImport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace kelvra;

namespace {

// A window as the run sees it: texts it reads and everything it reports.
class RecordingHost final : public RunHost
{
public:
    // The getters below return these as they stand. The user code is non-empty and the decimal ","
    // differs from the grouping ".", so the user and symbol checks pass unless a test changes
    // them.
    QString conn, user = "TEST", file, decimal = ",", grouping = ".";
    // Entries are {column name, procedure parameter, checked}, one per file column in order; only
    // checked entries are bound from their column.
    FieldLayout layout;
    // logLines gets every log text except the closing report, messages gets each message(),
    // confirmations gets each prompt, and events gets bar start, reset and counter texts in the
    // order they came.
    QStringList logLines, messages, confirmations, events;
    // A preset value, so a test can tell whether the run set the info text or left it.
    QString info = "önceki";
    // What every confirm() returns; false declines the prompt.
    bool answer = true;
    // Counts saveSettings calls: 1 after a run has passed its checks, 0 when a check refused it.
    int saves = 0;
    int pumps = 0;
    // Holds the value of steps at each pump, which tells which line the pump came before.
    QList<int> pumpedAtStep;
    int steps = 0;
    // Runs inside each pump, where tests swap symbols, cut the connection or ask for a stop at a
    // chosen step.
    std::function<void()> onPump;

    QString connText() const override { return conn; }
    QString userCode() const override { return user; }
    QString fileName() const override { return file; }
    QString decimalSymbol() const override { return decimal; }
    QString groupingSymbol() const override { return grouping; }
    FieldLayout fieldLayout() const override { return layout; }
    // Runs after each save; one test deletes the input file here, between the checks and the read.
    std::function<void()> onSave;
    void saveSettings() override
    {
        ++saves;
        if (onSave)
            onSave();
    }
    void clearLog() override { logLines.clear(); }
    QStringList report; // the run's closing report (summary, files of rejected lines), tested on its own
    // Lines with one of the three report prefixes go to report, the rest to logLines, so log
    // comparisons never hold file names or timings.
    void log(const QString& text) override
    {
        if (text.startsWith(u"Özet : ") || text.startsWith(u"Hatalı Satırlar : ") ||
            text.startsWith(u"Hata Listesi : "))
            report << text;
        else
            logLines << text;
    }
    void setInfo(const QString& text) override { info = text; }
    void progressBarStart(int lines) override { events << QString("start %1").arg(lines); }
    void progressBarStep() override { ++steps; }
    void progressBarReset() override { events << "reset"; }
    void setLineCounter(const QString& text) override { events << "counter " + text; }
    void processMessages() override
    {
        ++pumps;
        pumpedAtStep << steps;
        if (onPump)
            onPump();
    }
    bool dry = false;
    // When empty, stopRequested is false.
    std::function<bool()> stop;
    // Holds the summary of the last runEnded call; empty means the run never reported an end.
    std::optional<RunSummary> ended;
    bool dryRun() const override { return dry; }
    bool stopRequested() const override { return stop && stop(); }
    void runEnded(const RunSummary& summary) override { ended = summary; }
    void message(const QString& text) override { messages << text; }
    bool confirm(const QString& text) override
    {
        confirmations << text;
        return answer;
    }
};

} // namespace

// A Qt Test fixture: each private slot is a test function, and a slot ending in _data supplies the
// rows of the test with the same name.
class tst_ImportRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void allOrNothing_data();
    void allOrNothing();
    void skipFailingLinesKeepsGoodLinesAndDropsBadOnesWhole();
    void unsetParametersTakeTheirDefaults();
    void lineFailingWhileBoundLeavesNothingToTheNext_data();
    void lineFailingWhileBoundLeavesNothingToTheNext();
    void checksRefuseBeforeAnythingIsWritten_data();
    void checksRefuseBeforeAnythingIsWritten();
    void checkedItemTheProcedureLacksFailsTheFirstLine();
    void numberNormalisationFollowsTheEditsAtEachLine();
    void numbersTakeTheLocalesDecimalSeparator_data();
    void numbersTakeTheLocalesDecimalSeparator();
    void messagesPumpedEvery100Lines();
    void lineCounterEvery50Lines();
    void failingCommitIsNotASuccess();
    void abortAfterBeginRollsBackWithItsOwnLog();
    void vanishedInputFileStopsAfterTheStartLine();
    void connectionLostMidRun_data();
    void connectionLostMidRun();

    void summaryGivesTheRunsFigures_data();
    void summaryGivesTheRunsFigures();
    void dryRunLogsEveryFailingLineAndWritesNothing_data();
    void dryRunLogsEveryFailingLineAndWritesNothing();
    void rejectFileHoldsTheFailedLinesAsRead_data();
    void rejectFileHoldsTheFailedLinesAsRead();
    void rejectFilesNeverReplaceEarlierOnes();
    void noRejectFileWithoutFailedLines();
    void stopMidRunWritesNothing_data();
    void stopMidRunWritesNothing();
    void missingParametersAreNamedBeforeTheConfirmation_data();
    void missingParametersAreNamedBeforeTheConfirmation();

    void batchedRunReportsFailingLinesAsLineByLine_data();
    void batchedRunReportsFailingLinesAsLineByLine();
    void batchGoesToTheServerInOneTripPerPump();
    void batchCarriesEveryValueUnchanged();
    void batchKeepsTheParametersOwnTypes();
    void tripOutlastingTheTimeOutGoesOnLineByLine();
    void returnValueReadPerLineInsideABatch();
    void stockImportReportsExistingItemsInFileOrder();
    void lineReadsWhatTheLineBeforeWrote();
    void stepFailingBeforeTheTripRunsAfterTheLinesBeforeIt();

private:
    // Writes in.txt, the file host.file points at after init.
    void writeInput(const QByteArray& bytes);
    // What a run showed and left: everything the host saw, the rejected lines' files, the table.
    struct Outcome
    {
        QStringList log, report, events;
        // rows holds the table's "k=v" pairs joined by commas in key order.
        QString info, rows;
        int steps = 0;
        QList<int> pumpedAtStep;
        // true only if the run reported an end that counted as completed.
        bool completed = false;
    };
    // Runs the current profile once with the given lineByLine setting on a cleared table, collects
    // an Outcome, and puts the host back as it was.
    Outcome runOnce(bool lineByLine, const QString& table = QStringLiteral("t"));
    // Fails the current test where the two outcomes differ.
    void compareOutcomes(const Outcome& batched, const Outcome& lineByLine);
    // Makes SP_T note the trip of each call; tripSizes then gives the calls per trip, in file order.
    void recordTrips();
    // Gives the number of calls in each trip, ordered by the first key of the trip.
    QString tripSizes() const;
    // Tests compare this with QString() when the table is empty.
    QString rows() const { return db->query("SELECT string_agg(k || '=' || v, ',' ORDER BY k) FROM t"); }

    // Recreated by init for each test, so table t and SP_T start fresh.
    std::unique_ptr<test::TestDatabase> db;
    std::unique_ptr<test::TempFolder> folder;
    RecordingHost host;
    ImportProfile profile;
    // The run opens this connection itself; tests check afterwards whether it is still open.
    db::Connection conn;
    // Bound to conn under the name "spDo", which shows up in parameter errors such as "spDo:
    // Parameter '@YOK' not found".
    std::unique_ptr<db::ProcedureCommand> spDo;
};

// A Turkish default locale makes "," the decimal separator that normalised numbers are given.
void tst_ImportRun::initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

// Runs before each test function and rebuilds the database, folder, host and profile. Assigning a
// fresh RecordingHost also drops any hooks left by the previous test.
void tst_ImportRun::init()
{
    db = std::make_unique<test::TestDatabase>();
    // A procedure that writes, then raises on a bad value: a failing line must leave nothing behind.
    db->query(R"(
        CREATE TABLE t (k varchar PRIMARY KEY, v varchar, n varchar);
        CREATE FUNCTION "SP_T"("@K" varchar DEFAULT NULL, "@V" varchar DEFAULT 'dflt', "@N" varchar DEFAULT NULL)
        RETURNS integer LANGUAGE plpgsql AS $$
        BEGIN
          INSERT INTO t VALUES ("@K", "@V", "@N");
          IF "@V" = 'BAD' THEN RAISE EXCEPTION 'Geçersiz değer : %', "@K"; END IF;
          RETURN 0;
        END $$;)");
    folder = std::make_unique<test::TempFolder>();
    host = RecordingHost();
    host.conn = db->connectionString();
    host.file = folder->file("in.txt");
    // K and V are bound from their columns; N is unchecked, so by default the third column reaches
    // no parameter.
    host.layout = {{"K", "@K", true}, {"V", "@V", true}, {"N", "@N", false}};
    profile = ImportProfile();
    profile.confirmation = "Başlansın mı?";
    profile.startText = "Test Başladı";
    profile.procedure = "SP_T;1";
    // A run is refused with "K Zorunlu.!" when the layout leaves @K unchecked.
    profile.mandatory = {{"@K"}, false, "K Zorunlu.!"};
    spDo = std::make_unique<db::ProcedureCommand>(conn, "spDo");
}

// The command is released before the connection it was built on is closed.
void tst_ImportRun::cleanup()
{
    spDo.reset();
    conn.close();
}

void tst_ImportRun::writeInput(const QByteArray& bytes) { folder->write("in.txt", bytes); }

// Columns: input bytes, expected rows, expected logLines and expected info. The duplicate-key
// row's error text comes from the server, so allOrNothing checks that row by prefix and ignores
// its listed log.
void tst_ImportRun::allOrNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("info");
    // CRLF line ends, and every line is committed together.
    QTest::newRow("all lines written") << QByteArray("a;1\r\nb;2\r\nc;3\r\n") << "a=1,b=2,c=3"
                                       << QStringList{"Test Başladı", "Aktarım Tamamlandı."} << "Aktarım Tamamlandı.";
    // c fails, a and b are rolled back with it, and d and e are never sent. The log ends with the
    // error and the failing line's raw text.
    QTest::newRow("failing line rolls back the lines before it")
        << QByteArray("a;1\r\nb;2\r\nc;BAD\r\nd;4\r\ne;5") << ""
        << QStringList{"Test Başladı", "Hata : Geçersiz değer : c", "Satır : c;BAD"} << "Hata : Geçersiz değer : c";
    // The second "a" violates the primary key, which rolls back the first "a" too.
    QTest::newRow("duplicate key fails the second") << QByteArray("a;1\na;2\n") << ""
                                                   << QStringList{"Test Başladı"} << "";
    // An empty file still logs the start and end texts and counts as completed.
    QTest::newRow("empty file commits an empty transaction")
        << QByteArray() << "" << QStringList{"Test Başladı", "Aktarım Tamamlandı."} << "Aktarım Tamamlandı.";
    // Blank lines are skipped; only "a;1" reaches the procedure.
    QTest::newRow("empty lines are skipped") << QByteArray("\r\na;1\r\n\r\n") << "a=1"
                                             << QStringList{"Test Başladı", "Aktarım Tamamlandı."}
                                             << "Aktarım Tamamlandı.";
    // A separator inside quotes belongs to the field, and a doubled quote reads as one quote, so
    // the key is "a;b" and the value x"y.
    QTest::newRow("quoted field with separator") << QByteArray("\"a;b\";\"x\"\"y\"") << "a;b=x\"y"
                                                 << QStringList{"Test Başladı", "Aktarım Tamamlandı."}
                                                 << "Aktarım Tamamlandı.";
}

void tst_ImportRun::allOrNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, rows);
    QFETCH(QStringList, log);
    QFETCH(QString, info);
    writeInput(file);
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(this->rows(), rows);
    // This row's message depends on the server, so only its shape is compared: the error at index
    // 1, the failing line's raw text at index 2, and info equal to the error.
    if (QTest::currentDataTag() == QByteArray("duplicate key fails the second")) {
        QCOMPARE(host.logLines.size(), 3);
        QVERIFY(host.logLines[1].startsWith("Hata : "));
        QCOMPARE(host.logLines[2], QString("Satır : a;2"));
        QCOMPARE(host.info, host.logLines[1]);
    } else {
        QCOMPARE(host.logLines, log);
        QCOMPARE(host.info, info);
    }
    // Every outcome ends with the bar reset, one save, no open transaction and the connection
    // still open.
    QCOMPARE(host.events.last(), QString("reset"));
    QCOMPARE(host.saves, 1);
    QCOMPARE(conn.transactionLevel(), 0);
    QVERIFY(conn.isOpen()); // the link stays connected after the run
}

// With SkipFailingLines each failing line is rolled back alone: b and d leave no row, while a and
// c are committed.
void tst_ImportRun::skipFailingLinesKeepsGoodLinesAndDropsBadOnesWhole()
{
    profile.mode = TransactionMode::SkipFailingLines;
    profile.beginBeforePrepare = true;
    writeInput("a;1\nb;BAD\nc;3\nd;BAD\n");
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(rows(), QString("a=1,c=3"));
    QCOMPARE(host.logLines, (QStringList{"Test Başladı", "Hata : Geçersiz değer : b", "Satır : b;BAD",
                                         "Hata : Geçersiz değer : d", "Satır : d;BAD", "Aktarım Tamamlandı."}));
    QCOMPARE(host.info, QString("Aktarım Tamamlandı."));
}

void tst_ImportRun::unsetParametersTakeTheirDefaults()
{
    // All three columns are bound here, so missing trailing fields are what leaves parameters
    // unset.
    host.layout = {{"K", "@K", true}, {"V", "@V", true}, {"N", "@N", true}};
    // "b" sets @V but not @N; "c" sets neither: nothing of the line before reaches the procedure.
    writeInput("a;x;5\nb;y\nc\nd;;\n");
    ImportRun(profile, host, conn, *spDo).start();
    // "b" has no third field, so @N is NULL and not a's 5; "c" has only a key, so @V takes its
    // default 'dflt'; "d;;" passes two empty strings, which are not defaults.
    QCOMPARE(db->query("SELECT string_agg(k || '=' || v || '/' || coalesce(n, 'NULL'), ',' ORDER BY k) FROM t"),
             QString("a=x/5,b=y/NULL,c=dflt/NULL,d=/"));
}

// The same failure is checked in batched, line-by-line and dry modes.
void tst_ImportRun::lineFailingWhileBoundLeavesNothingToTheNext_data()
{
    QTest::addColumn<bool>("lineByLine");
    QTest::addColumn<bool>("dry");
    QTest::newRow("batched") << false << false;
    QTest::newRow("line by line") << true << false;
    QTest::newRow("dry run") << false << true;
}

void tst_ImportRun::lineFailingWhileBoundLeavesNothingToTheNext()
{
    QFETCH(bool, lineByLine);
    QFETCH(bool, dry);
    // The third column names a parameter the procedure lacks: "a" fails after its @V was assigned, and "b", which
    // sets no @V, must not carry it.
    profile.mode = TransactionMode::SkipFailingLines;
    profile.lineByLine = lineByLine;
    host.dry = dry;
    // @YOK is checked but SP_T has no such parameter, so binding line "a" fails after its @V has
    // been set to 5.
    host.layout = {{"K", "@K", true}, {"V", "@V", true}, {"YOK", "@YOK", true}};
    writeInput("a;5;x\nb\n");
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.logLines.value(1), QString("Hata : spDo: Parameter '@YOK' not found"));
    // A dry run rolls back everything, including line "b".
    if (dry)
        QCOMPARE(rows(), QString());
    else
        QCOMPARE(rows(), QString("b=dflt"));
}

// Each row names the setting a test changes and the message prefix the run must show. An empty
// message means every check passed and the run reached its confirmation, which is answered No.
void tst_ImportRun::checksRefuseBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << "file" << "Dosya Bulunamadı.!";
    QTest::newRow("a folder is no file") << "folder" << "Dosya Bulunamadı.!";
    QTest::newRow("empty user code") << "user" << "Kullanıcı Bilgisi Boş Geçilemez.!";
    QTest::newRow("blank symbols") << "symbols" << "Ondalık ve Basamak Simgeleri Boş Geçilemez.!";
    QTest::newRow("one symbol for both") << "samesymbols" << "Ondalık ve Basamak Simgeleri Aynı Olamaz.!";
    QTest::newRow("tool check after user code") << "toolcheck" << "Araç Kontrolü.!";
    QTest::newRow("mandatory item unchecked") << "mandatory" << "K Zorunlu.!";
    QTest::newRow("connection refused") << "connect" << "Veri Tabanına Bağlanılamadı.! Hata : ";
    QTest::newRow("check after connecting") << "afterconnect" << "Bağlandıktan Sonra.!";
    QTest::newRow("answered No") << "no" << "";
}

void tst_ImportRun::checksRefuseBeforeAnythingIsWritten()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    writeInput("a;1\n");
    // Turns the decimal and grouping symbol checks on for every row.
    profile.checkSymbols = true;
    if (change == "file")
        host.file = folder->file("yok.txt");
    if (change == "folder")
        host.file = folder->path();
    if (change == "user")
        host.user.clear();
    // A grouping symbol of whitespace only counts as blank.
    if (change == "symbols")
        host.grouping = " \t";
    if (change == "samesymbols") {
        profile.checkSymbols = false; // refused in every window that normalises numbers
        // Makes @V a numeric parameter, so the run normalises numbers and needs two different
        // symbols.
        profile.numeric = [](const QString& p) { return p == "@V"; };
        host.decimal = host.grouping = ",";
    }
    if (change == "toolcheck")
        profile.checkAfterUserCode = []() { return QString("Araç Kontrolü.!"); };
    if (change == "mandatory")
        host.layout[0].checked = false;
    // Nothing listens on port 1, so the connection is refused and the driver's text follows the
    // message prefix.
    if (change == "connect")
        host.conn = "DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;UID=u";
    if (change == "afterconnect")
        profile.checkAfterConnect = []() { return QString("Bağlandıktan Sonra.!"); };
    if (change == "no")
        host.answer = false;
    // A preset log line shows whether clearLog was called; a refused run must leave it in place.
    host.logLines = {"eski log"};
    ImportRun(profile, host, conn, *spDo).start();
    if (message.isEmpty()) {
        QVERIFY(host.messages.isEmpty());
        QCOMPARE(host.confirmations, QStringList{"Başlansın mı?"});
    } else {
        QCOMPARE(host.messages.size(), 1);
        QVERIFY2(host.messages[0].startsWith(message), qPrintable(host.messages[0]));
        QVERIFY(host.confirmations.isEmpty());
    }
    if (change == "connect")
        QVERIFY(host.messages[0].size() > message.size()); // the driver's own text follows
    // A refused or declined run saves nothing, logs nothing, leaves info and the table untouched.
    QCOMPARE(host.saves, 0);
    QCOMPARE(host.logLines, QStringList{"eski log"});
    QCOMPARE(host.info, QString("önceki"));
    QCOMPARE(rows(), QString());
    // The link stays connected once the checks have connected it.
    QCOMPARE(conn.isOpen(), change == "afterconnect" || change == "no");
}

void tst_ImportRun::checkedItemTheProcedureLacksFailsTheFirstLine()
{
    // The unknown parameter is checked, so the first line fails on binding; in the default
    // all-or-nothing mode "b" is never tried.
    host.layout = {{"K", "@K", true}, {"?", "@YOK", true}};
    writeInput("a;1\nb;2\n");
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.logLines, (QStringList{"Test Başladı", "Hata : spDo: Parameter '@YOK' not found", "Satır : a;1"}));
    QCOMPARE(rows(), QString());
}

// Tests that the run reads the host's symbols anew as it goes, so an edit made during the run
// applies from the next line on.
void tst_ImportRun::numberNormalisationFollowsTheEditsAtEachLine()
{
    host.layout = {{"K", "@K", true}, {"V", "@V", true}, {"N", "@N", true}};
    // Only @N is numeric; @V gets the same text unchanged.
    profile.numeric = [](const QString& p) { return p == "@N"; };
    QByteArray file;
    // Keys k000 to k149; both value columns hold "1.234,5".
    for (int i = 0; i < 150; ++i)
        file += QString("k%1;1.234,5;1.234,5\n").arg(i, 3, 10, QChar('0')).toLatin1();
    writeInput(file);
    // Before the line with index 100 the technician swaps the symbols.
    host.onPump = [this]() {
        // This hook runs just before the line with index 100, which is key k100.
        if (host.steps == 101) {
            host.decimal = ".";
            host.grouping = ",";
        }
    };
    ImportRun(profile, host, conn, *spDo).start();
    // Before the swap, grouping "." is removed and decimal "," becomes the locale's ",": "1.234,5"
    // becomes "1234,5", while @V keeps the raw text.
    QCOMPARE(db->query("SELECT v || '|' || n FROM t WHERE k = 'k099'"), QString("1.234,5|1234,5"));
    // Now "," is the grouping symbol (removed) and "." the decimal one (becomes the locale's ",").
    QCOMPARE(db->query("SELECT n FROM t WHERE k = 'k100'"), QString("1,2345"));
}

// The decimal separator sent follows the default locale: "10.000,50" becomes "10000,50" under
// Turkish and "10000.50" under US English.
void tst_ImportRun::numbersTakeTheLocalesDecimalSeparator_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("received");
    QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey) << "10000,50";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "10000.50";
}

void tst_ImportRun::numbersTakeTheLocalesDecimalSeparator()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, received);
    // Holds the default locale from before, and the scope guard puts it back even when a
    // comparison fails.
    const QLocale before;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&]() { QLocale::setDefault(before); });
    host.layout = {{"K", "@K", true}, {"N", "@N", true}};
    profile.numeric = [](const QString& p) { return p == "@N"; };
    writeInput("a;10.000,50\n");
    ImportRun(profile, host, conn, *spDo).start();
    // The procedure's parameter is text: what it holds is what the engine sent.
    QCOMPARE(db->query("SELECT n FROM t WHERE k = 'a'"), received);
}

// With the progress bar, 250 lines step the bar 250 times and pump three times, at steps 1, 101
// and 201.
void tst_ImportRun::messagesPumpedEvery100Lines()
{
    QByteArray file;
    for (int i = 0; i < 250; ++i)
        file += QString("k%1;v\n").arg(i).toLatin1();
    writeInput(file);
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.pumpedAtStep, (QList<int>{1, 101, 201})); // before lines 1, 101 and 201
    QCOMPARE(host.events.first(), QString("start 250"));
    QCOMPARE(host.steps, 250);
}

void tst_ImportRun::lineCounterEvery50Lines()
{
    // The line counter takes the place of the bar: the bar is never stepped.
    profile.progress = ProgressStyle::LineCounter;
    QByteArray file;
    for (int i = 0; i < 120; ++i)
        file += QString("k%1;v\n").arg(i).toLatin1();
    writeInput(file);
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.events, (QStringList{"counter 0 / 120", "counter 50 / 120", "counter 100 / 120", "counter "}));
    QCOMPARE(host.pumps, 3);
    QCOMPARE(host.steps, 0);
}

// Both lines are accepted, and the deferred unique constraint fails only at commit.
void tst_ImportRun::failingCommitIsNotASuccess()
{
    // A constraint checked at commit time makes the commit fail after every line was accepted.
    db->query("ALTER TABLE t ADD CONSTRAINT v_unique UNIQUE (v) DEFERRABLE INITIALLY DEFERRED");
    writeInput("a;same\nb;same\n");
    // start() throws Error, logs the commit error after the start line, sets info to it, never
    // logs the end text, and leaves no open transaction.
    QVERIFY_THROWS_EXCEPTION(Error, ImportRun(profile, host, conn, *spDo).start());
    QCOMPARE(host.logLines.size(), 2);
    QVERIFY2(host.logLines[1].startsWith("Hata : "), qPrintable(host.logLines[1]));
    QVERIFY(!host.logLines.contains("Aktarım Tamamlandı."));
    QCOMPARE(host.info, host.logLines[1]);
    QCOMPARE(rows(), QString());
    QCOMPARE(conn.transactionLevel(), 0);
}

// afterBegin runs once the transaction has begun. The hook writes a header row through
// run.procedure() and then throws RunAbort with its own log lines and info text.
void tst_ImportRun::abortAfterBeginRollsBackWithItsOwnLog()
{
    profile.beginBeforePrepare = true;
    profile.afterBegin = [](ImportRun& run) {
        db::ProcedureCommand& sp = run.procedure();
        sp.prepare("SP_T;1");
        sp.setText("@K", "header");
        sp.execute();
        throw RunAbort{{"Hata Üst Blgi :başlık"}, "Hata : başlık"};
    };
    writeInput("a;1\n");
    ImportRun(profile, host, conn, *spDo).start();
    // The abort's log lines and info text replace the usual error lines, and the header row is
    // rolled back.
    QCOMPARE(host.logLines, (QStringList{"Test Başladı", "Hata Üst Blgi :başlık"}));
    QCOMPARE(host.info, QString("Hata : başlık"));
    QCOMPARE(rows(), QString());
    // The run still ends with its figures, and does not count as completed.
    QVERIFY2(host.report.value(0).startsWith(u"Özet : Okunan 0, Yazılan 0,"), qPrintable(host.report.join('|')));
    QVERIFY(host.ended && !host.ended->completed);
}

void tst_ImportRun::vanishedInputFileStopsAfterTheStartLine()
{
    writeInput("a;1\n");
    // The file vanishes between the checks and the read.
    host.onSave = [this]() { QFile::remove(host.file); };
    // Preset so that the test can see info replaced by the error naming the file.
    host.info = "Aktarım Tamamlandı."; // the previous run's outcome
    // The read failure is thrown out of start() after the start line was logged; the summary still
    // follows, and no transaction stays open.
    QVERIFY_THROWS_EXCEPTION(Error, ImportRun(profile, host, conn, *spDo).start());
    QCOMPARE(host.logLines, QStringList{"Test Başladı"});
    QVERIFY2(host.report.value(0).startsWith(u"Özet : Okunan 0, Yazılan 0,"), qPrintable(host.report.join('|')));
    QVERIFY2(host.info.startsWith("Hata : ") && host.info.contains(host.file), qPrintable(host.info));
    QCOMPARE(conn.transactionLevel(), 0);
}

void tst_ImportRun::connectionLostMidRun_data()
{
    QTest::addColumn<TransactionMode>("mode");
    QTest::newRow("all or nothing") << TransactionMode::AllOrNothing;
    QTest::newRow("skip failing lines") << TransactionMode::SkipFailingLines;
}

// A connection cut mid-run must roll back everything in both modes, and the next start must
// reconnect.
void tst_ImportRun::connectionLostMidRun()
{
    QFETCH(TransactionMode, mode);
    profile.mode = mode;
    // The proxy forwards to the test server's port; pointing the connection string at the proxy
    // lets the test cut the link.
    test::LoopbackProxy proxy(quint16(test::TestDatabase::serverPort().toUInt()));
    host.conn = QString(db->connectionString())
                    .replace(QRegularExpression("Port=\\d+"), QStringLiteral("Port=%1").arg(proxy.port()));
    QByteArray file;
    for (int i = 0; i < 300; ++i)
        file += QString("k%1;%1\n").arg(i).toLatin1();
    writeInput(file);
    // The server goes away in the middle of the run.
    host.onPump = [&]() {
        // steps == 201 is the pump just before the line with index 200, so k200 is the line that
        // fails.
        if (host.steps == 201)
            proxy.cut();
    };
    ImportRun(profile, host, conn, *spDo).start();
    QVERIFY2(host.logLines.size() >= 3, qPrintable(host.logLines.join('\n')));
    QCOMPARE(host.logLines.first(), QString("Test Başladı"));
    QVERIFY(host.logLines[1].startsWith("Hata : "));
    QCOMPARE(host.logLines[2], QString("Satır : k200;200"));
    QVERIFY(!host.logLines.contains(profile.endText));
    QVERIFY2(host.info.startsWith("Hata : "), qPrintable(host.info));
    // Even in SkipFailingLines mode, no line written before the cut remains.
    QCOMPARE(rows(), QString()); // nothing was committed
    QCOMPARE(host.events.last(), QString("reset"));

    // The next start reconnects cleanly.
    host.onPump = {};
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.logLines.last(), profile.endText);
    QCOMPARE(db->query("SELECT count(*) FROM t"), QString("300"));
}

namespace {

// The summary line with its time figures made "N", as they vary.
QString withoutTimes(QString summary)
{
    // Matches the trailing time figures, e.g. ", Süre 1,5 sn, 167 Satır/sn", with one decimal
    // digit after a comma.
    static const QRegularExpression times(QStringLiteral(", Süre \\d+,\\d sn, \\d+ Satır/sn$"));
    return summary.replace(times, QStringLiteral(", Süre N sn, N Satır/sn"));
}

// Builds an expected summary line: the skipped count is empty plus too long, e.g. summary(4, 2, 1,
// 1, 0) gives "Okunan 4, Yazılan 2, Atlanan 2 (Boş 1, Uzun 1), Hatalı 0".
QString summary(int read, int written, int empty, int tooLong, int failed)
{
    return QStringLiteral("Özet : Okunan %1, Yazılan %2, Atlanan %3 (Boş %4, Uzun %5), Hatalı %6, Süre N sn, N Satır/sn")
        .arg(read)
        .arg(written)
        .arg(empty + tooLong)
        .arg(empty)
        .arg(tooLong)
        .arg(failed);
}

// Only plain files, sorted by name, so the count leaves subfolders out.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Columns: transaction mode, input, expected summary line and whether the run counts as completed.
void tst_ImportRun::summaryGivesTheRunsFigures_data()
{
    QTest::addColumn<TransactionMode>("mode");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("completed");
    // "LONG" is skipped by the tool's own check, as the stock import skips a too long code.
    QTest::newRow("clean run with skipped lines")
        << TransactionMode::AllOrNothing << QByteArray("a;1\n\nLONG;2\nb;3\n") << summary(4, 2, 1, 1, 0) << true;
    // "a" is written and then rolled back when "b" fails, so 2 lines are read, 0 written, "c" is
    // never read, and the run is not completed.
    QTest::newRow("all or nothing stops at the failing line")
        << TransactionMode::AllOrNothing << QByteArray("a;1\nb;BAD\nc;3\n") << summary(2, 0, 0, 0, 1) << false;
    // In SkipFailingLines mode the run reaches its end and reports completed, even with every line
    // failing.
    QTest::newRow("every line failing is no success")
        << TransactionMode::SkipFailingLines << QByteArray("a;BAD\nb;BAD\nc;BAD\n") << summary(3, 0, 0, 0, 3)
        << true;
    // The blank line counts as read and skipped: 4 read, 2 written, 1 empty, 1 failed.
    QTest::newRow("skip failing lines counts both")
        << TransactionMode::SkipFailingLines << QByteArray("a;1\nb;BAD\n\nc;3") << summary(4, 2, 1, 0, 1) << true;
}

void tst_ImportRun::summaryGivesTheRunsFigures()
{
    QFETCH(TransactionMode, mode);
    QFETCH(QByteArray, file);
    QFETCH(QString, summary);
    QFETCH(bool, completed);
    profile.mode = mode;
    // A non-empty text from skipLine skips the line and is logged; "Uzun" skips are counted as too
    // long.
    profile.skipLine = [](LineContext& line) { return line.fields[0] == "LONG" ? QString("Uzun") : QString(); };
    writeInput(file);
    ImportRun(profile, host, conn, *spDo).start();
    QVERIFY(!host.report.isEmpty());
    QCOMPARE(withoutTimes(host.report.last()), summary);
    QVERIFY(host.ended);
    QCOMPARE(host.ended->completed, completed);
}

void tst_ImportRun::dryRunLogsEveryFailingLineAndWritesNothing_data()
{
    QTest::addColumn<TransactionMode>("mode");
    QTest::newRow("all or nothing") << TransactionMode::AllOrNothing;
    QTest::newRow("skip failing lines") << TransactionMode::SkipFailingLines;
}

// In both modes a dry run goes through every line, logs each failure, and rolls everything back at
// the end.
void tst_ImportRun::dryRunLogsEveryFailingLineAndWritesNothing()
{
    QFETCH(TransactionMode, mode);
    profile.mode = mode;
    host.dry = true;
    writeInput("a;1\nb;BAD\nc;3\nd;BAD\ne;5\nf;BAD\n");
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.logLines,
             (QStringList{"Test Başladı", "Hata : Geçersiz değer : b", "Satır : b;BAD", "Hata : Geçersiz değer : d",
                          "Satır : d;BAD", "Hata : Geçersiz değer : f", "Satır : f;BAD",
                          "Deneme Çalıştırması: Veri Tabanına Hiçbir Şey Yazılmadı."}));
    // 6 read, 0 written, 3 failed; the written count stays 0 in a dry run.
    QCOMPARE(withoutTimes(host.report.last()), summary(6, 0, 0, 0, 3));
    QCOMPARE(host.info, QString("Deneme Tamamlandı."));
    QCOMPARE(rows(), QString());
    QCOMPARE(conn.transactionLevel(), 0);
    // The run reports both dryRun and completed.
    QVERIFY(host.ended && host.ended->dryRun && host.ended->completed);
    // A dry run writes its reject file as a run does.
    QCOMPARE(filesIn(folder->path()).size(), 3);
}

// Columns: input bytes, the reject file's exact expected bytes, and the corrected reject file used
// for a second run.
void tst_ImportRun::rejectFileHoldsTheFailedLinesAsRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("rejected");
    QTest::addColumn<QByteArray>("corrected");
    const QString text = QStringLiteral("a;1\r\nğ;BAD\nc;3\rş;BAD");
    // The reject file keeps the input's encoding and bytes, joins the failed lines with "\n", and
    // leaves the last one without a line end.
    QTest::newRow("Windows-1254, every kind of line end, the last line without one")
        << QByteArray("a;1\r\n\xF0;BAD\nc;3\r\xFE;BAD") << QByteArray("\xF0;BAD\n\xFE;BAD")
        << QByteArray("\xF0;2\n\xFE;4");
    // A UTF-8 byte order mark is written again at the head of the reject file.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                                         << QByteArray("\xEF\xBB\xBFğ;BAD\nş;BAD")
                                         << QByteArray("\xEF\xBB\xBFğ;2\nş;4");
    // Builds UTF-16 bytes: the FF FE mark, then the string's code units copied as they lie in
    // memory.
    auto utf16 = [](const QString& s) {
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        return bytes;
    };
    QTest::newRow("UTF-16 LE") << utf16(text) << utf16(u"ğ;BAD\nş;BAD"_qs) << utf16(u"ğ;2\nş;4"_qs);
}

void tst_ImportRun::rejectFileHoldsTheFailedLinesAsRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, rejected);
    QFETCH(QByteArray, corrected);
    profile.mode = TransactionMode::SkipFailingLines;
    writeInput(file);
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(rows(), QString("a=1,c=3"));
    QCOMPARE(host.report.size(), 3);
    QVERIFY(host.report[0].startsWith("Hatalı Satırlar : "));
    QVERIFY(host.report[1].startsWith("Hata Listesi : "));
    // Offsets 18 and 15 are the lengths of "Hatalı Satırlar : " and "Hata Listesi : ", leaving
    // just the paths.
    const QString rejectPath = host.report[0].mid(18);
    const QString listPath = host.report[1].mid(15);
    QCOMPARE(QFileInfo(rejectPath).absolutePath(), folder->path());
    // The reject file sits next to the input and is named "in_HATALI_", then eight digits, "_",
    // six digits and ".txt".
    QVERIFY2(QFileInfo(rejectPath).fileName().contains(QRegularExpression("^in_HATALI_\\d{8}_\\d{6}\\.txt$")),
             qPrintable(rejectPath));
    // The error list takes the reject file's base name plus "_HATALAR.txt".
    QCOMPARE(QFileInfo(listPath).fileName(), QFileInfo(rejectPath).completeBaseName() + "_HATALAR.txt");
    QFile reject(rejectPath);
    QVERIFY(reject.open(QIODevice::ReadOnly));
    QCOMPARE(reject.readAll(), rejected);
    const QStringList errors = readTextFile(listPath).lines();
    QCOMPARE(errors, (QStringList{"Satır 2 : Geçersiz değer : ğ", "Satır 4 : Geçersiz değer : ş"}));

    // Corrected, the rejected lines import with the same layout, and nothing fails any more.
    folder->write("in.txt", corrected);
    host.report.clear();
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(rows(), QString("a=1,c=3,ğ=2,ş=4"));
    // With no failed line, the report holds only the summary.
    QCOMPARE(host.report.size(), 1);
    QCOMPARE(withoutTimes(host.report[0]), summary(2, 2, 0, 0, 0));
}

// Pre-creates reject and error-list files under every name this run's time could give, then checks
// that the run writes new ones instead.
void tst_ImportRun::rejectFilesNeverReplaceEarlierOnes()
{
    profile.mode = TransactionMode::SkipFailingLines;
    writeInput("a;BAD\n");
    // Files of earlier runs under the names this run's time could give.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    for (int second = 0; second < 3; ++second) {
        // The names for this second and the next two, each with 1 as the last argument.
        const QString reject = ImportRun::rejectFileName(host.file, now.addSecs(second), 1);
        earlier << reject << ImportRun::errorListFileName(reject);
    }
    for (const QString& path : std::as_const(earlier))
        folder->write(QFileInfo(path).fileName(), "eski");
    ImportRun(profile, host, conn, *spDo).start();
    for (const QString& path : std::as_const(earlier))
        QCOMPARE(folder->read(QFileInfo(path).fileName()), QByteArray("eski"));
    // The input, the six earlier files and this run's reject file and error list.
    QCOMPARE(filesIn(folder->path()).size(), 1 + earlier.size() + 2);
    QCOMPARE(folder->read(QFileInfo(host.report[0].mid(18)).fileName()), QByteArray("a;BAD\n"));
    // The new reject file's name ends with "_2.txt", so it does not reuse the name ending in 1.
    QVERIFY(host.report[0].mid(18).endsWith("_2.txt"));
}

void tst_ImportRun::noRejectFileWithoutFailedLines()
{
    writeInput("a;1\nb;2\n");
    ImportRun(profile, host, conn, *spDo).start();
    // No failed line leaves only the input in the folder.
    QCOMPARE(filesIn(folder->path()), QStringList{"in.txt"});
    QCOMPARE(host.report.size(), 1);
}

void tst_ImportRun::stopMidRunWritesNothing_data()
{
    QTest::addColumn<TransactionMode>("mode");
    QTest::addColumn<bool>("dry");
    QTest::newRow("all or nothing") << TransactionMode::AllOrNothing << false;
    QTest::newRow("skip failing lines") << TransactionMode::SkipFailingLines << false;
    QTest::newRow("dry run") << TransactionMode::AllOrNothing << true;
}

// Asking for a stop mid-run writes nothing in any mode and still ends with a summary and a bar
// reset.
void tst_ImportRun::stopMidRunWritesNothing()
{
    QFETCH(TransactionMode, mode);
    QFETCH(bool, dry);
    profile.mode = mode;
    host.dry = dry;
    QByteArray file;
    for (int i = 0; i < 10000; ++i)
        file += QString("k%1;%1\n").arg(i).toLatin1();
    writeInput(file);
    // The stop is asked for while messages are pumped before line 5001.
    bool asked = false;
    // asked becomes true at the pump before the line with index 5000 and stays true, so every
    // later stopRequested returns true.
    host.onPump = [&]() { asked = asked || host.steps == 5001; };
    host.stop = [&]() { return asked; };
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.logLines, (QStringList{"Test Başladı", "Aktarım Durduruldu. Veri Tabanına Hiçbir Şey Yazılmadı."}));
    QCOMPARE(host.info, QString("Aktarım Durduruldu."));
    // The 5000 lines bound before the stop count as read, and none as written.
    QCOMPARE(withoutTimes(host.report.last()), summary(5000, 0, 0, 0, 0));
    QVERIFY(host.ended && host.ended->stopped && !host.ended->completed);
    QCOMPARE(rows(), QString());
    QCOMPARE(conn.transactionLevel(), 0);
    QCOMPARE(host.events.last(), QString("reset"));

    // The next start runs whole.
    host.stop = {};
    host.dry = false;
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(db->query("SELECT count(*) FROM t"), QString("10000"));
}

void tst_ImportRun::missingParametersAreNamedBeforeTheConfirmation_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("stopped there") << false;
    QTest::newRow("gone on") << true;
}

// Before its own confirmation, the run lists the parameters SP_T lacks in one prompt that can end
// the run.
void tst_ImportRun::missingParametersAreNamedBeforeTheConfirmation()
{
    QFETCH(bool, goOn);
    // Letter case does not matter, as the link binds names; a fixed parameter is checked too.
    host.layout = {{"K", "@k", true}, {"?", "@YOK", true}, {"N", "@N", false}};
    // Fixed parameters are checked too: "@V" exists, so only "@SABIT" is listed after "@YOK".
    profile.fixedParameters = {"@V", "@SABIT"};
    writeInput("a;1\n");
    host.logLines = {"eski log"};
    host.answer = goOn;
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.confirmations.first(),
             QString("Yordamda Bulunmayan Parametreler : @YOK, @SABIT\nYine de Devam Edilsin mi?"));
    // Declining the first prompt ends the run before the profile's confirmation and before any
    // save or log.
    if (!goOn) {
        QCOMPARE(host.confirmations.size(), 1);
        QCOMPARE(host.logLines, QStringList{"eski log"});
        QCOMPARE(host.saves, 0);
        return;
    }
    // Going on behaves as without the check: the confirmation, then the not-found failure.
    QCOMPARE(host.confirmations, (QStringList{host.confirmations.first(), profile.confirmation}));
    QCOMPARE(host.logLines, (QStringList{"Test Başladı", "Hata : spDo: Parameter '@YOK' not found", "Satır : a;1"}));
    QCOMPARE(rows(), QString());
}

// Deleting from the table first lets two calls in a row compare rows written by one run each.
tst_ImportRun::Outcome tst_ImportRun::runOnce(bool lineByLine, const QString& table)
{
    db->query("DELETE FROM " + table);
    // A copy of the host, put back at the end, so the second run starts with the same logs,
    // counters and events as the first.
    const RecordingHost before = host;
    ImportProfile measured = profile;
    measured.lineByLine = lineByLine;
    ImportRun(measured, host, conn, *spDo).start();
    Outcome outcome;
    outcome.log = host.logLines;
    for (const QString& line : std::as_const(host.report)) {
        // The files' names hold the run's time: their contents stand for them.
        if (line.startsWith(u"Hatalı Satırlar : ") || line.startsWith(u"Hata Listesi : ")) {
            // The part after the first " : ", which is the path.
            const QString path = line.section(QStringLiteral(" : "), 1);
            QFile file(path);
            outcome.report << line.section(QStringLiteral(" : "), 0, 0) + " : " +
                                  QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        } else {
            outcome.report << withoutTimes(line);
        }
    }
    outcome.events = host.events;
    outcome.info = host.info;
    outcome.rows = db->query(QStringLiteral("SELECT string_agg(k || '=' || v, ',' ORDER BY k) FROM ") + table);
    outcome.steps = host.steps;
    outcome.pumpedAtStep = host.pumpedAtStep;
    // false if no end was reported.
    outcome.completed = host.ended && host.ended->completed;
    host = before;
    return outcome;
}

void tst_ImportRun::compareOutcomes(const Outcome& batched, const Outcome& lineByLine)
{
    QCOMPARE(batched.log, lineByLine.log);
    QCOMPARE(batched.report, lineByLine.report);
    QCOMPARE(batched.events, lineByLine.events);
    QCOMPARE(batched.info, lineByLine.info);
    QCOMPARE(batched.rows, lineByLine.rows);
    // The bar moves as lines are bound, ahead of their trip: a run that ends early has moved it further before
    // it went back to 0, and each pump still comes at the same place.
    QCOMPARE(batched.pumpedAtStep, lineByLine.pumpedAtStep);
    // Steps are compared only for completed runs, as a run that ends early may have stepped
    // further when batched.
    if (lineByLine.completed)
        QCOMPARE(batched.steps, lineByLine.steps);
    QCOMPARE(batched.completed, lineByLine.completed);
}

// Columns: mode, progress style, dry, line count and the indexes of lines holding BAD.
void tst_ImportRun::batchedRunReportsFailingLinesAsLineByLine_data()
{
    QTest::addColumn<TransactionMode>("mode");
    QTest::addColumn<ProgressStyle>("progress");
    QTest::addColumn<bool>("dry");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("bad");
    const auto aon = TransactionMode::AllOrNothing;
    const auto skip = TransactionMode::SkipFailingLines;
    const auto bar = ProgressStyle::Bar;
    const auto counter = ProgressStyle::LineCounter;
    // With the progress bar a trip holds the lines from one pump to the next: 0-99, 100-199, 200-249.
    QTest::newRow("all or nothing: no failure") << aon << bar << false << 250 << QList<int>{};
    // Index 0 is the first line of the first trip, which runs 0-99; the later rows hit the start,
    // middle and end of the other trips.
    QTest::newRow("all or nothing: the first line of the file") << aon << bar << false << 250 << QList<int>{0};
    QTest::newRow("all or nothing: first in a batch") << aon << bar << false << 250 << QList<int>{100};
    QTest::newRow("all or nothing: in the middle of a batch") << aon << bar << false << 250 << QList<int>{150};
    QTest::newRow("all or nothing: last in a batch") << aon << bar << false << 250 << QList<int>{199};
    QTest::newRow("all or nothing: last of the short last batch") << aon << bar << false << 250 << QList<int>{249};
    QTest::newRow("skip failing lines: first, middle and last in batches")
        << skip << bar << false << 250 << QList<int>{0, 1, 99, 100, 150, 199, 200, 249};
    // All of 100-199 fail, so one whole trip fails line by line.
    QList<int> wholeBatch;
    for (int k = 100; k < 200; ++k)
        wholeBatch << k;
    QTest::newRow("skip failing lines: every line of a batch") << skip << bar << false << 250 << wholeBatch;
    QTest::newRow("dry run: around a batch's edge") << aon << bar << true << 250 << QList<int>{99, 100, 249};
    // A file of 7 lines fits in a single trip.
    QTest::newRow("file shorter than a batch") << skip << bar << false << 7 << QList<int>{3};
    // With the line counter a trip holds 50 lines: 0-49, 50-99, 100-119.
    QTest::newRow("line counter, all or nothing: first in a batch") << aon << counter << false << 120 << QList<int>{50};
    QTest::newRow("line counter, skip failing lines") << skip << counter << false << 120 << QList<int>{49, 50, 119};
}

void tst_ImportRun::batchedRunReportsFailingLinesAsLineByLine()
{
    QFETCH(TransactionMode, mode);
    QFETCH(ProgressStyle, progress);
    QFETCH(bool, dry);
    QFETCH(int, lines);
    QFETCH(QList<int>, bad);
    profile.mode = mode;
    profile.progress = progress;
    host.dry = dry;
    QByteArray file;
    for (int k = 0; k < lines; ++k)
        file += QString("k%1;%2\r\n").arg(k, 3, 10, QChar('0')).arg(bad.contains(k) ? "BAD" : "v").toLatin1();
    writeInput(file);

    // Batched first, then line by line; runOnce clears the table before each.
    const Outcome batched = runOnce(false);
    const Outcome single = runOnce(true);
    compareOutcomes(batched, single);
    // A QCOMPARE failing inside compareOutcomes returns only from that helper, so the test must
    // stop here itself.
    if (QTest::currentTestFailed())
        return;

    // And what that is: the first failing line ends an all-or-nothing run with nothing written; the other modes
    // log every failing line and keep (or, dry, roll back) the rest.
    const auto name = [](int k) { return QString("k%1").arg(k, 3, 10, QChar('0')); };
    if (bad.isEmpty()) {
        QCOMPARE(batched.log, (QStringList{"Test Başladı", "Aktarım Tamamlandı."}));
        QCOMPARE(batched.rows.count('='), lines);
    } else if (mode == TransactionMode::AllOrNothing && !dry) {
        QCOMPARE(batched.log, (QStringList{"Test Başladı", "Hata : Geçersiz değer : " + name(bad[0]),
                                           "Satır : " + name(bad[0]) + ";BAD"}));
        QCOMPARE(batched.rows, QString());
        // Reading stops at the first failing line, e.g. bad {150} gives 151 read, 0 written and 1
        // failed.
        QCOMPARE(batched.report.last(), summary(bad[0] + 1, 0, 0, 0, 1));
    } else {
        QStringList expected{"Test Başladı"};
        for (int k : bad)
            expected << "Hata : Geçersiz değer : " + name(k) << "Satır : " + name(k) + ";BAD";
        expected << (dry ? "Deneme Çalıştırması: Veri Tabanına Hiçbir Şey Yazılmadı." : "Aktarım Tamamlandı.");
        QCOMPARE(batched.log, expected);
        QCOMPARE(batched.rows.count('='), dry ? 0 : lines - int(bad.size()));
        // Written is every line but the failed ones, or 0 in a dry run.
        QCOMPARE(batched.report.last(), summary(lines, dry ? 0 : lines - int(bad.size()), 0, 0, int(bad.size())));
    }
}

void tst_ImportRun::recordTrips()
{
    // The server's statement time is that of the message from the client: one per trip. A line of "YAVAS" takes
    // 0.4 s, one of "BAD" fails.
    db->query(R"(
        CREATE TABLE trips (k varchar, at timestamptz);
        CREATE OR REPLACE FUNCTION "SP_T"("@K" varchar DEFAULT NULL, "@V" varchar DEFAULT 'dflt',
                                          "@N" varchar DEFAULT NULL)
        RETURNS integer LANGUAGE plpgsql AS $$
        BEGIN
          IF "@V" = 'YAVAS' THEN PERFORM pg_sleep(0.4); END IF;
          INSERT INTO t VALUES ("@K", "@V", "@N");
          INSERT INTO trips VALUES ("@K", statement_timestamp());
          IF "@V" = 'BAD' THEN RAISE EXCEPTION 'Geçersiz değer : %', "@K"; END IF;
          RETURN 0;
        END $$;)");
}

QString tst_ImportRun::tripSizes() const
{
    // Calls in one trip share a statement time, so grouping by it counts the calls per trip, e.g.
    // "100,100,50" for 250 lines.
    return db->query("SELECT string_agg(n::text, ',' ORDER BY first) FROM (SELECT min(k) AS first, count(*) AS n "
                     "FROM trips GROUP BY at) AS trip");
}

void tst_ImportRun::batchGoesToTheServerInOneTripPerPump()
{
    recordTrips();
    QByteArray file;
    for (int k = 0; k < 250; ++k)
        file += QString("k%1;v\n").arg(k, 3, 10, QChar('0')).toLatin1();
    writeInput(file);
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.logLines.last(), profile.endText);
    QCOMPARE(db->query("SELECT count(*) FROM t"), QString("250"));
    QCOMPARE(tripSizes(), QString("100,100,50"));
}

void tst_ImportRun::batchKeepsTheParametersOwnTypes()
{
    // A fixed-width code and a domain with its own check: the trip must pass the values as one call per line
    // would, neither cut to one letter nor refused as of an unknown type.
    db->query(R"(
        CREATE DOMAIN kod AS varchar CHECK (VALUE <> 'YASAK');
        CREATE TABLE tc (k character(10), v kod, n integer);
        CREATE FUNCTION "SP_C"("@K" character(10) DEFAULT NULL, "@V" kod DEFAULT NULL, "@N" integer DEFAULT NULL)
        RETURNS integer LANGUAGE plpgsql AS $$
        BEGIN
          INSERT INTO tc VALUES ("@K", "@V", "@N");
          INSERT INTO trips VALUES ("@K", statement_timestamp());
          RETURN "@N";
        END $$;
        CREATE TABLE trips (k varchar, at timestamptz);)");
    // The procedure SP_C writes to table tc, which runOnce is told to clear and read.
    profile.procedure = "SP_C;1";
    profile.mode = TransactionMode::SkipFailingLines;
    host.layout = {{"K", "@K", true}, {"V", "@V", true}, {"N", "@N", true}};
    QByteArray file;
    for (int k = 0; k < 30; ++k)
        file += QString("KOD%1ABCD;%2;%1\n").arg(k, 2, 10, QChar('0')).arg(k == 20 ? "YASAK" : "v").toLatin1();
    writeInput(file);
    const Outcome batched = runOnce(false, "tc");
    const Outcome single = runOnce(true, "tc");
    compareOutcomes(batched, single);
    // 29 rows, every line but the refused one.
    QCOMPARE(batched.rows.count('='), 29);
    QVERIFY2(batched.rows.startsWith("KOD00ABCD=v,KOD01ABCD=v,"), qPrintable(batched.rows.left(200)));

    // Without a failing line the calls went in one trip: the types were known, no call failed and ran again.
    db->query("DELETE FROM trips");
    // With every value allowed, the whole file of 30 lines goes out in a single trip.
    file.replace("YASAK", "v");
    writeInput(file);
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.logLines.last(), profile.endText);
    QCOMPARE(db->query("SELECT count(DISTINCT at) || '/' || count(*) FROM trips"), QString("1/30"));
}

void tst_ImportRun::tripOutlastingTheTimeOutGoesOnLineByLine()
{
    // Four slow lines make the first trip outlast the time-out of one call, each of them alone does not.
    recordTrips();
    // Four slow lines take 1.6 s together in the first trip, above this time-out, while one alone
    // takes 0.4 s, below it.
    spDo->setCommandTimeout(1);
    QByteArray file;
    for (int k = 0; k < 150; ++k)
        file += QString("k%1;%2\n").arg(k, 3, 10, QChar('0')).arg(k < 4 ? "YAVAS" : "v").toLatin1();
    writeInput(file);
    ImportRun(profile, host, conn, *spDo).start();
    // The time-out is not reported as a failure: the run goes on and logs its end text.
    QCOMPARE(host.logLines, (QStringList{"Test Başladı", "Aktarım Tamamlandı."}));
    QCOMPARE(db->query("SELECT count(*) FROM t"), QString("150"));
    // The first trip ran again line by line, and so did the rest of the run, rather than lose the time again.
    QCOMPARE(db->query("SELECT count(DISTINCT at) FROM trips"), QString("150"));
}

void tst_ImportRun::batchCarriesEveryValueUnchanged()
{
    host.layout = {{"K", "@K", true}, {"V", "@V", true}, {"N", "@N", true}};
    // Quotes, backslashes, separators, markers and escapes of the driver, dollar quoting, letters beyond ASCII.
    const QStringList values{"it's", "a\\b", "\\'", "''", "?", "{fn NOW()}", "{d '2020-01-01'}", "$$x$$",
                             "-- yorum", "/* yorum */", "ĞÜŞİÖÇğüşıöç €", "E'x'", "\t", ")); DROP TABLE t; --"};
    QString text;
    for (int k = 0; k < values.size(); ++k) {
        QString quoted = values[k];
        // Doubling the quotes keeps each value as one quoted field in the input.
        quoted.replace('"', "\"\"");
        text += QString("k%1;\"%2\";%3\n").arg(k, 2, 10, QChar('0')).arg(quoted).arg(k);
    }
    writeInput(text.toUtf8());
    recordTrips();
    ImportRun(profile, host, conn, *spDo).start();
    QCOMPARE(host.logLines.last(), profile.endText);
    // In one trip: none of them broke the batch's text (a failed trip would have run them one at a time).
    QCOMPARE(tripSizes(), QString::number(values.size()));
    QStringList expected;
    for (int k = 0; k < values.size(); ++k)
        expected << values[k];
    // Joins the values with the control character 1, which none of them holds, so splitting gives
    // the stored values back one by one.
    QCOMPARE(db->query("SELECT string_agg(v, E'\\x01' ORDER BY k) FROM t").split(QChar(1)), expected);
}

void tst_ImportRun::returnValueReadPerLineInsideABatch()
{
    // Each call returns how many rows the table holds after its own insert: 1, 2, 3, ...
    db->query(R"(
        CREATE OR REPLACE FUNCTION "SP_T"("@K" varchar DEFAULT NULL, "@V" varchar DEFAULT 'dflt',
                                          "@N" varchar DEFAULT NULL)
        RETURNS integer LANGUAGE plpgsql AS $$
        BEGIN
          INSERT INTO t VALUES ("@K", "@V", "@N");
          RETURN (SELECT count(*) FROM t);
        END $$;)");
    // Reads each line's own return value after its call and logs it at 1 and at every multiple of
    // 40.
    profile.afterExecute = [](LineContext& line) {
        const qint32 value = line.spDo.readInt32("@RETURN_VALUE");
        if (value % 40 == 0 || value == 1)
            line.run.host().log(QString("%1 -> %2").arg(line.fields[0]).arg(value));
    };
    // Skipped lines in between are logged in their place, and take no return value.
    profile.skipLine = [](LineContext& line) { return line.fields[0] == "LONG" ? QString("Uzun") : QString(); };
    QByteArray file;
    for (int k = 0; k < 130; ++k) {
        file += QString("k%1;v\n").arg(k, 3, 10, QChar('0')).toLatin1();
        if (k == 38 || k == 105)
            file += "LONG;x\n";
    }
    writeInput(file);
    const Outcome batched = runOnce(false);
    const Outcome single = runOnce(true);
    compareOutcomes(batched, single);
    // "Uzun" appears where each skipped line stands in the file, between the return values of the
    // lines around it.
    QCOMPARE(batched.log, (QStringList{"Test Başladı", "k000 -> 1", "Uzun", "k039 -> 40", "k079 -> 80", "Uzun",
                                       "k119 -> 120", "Aktarım Tamamlandı."}));
}

// In the stock import, items that already exist are reported in file order, and the batched and
// line-by-line runs must leave the same stock table.
void tst_ImportRun::stockImportReportsExistingItemsInFileOrder()
{
    // The stock import's -2 (item exists, left unchanged) comes back per line, with the line's own code and name.
    db->query("INSERT INTO tbl_stok (stokkodu, stokadi, perakende_kdv) "
              "SELECT 'S' || lpad(i::text, 3, '0'), 'ESKİ ' || i, 18 FROM generate_series(0, 149, 7) AS i");
    // An empty table for runOnce to clear and read, as the stock import does not write t.
    db->query("CREATE TABLE nothing (k varchar, v varchar)");
    profile = stokImportProfile({[]() { return QString(); }, []() { return true; }});
    host.layout = {{"STOK KODU", "@STOKKODU", true}, {"STOK ADI", "@STOKADI", true},
                   {"PERAKENDE KDV", "@PERAKENDEKDV", true}};
    QByteArray file;
    QStringList expected{"Stok Aktarımı Başladı"};
    for (int i = 0; i < 150; ++i) {
        const QString code = QString("S%1").arg(i, 3, 10, QChar('0'));
        const QString name = QString("YENİ %1").arg(i);
        // The too-long code is written to the file just before S060 and is logged there, ahead of
        // any existing-item line that follows.
        if (i == 60) {
            // Too long: skipped and logged in its place.
            file += "S0123456789012345678901;UZUN;18\r\n";
            expected << "STOK KODU : S0123456789012345678901 STOKADI : UZUN İSİMLİ STOK 20 HANEDEN UZUN STOK KODU "
                        "YADA BARKODUNDAN DOLAYI İÇERİ ALINAMADI";
        }
        file += (code + ";" + name + ";8\r\n").toUtf8();
        // Codes already in the table are reported with the line's own new name, and the item is
        // left unchanged.
        if (i % 7 == 0)
            expected << "STOK KODU : " + code + " STOKADI : " + name +
                            " İSİMLİ STOK MEVCUT OLDUĞUNDAN DOLAYI GÜNCELLENMEDİ";
    }
    writeInput(file);
    expected << "Aktarım Tamamlandı.";
    const Outcome batched = runOnce(false, "nothing");
    // The stock table after the batched run, before the new items are deleted so that the
    // line-by-line run can insert them again.
    const QString stocks = db->query("SELECT string_agg(stokkodu || '=' || stokadi, ',' ORDER BY stokkodu) FROM tbl_stok");
    db->query("DELETE FROM tbl_stok WHERE stokadi LIKE 'YENİ%'");
    const Outcome single = runOnce(true, "nothing");
    compareOutcomes(batched, single);
    QCOMPARE(batched.log, expected);
    QCOMPARE(stocks, db->query("SELECT string_agg(stokkodu || '=' || stokadi, ',' ORDER BY stokkodu) FROM tbl_stok"));
    // S007 keeps its old name, while S008 is inserted under its new one.
    QVERIFY(stocks.contains("S007=ESKİ 7,S008=YENİ 8"));
}

// Each line needs the row of the line before it to be visible, so the calls of one trip must run
// in file order and see each other's writes.
void tst_ImportRun::lineReadsWhatTheLineBeforeWrote()
{
    // Each line names the line before it in @N; the procedure refuses a line whose predecessor it cannot see.
    db->query(R"(
        CREATE OR REPLACE FUNCTION "SP_T"("@K" varchar DEFAULT NULL, "@V" varchar DEFAULT 'dflt',
                                          "@N" varchar DEFAULT NULL)
        RETURNS integer LANGUAGE plpgsql AS $$
        DECLARE before varchar;
        BEGIN
          IF "@N" IS NOT NULL THEN
            SELECT v INTO before FROM t WHERE k = "@N";
            IF NOT FOUND THEN RAISE EXCEPTION 'Önceki satır yok : %', "@N"; END IF;
          END IF;
          INSERT INTO t VALUES ("@K", coalesce(before, '') || "@V", "@N");
          RETURN 0;
        END $$;)");
    host.layout = {{"K", "@K", true}, {"V", "@V", true}, {"N", "@N", true}};
    QByteArray file = "k000;a\n";
    // Line k gets one letter and names k-1 in @N, and the procedure prefixes the value of line
    // k-1.
    for (int k = 1; k < 120; ++k)
        file += QString("k%1;%2;k%3\n").arg(k, 3, 10, QChar('0')).arg(QChar('a' + k % 26)).arg(k - 1, 3, 10, QChar('0')).toLatin1();
    writeInput(file);
    const Outcome batched = runOnce(false);
    const Outcome single = runOnce(true);
    compareOutcomes(batched, single);
    QCOMPARE(batched.log.last(), profile.endText);
    // Every value carries all the letters before it.
    QCOMPARE(db->query("SELECT length(v) FROM t WHERE k = 'k119'"), QString("120"));
}

void tst_ImportRun::stepFailingBeforeTheTripRunsAfterTheLinesBeforeIt()
{
    // A tool step fails line 150 before anything of it is sent (as the price import's step does when no price
    // type is chosen); the lines before it in its batch fail or succeed first, as they would line by line.
    profile.mode = TransactionMode::SkipFailingLines;
    // Throws for the line with index 150, which is k150 in the second trip of 100-199, before any
    // of its parameters are sent.
    profile.beforeColumns = [](LineContext& line) {
        if (line.index == 150)
            throw Error("Adım Hatası.!");
    };
    QByteArray file;
    for (int k = 0; k < 200; ++k)
        file += QString("k%1;%2\n").arg(k, 3, 10, QChar('0')).arg(k == 120 ? "BAD" : "v").toLatin1();
    writeInput(file);
    const Outcome batched = runOnce(false);
    const Outcome single = runOnce(true);
    compareOutcomes(batched, single);
    // k120 fails on the server before k150's step error is logged; in SkipFailingLines mode the
    // remaining lines are still written.
    QCOMPARE(batched.log, (QStringList{"Test Başladı", "Hata : Geçersiz değer : k120", "Satır : k120;BAD",
                                       "Hata : Adım Hatası.!", "Satır : k150;v", "Aktarım Tamamlandı."}));
}

// Runs all test functions without creating a GUI application.
QTEST_GUILESS_MAIN(tst_ImportRun)
#include "tst_importrun.moc"
