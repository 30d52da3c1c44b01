#include "support/TestSupport.h"

#include "framework/untGeneral.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace kelvra::test {

// m_previous is taken in the initializer, before the body replaces the executable folder. The
// destructor puts it back, and only after that does m_dir remove the temporary folder.
TempFolder::TempFolder() : m_previous(executableFolder())
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    setExecutableFolder(m_dir.path());
}

TempFolder::~TempFolder() { setExecutableFolder(m_previous); }

QString TempFolder::path() const { return m_dir.path(); }
QString TempFolder::file(const QString& name) const { return m_dir.filePath(name); }

// Overwrites any existing file. A failed open or a short write ends the whole test process.
void TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file(name)));
}

// A missing file reads as an empty array, the same as an empty file.
QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

namespace {

// Runs the server script named by KELVRA_PG_SCRIPT and returns its trimmed standard output.
// Running past 120 s, crashing or exiting with a non-zero code ends the test process with the
// script's error output.
QString runScript(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KELVRA_PG_SCRIPT), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("pg-server.sh %s failed: %s", qPrintable(args.join(' ')), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Shared by every TestDatabase in the process. fetchAndAddOrdered returns the old value, so the
// first database gets 0.
QAtomicInt counter;

} // namespace

TestDatabase::TestDatabase()
{
    // The application name is lowered and stripped of everything but a-z, 0-9 and "_". For
    // example, "tst_Batch" gives the name "t_tst_batch_<pid>_0". The pid keeps databases of
    // parallel test processes apart, and the counter keeps apart those of one process.
    QString app = QCoreApplication::applicationName().toLower();
    app.remove(QRegularExpression(QStringLiteral("[^a-z0-9_]")));
    m_name = QStringLiteral("t_%1_%2_%3").arg(app).arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddOrdered(1));
    runScript({QStringLiteral("createdb"), QStringLiteral(KELVRA_PG_DIR), m_name});
    m_connStr = runScript({QStringLiteral("connstr"), QStringLiteral(KELVRA_PG_DIR), m_name});
}

TestDatabase::~TestDatabase()
{
    QProcess p;
    // Connects to the postgres database, since a database cannot be dropped over a connection to
    // itself. WITH (FORCE) ends sessions still open on it. The outcome is not checked.
    p.start(QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
             QStringLiteral("-p"), serverPort(), QStringLiteral("-U"), QStringLiteral("kelvra"), QStringLiteral("-d"),
             QStringLiteral("postgres"), QStringLiteral("-c"),
             QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name)});
    p.waitForFinished(60000);
}

QString TestDatabase::serverPort()
{
    // The server's port is read from the "port" file in KELVRA_PG_DIR; an empty text comes back
    // when that file cannot be opened.
    QFile f(QStringLiteral(KELVRA_PG_DIR "/port"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).trimmed();
}

namespace {

// Runs psql on the test database; false when psql did not finish with exit code 0. Terse errors carry only
// the message, without context lines.
bool runPsql(const QString& database, const QString& sql, bool terse, QByteArray& out, QByteArray& err)
{
    // -X skips the user's psqlrc, -q drops informational output and -At gives unaligned,
    // tuples-only rows. ON_ERROR_STOP makes psql stop at the first failing statement and exit
    // non-zero, which the return value relies on.
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"), QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1")};
    if (terse)
        args << QStringLiteral("-v") << QStringLiteral("VERBOSITY=terse");
    args << QStringLiteral("-h") << QStringLiteral("127.0.0.1") << QStringLiteral("-p") << TestDatabase::serverPort()
         << QStringLiteral("-U") << QStringLiteral("kelvra") << QStringLiteral("-d") << database
         << QStringLiteral("-c") << sql;
    QProcess p;
    p.start(QStringLiteral("psql"), args);
    // The output is read even after a timeout, so a caller can still show what psql printed.
    const bool finished = p.waitForFinished(60000);
    out = p.readAllStandardOutput();
    err = p.readAllStandardError();
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

QString TestDatabase::query(const QString& sql) const
{
    QByteArray out, err;
    if (!runPsql(m_name, sql, false, out, err))
        qFatal("psql failed: %s", err.constData());
    return QString::fromUtf8(out).trimmed();
}

QString TestDatabase::failure(const QString& sql) const
{
    QByteArray out, err;
    // Success gives an empty text. Otherwise the first "ERROR:  " line (two blanks, as psql prints
    // it) is captured up to its line end. Example: "ERROR:  value too long" gives "value too
    // long". A failure without such a line, such as a refused connection, ends the test process.
    if (runPsql(m_name, sql, true, out, err))
        return {};
    const QString text = QString::fromUtf8(err);
    static const QRegularExpression error(QStringLiteral("ERROR:  ([^\n]*)"));
    const QRegularExpressionMatch m = error.match(text);
    if (!m.hasMatch())
        qFatal("psql failed without a server error: %s", err.constData());
    return m.captured(1);
}

// Takes the boxes installed now and installs this object in their place; the destructor reinstalls
// the earlier ones.
ScriptedBoxes::ScriptedBoxes() : m_previous(&messageBoxes()) { setMessageBoxes(this); }
ScriptedBoxes::~ScriptedBoxes() { setMessageBoxes(m_previous); }

void ScriptedBoxes::message(QWidget*, const QString& text) { shown.append({QStringLiteral("message"), text}); }

bool ScriptedBoxes::confirm(QWidget*, const QString& text)
{
    shown.append({QStringLiteral("confirm"), text});
    // Answers are used from the front. Example: with answers {false} and defaultAnswer true, the
    // first confirmation gets false and every later one gets true.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

void ScriptedBoxes::error(QWidget*, const QString& text) { shown.append({QStringLiteral("error"), text}); }

QStringList ScriptedBoxes::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

// Sent as one psql command of several statements. The group ids are looked up by name, and N1 gets
// no group. The special-code rows are linked by number and text.
const char* const customersOfGroupsSql = R"(
    INSERT INTO tbl_cari (carikodu, cariadi, cari_grup_id)
    SELECT k, 'CARİ ' || k, (SELECT id FROM tbl_cari_grup WHERE grupadi = 'KURUMSAL')
    FROM unnest(ARRAY['K1', 'K2', 'K3', 'K4', 'K5']) k;
    INSERT INTO tbl_cari (carikodu, cariadi, cari_grup_id)
    VALUES ('T1', 'TOPTANCI', (SELECT id FROM tbl_cari_grup WHERE grupadi = 'TOPTAN')), ('N1', 'GRUPSUZ', NULL);
    INSERT INTO tbl_ozel_kod (tur, no, kod) VALUES ('C', 3, 'BÖLGE'), ('C', 4, 'BÖLGE');
    INSERT INTO tbl_cari_ozel_kod (cari_id, no, ozel_kod_id)
    SELECT c.id, o.no, o.id FROM tbl_cari c JOIN tbl_ozel_kod o ON o.tur = 'C' AND o.kod = 'BÖLGE'
    WHERE (o.no = 3 AND c.carikodu IN ('K1', 'K2')) OR (o.no = 4 AND c.carikodu IN ('K3', 'T1'));
)";


QStringList logTexts(const QPlainTextEdit* log)
{
    QStringList texts;
    // Empty lines are skipped. Everything up to and including the first " -> " is cut, so "<stamp>
    // -> Aktarım Tamamlandı." gives "Aktarım Tamamlandı."; a line without the arrow is kept whole.
    for (const QString& line : log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype arrow = line.indexOf(QLatin1String(" -> "));
        texts << (arrow < 0 ? line : line.mid(arrow + 4));
    }
    return texts;
}

QStringList runLogTexts(const QPlainTextEdit* log)
{
    QStringList texts = logTexts(log);
    // Drops lines by their prefix only, wherever they stand in the log.
    texts.removeIf([](const QString& text) {
        return text.startsWith(u"Özet : ") || text.startsWith(u"Hatalı Satırlar : ") ||
               text.startsWith(u"Hata Listesi : ");
    });
    return texts;
}

QStringList withTimesAsN(QStringList texts)
{
    // Both patterns only touch "Özet : " lines. Example: "Özet : …, Süre 2,5 sn, 40 Satır/sn"
    // becomes "Özet : …, Süre N sn, N Satır/sn". The seconds take exactly one digit after the
    // comma, and the rate must end the line.
    static const QRegularExpression seconds(QStringLiteral("^(Özet : .*, Süre )\\d+,\\d( sn)"));
    static const QRegularExpression rate(QStringLiteral("^(Özet : .*, )\\d+( Satır/sn| Kayıt/sn)$"));
    for (QString& text : texts) {
        text.replace(seconds, QStringLiteral("\\1N\\2"));
        text.replace(rate, QStringLiteral("\\1N\\2"));
    }
    return texts;
}

} // namespace kelvra::test
