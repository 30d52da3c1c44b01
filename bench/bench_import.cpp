// Customer import through the run engine, one trip per line, against a bare loop over the ODBC API that calls the
// same procedure with the same values through one prepared statement. Prints lines per second, peak memory and
// the ratio.
// Then the engine one trip per line against the engine in batched trips, per size (10,000 and 100,000 lines)
// and per link: direct loopback, and a relay that delays every packet 10 ms each way (a 20 ms round trip).
// One trip per line over the slow link is measured on 2,000 lines (100,000 would take over half an hour);
// the output says so.
//
//   bench_import [lines ...]      default: 1000 10000 100000 (the first table)

#include "db/ConnectionString.h"
#include "framework/ImportRun.h"
#include "framework/TextInput.h"
#include "framework/untGeneral.h"
#include "support/LoopbackProxy.h"
#include "tools/untCariImport.h"

#include <sql.h>
#include <sqlext.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace kelvra;

namespace {

// Runs the pg-server helper script and waits with no time limit; a crash or a non-zero exit prints
// its standard error and ends the whole benchmark. Returns the trimmed standard output, for
// example the connection text that "connstr" prints.
QString script(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(KELVRA_PG_SCRIPT), arguments);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "pg-server.sh %s: %s\n", qPrintable(arguments.join(' ')), p.readAllStandardError().constData());
        std::exit(1);
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Peak resident memory since the last reset, in KiB.
long peakKiB()
{
    // Linux only; -1 when the file cannot be read or has no VmHWM line. A line "VmHWM:   12345 kB"
    // gives mid(6) "12345 kB" after trimming, so the first blank-separated word is 12345.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void resetPeak()
{
    // On Linux, writing 5 to clear_refs resets the peak resident size to the current one; if the
    // file cannot be opened the peak keeps counting from process start.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

long currentKiB()
{
    // Parsed as in peakKiB, but from the current resident size (VmRSS).
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Customer lines in the default layout: code, name, tax number, discount.
QByteArray customerFile(int lines)
{
    // Line i = 7 reads "C000007;MÜŞTERİ ÇAĞDAŞ 7 TİC. LTD. ŞTİ.;1000000007;7" with a CRLF ending;
    // the discount cycles from 0 to 19.
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("C%1;MÜŞTERİ ÇAĞDAŞ %1 TİC. LTD. ŞTİ.;%2;%3\r\n")
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(1000000000 + i)
                    .arg(i % 20);
    return encodeLegacy(text);
}

// Run host without a window: settings are never saved, progress is discarded, every confirmation
// is answered yes, and log lines starting with "Hata" are collected in errors together with every
// message. errors is never cleared, so any failure ends the benchmark at the next check.
class QuietHost final : public RunHost
{
public:
    QString conn, file;
    FieldLayout layout;
    QStringList errors;
    QString connText() const override { return conn; }
    QString userCode() const override { return QStringLiteral("BENCH"); }
    QString fileName() const override { return file; }
    QString decimalSymbol() const override { return QStringLiteral(","); }
    QString groupingSymbol() const override { return QStringLiteral("."); }
    FieldLayout fieldLayout() const override { return layout; }
    void saveSettings() override {}
    void clearLog() override {}
    void log(const QString& text) override
    {
        if (text.startsWith(QLatin1String("Hata")))
            errors << text;
    }
    void setInfo(const QString&) override {}
    void progressBarStart(int) override {}
    void progressBarStep() override {}
    void progressBarReset() override {}
    void setLineCounter(const QString&) override {}
    void processMessages() override { QCoreApplication::processEvents(); }
    void message(const QString& text) override { errors << text; }
    bool confirm(const QString&) override { return true; }
};

// On failure prints only the first diagnostic record's text and exits the process.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what)
{
    if (SQL_SUCCEEDED(rc))
        return;
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRecA(type, handle, 1, state, &native, text, sizeof(text), &length);
    std::fprintf(stderr, "%s: %s\n", what, text);
    std::exit(1);
}

// The bare loop: one prepared statement, four bound texts, one transaction.
void bareLoop(const QString& connText, const QByteArray& file)
{
    // Lines are split with the same helpers the engine uses, so both paths see the same fields.
    const QStringList lines = splitLines(decodeText(file).text);
    const QString driver =
        db::driverConnectionString(connText + QStringLiteral(";Application Name=BENCH"), db::installedOdbcDrivers());
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const QByteArray driverUtf8 = driver.toUtf8();
    check(SQLDriverConnectA(dbc, nullptr, (SQLCHAR*)driverUtf8.constData(), SQL_NTS, nullptr, 0, nullptr,
                            SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc, "connect");
    // With autocommit off, every execute below belongs to one transaction that the single commit
    // after the loop ends.
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    const QString call = QStringLiteral("SELECT * FROM \"SP_CARI_MAIN_INSERT_FRANCHISE\"(\"@CARIKODU\" => ?, "
                                        "\"@CARIADI\" => ?, \"@VERGINO\" => ?, \"@INDIRIM\" => ?)");
    check(SQLPrepareW(stmt, (SQLWCHAR*)call.utf16(), SQL_NTS), SQL_HANDLE_STMT, stmt, "prepare");
    // The buffers must outlive each SQLExecute because SQLBindParameter keeps only their
    // addresses; they are rebound on every line because reassigning a QString can move its data.
    QString values[4];
    SQLLEN lengths[4];
    for (const QString& line : lines) {
        // Skips blank lines, for example the empty string after the file's final CRLF.
        if (line.isEmpty())
            continue;
        const QStringList fields = splitFields(line);
        for (int p = 0; p < 4; ++p) {
            // A missing field is bound as empty text, not as NULL.
            values[p] = p < fields.size() ? fields[p] : QString(QLatin1String(""));
            // Byte length of the UTF-16 text: "C000007" is 7 units and 14 bytes. The column size
            // passed below is at least 1, so an empty value still binds.
            lengths[p] = values[p].size() * 2;
            SQLBindParameter(stmt, SQLUSMALLINT(p + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                             std::max<qsizetype>(values[p].size(), 1), 0, (SQLPOINTER)values[p].utf16(), lengths[p],
                             &lengths[p]);
        }
        check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt, "execute");
        // Reads the procedure's result row, then closes the cursor so the prepared statement can
        // be executed again.
        SQLFetch(stmt);
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
    check(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc, "commit");
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    // A non-numeric argument gives 0 lines for that size.
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};

    QTemporaryDir folder;
    // The server runs as the postgres user when the benchmark runs as root: it must be able to enter the folder.
    QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ExeOther | QFile::ReadOther);
    // The program's folder now points at the temporary folder, so whatever the engine reads or
    // writes there stays in it.
    setExecutableFolder(folder.path());
    const QString server = folder.filePath(QStringLiteral("pg"));
    script({QStringLiteral("start"), server});
    script({QStringLiteral("createdb"), server, QStringLiteral("bench")});
    const QString conn = script({QStringLiteral("connstr"), server, QStringLiteral("bench")});
    const QString psql = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    // From "...;Port=5433;Database=bench", the text after "Port=" up to the next ';' gives "5433".
    const QString port = QString(conn).section(QStringLiteral("Port="), 1).section(QLatin1Char(';'), 0, 0);
    // Emptied without ANALYZE: statistics of an empty table would have the procedures' cached plans scan it
    // sequentially while it grows.
    auto truncate = [&]() {
        // CASCADE also empties the tables that reference tbl_cari, and the warning level hides the
        // notices it would print.
        QProcess::execute(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                                 QStringLiteral("127.0.0.1"), QStringLiteral("-p"), port, QStringLiteral("-U"),
                                 QStringLiteral("kelvra"), QStringLiteral("-d"), QStringLiteral("bench"),
                                 QStringLiteral("-c"), QStringLiteral("SET client_min_messages = warning; TRUNCATE tbl_cari CASCADE")});
    };

    ImportProfile profile = cariImportProfile();
    QuietHost host;
    host.conn = conn;
    host.file = folder.filePath(QStringLiteral("cari.txt"));
    // The four columns in the order customerFile writes them; each entry's third value is true.
    host.layout = {{QStringLiteral("CARİ KODU"), QStringLiteral("@CARIKODU"), true},
                   {QStringLiteral("CARİ ADI"), QStringLiteral("@CARIADI"), true},
                   {QStringLiteral("VERGİ NO"), QStringLiteral("@VERGINO"), true},
                   {QStringLiteral("INDIRIM"), QStringLiteral("@INDIRIM"), true}};

    // One small run first, so that loading the driver and first-use set-up count for no size.
    writeWholeFile(host.file, customerFile(100));
    {
        // Scoped so the connection is closed before the timed runs begin.
        db::Connection ConnDB;
        db::ProcedureCommand spDo(ConnDB, QStringLiteral("spDo"));
        ImportRun(profile, host, ConnDB, spDo).start();
        bareLoop(conn, customerFile(100));
    }

    std::printf("%9s %10s %12s %12s %7s %12s %12s %7s\n", "lines", "file KiB", "engine l/s", "bare l/s", "ratio",
                "engine KiB", "bare KiB", "x file");
    for (int lines : sizes) {
        const QByteArray file = customerFile(lines);
        writeWholeFile(host.file, file);

        truncate();
        // The current size is read before the peak is reset, so the peak minus it is the memory
        // the run added.
        const long before = currentKiB();
        resetPeak();
        QElapsedTimer timer;
        // The engine scope is timed whole, so connecting and closing count in its rate, as they do
        // in bareLoop.
        timer.start();
        {
            db::Connection ConnDB;
            db::ProcedureCommand spDo(ConnDB, QStringLiteral("spDo"));
            if (qEnvironmentVariableIsSet("BENCH_TIMEOUT"))
                spDo.setCommandTimeout(qEnvironmentVariableIntValue("BENCH_TIMEOUT"));
            // One trip per line, as the bare loop: this table measures what the engine adds to each call.
            ImportProfile lineByLine = profile;
            lineByLine.lineByLine = true;
            ImportRun(lineByLine, host, ConnDB, spDo).start();
        }
        const double engineSeconds = timer.nsecsElapsed() / 1e9;
        const long enginePeak = peakKiB() - before;
        // Only the engine needs this check; bareLoop exits on its own at its first failure.
        if (!host.errors.isEmpty()) {
            std::fprintf(stderr, "run failed: %s\n", qPrintable(host.errors.join(QLatin1Char('\n'))));
            return 1;
        }

        truncate();
        const long bareBefore = currentKiB();
        resetPeak();
        timer.restart();
        bareLoop(conn, file);
        const double bareSeconds = timer.nsecsElapsed() / 1e9;
        const long barePeak = peakKiB() - bareBefore;

        const double engineRate = lines / engineSeconds, bareRate = lines / bareSeconds;
        // The ratio is the engine's rate as a percentage of the bare loop's. The last column is
        // peak growth per byte of file: a 2,048 KiB peak on a 1,024 KiB file prints 2.00.
        std::printf("%9d %10lld %12.0f %12.0f %6.1f%% %12ld %12ld %7.2f\n", lines, (long long)file.size() / 1024,
                    engineRate, bareRate, 100.0 * engineRate / bareRate, enginePeak, barePeak,
                    double(enginePeak) * 1024 / double(file.size()));
        std::fflush(stdout);
    }

    // Batched trips against one trip per line.
    std::printf("\n%9s %-22s %16s %16s %7s\n", "lines", "link", "line by line l/s", "batched l/s", "x");
    // Listens on a local port of its own and forwards to the server's port with a 10 ms delay each
    // way.
    test::LoopbackProxy slowLink(port.toUShort(), 10);
    QString slowConn = conn;
    // Same connection text with only its port swapped, so the slow runs reach the same database
    // through the relay.
    slowConn.replace(QStringLiteral("Port=") + port, QStringLiteral("Port=%1").arg(slowLink.port()));
    constexpr int slowLineByLine = 2000;
    // Lines per second of one run of the engine; a failed run ends the benchmark.
    auto rate = [&](const QString& connText, int lines, bool lineByLine) {
        writeWholeFile(host.file, customerFile(lines));
        truncate();
        ImportProfile measured = profile;
        measured.lineByLine = lineByLine;
        // host.conn keeps the last link used after this call.
        host.conn = connText;
        QElapsedTimer timer;
        timer.start();
        {
            db::Connection ConnDB;
            db::ProcedureCommand spDo(ConnDB, QStringLiteral("spDo"));
            ImportRun(measured, host, ConnDB, spDo).start();
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!host.errors.isEmpty()) {
            std::fprintf(stderr, "run failed: %s\n", qPrintable(host.errors.join(QLatin1Char('\n'))));
            std::exit(1);
        }
        return lines / seconds;
    };
    double slowLineByLineRate = 0;
    for (const bool slow : {false, true}) {
        for (const int lines : {10000, 100000}) {
            const QString link = slow ? QStringLiteral("20 ms round trip") : QStringLiteral("direct loopback");
            double single;
            QString note;
            if (slow) {
                // Measured once, on 2,000 lines, and reused for both sizes; the note in the output
                // says so.
                if (slowLineByLineRate == 0)
                    slowLineByLineRate = rate(slowConn, slowLineByLine, true);
                single = slowLineByLineRate;
                note = QStringLiteral(" (line by line on %1 lines)").arg(slowLineByLine);
            } else {
                single = rate(conn, lines, true);
            }
            const double batched = rate(slow ? slowConn : conn, lines, false);
            // x is batched over line-by-line lines per second; the seconds column is the duration
            // of the batched run, lines divided by its rate.
            std::printf("%9d %-22s %16.0f %16.0f %6.1fx  %.1f s batched%s\n", lines, qPrintable(link), single,
                        batched, batched / single, lines / batched, qPrintable(note));
            std::fflush(stdout);
        }
    }
    // Any earlier exit skips this step and leaves the server running.
    script({QStringLiteral("stop"), server});
    return 0;
}
