// The database link against the reference server through psqlODBC, and the call texts of the SQL Server dialect.

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Odbc.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvra;
using namespace kelvra::db;

// Each test runs against a freshly created database and an unconnected Connection, which init
// builds and cleanup tears down. QTest calls init and cleanup around every test function, and
// around every data row of a data-driven one.
class tst_Database : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connectPassesTheUserCodeAsApplicationName();
    void dataSourceOfPsqlOdbcGetsItsKeywords();
    void failedConnectionCarriesTheDriversMessage();
    void prepareFetchesTheParameterList();
    void undescribedProcedureFailsAtFirstAccessByName();
    void namesIgnoreLetterCase_data();
    void namesIgnoreLetterCase();
    void valuesStayButOnlyAssignedOnesAreSent();
    void typedValuesReachTheServer();
    void serverErrorIsTheServersOwnMessage();
    void rollbackLeavesNothingBehind();
    void savepointKeepsEarlierLines();
    void rowsWalkWhileASecondCommandExecutes();
    void emptyRowSet();
    void unknownFieldFails();
    void commandTimeout();
    void closeRollsBackAnOpenTransaction();
    void destroyedLinkRollsBack();
    void sqlCommandRunsInsideTheTransaction();

    void firstIntegerOfARowSet_data();
    void firstIntegerOfARowSet();
    void sqlServerCallText_data();
    void sqlServerCallText();
    void postgresCallText();
    void serverMessage_data();
    void serverMessage();

private:
    // Holds the reference database for one test. init rebuilds it, so no rows or functions survive
    // from an earlier test.
    std::unique_ptr<test::TestDatabase> db;
    // The link under test starts unconnected. Each test connects it itself and chooses the user
    // code the server records.
    std::unique_ptr<Connection> conn;
};

void tst_Database::init()
{
    db = std::make_unique<test::TestDatabase>();
    // SP_T inserts its arguments as one row of t and returns the row count, so the first
    // successful call returns 1 and the second 2. It raises an error when @V is 'BAD', and its
    // defaults (@V 'dflt', @I -1) show which parameters a call left unsent. SP_LIST numbers the
    // keys from @FROM upwards, SP_DEL deletes one key, and SP_SLEEP waits @SECONDS seconds for the
    // time-out test.
    db->query(R"(
        CREATE TABLE t (k varchar PRIMARY KEY, v varchar, i integer, b boolean, s smallint);
        CREATE FUNCTION "SP_T"("@K" varchar DEFAULT NULL, "@V" varchar DEFAULT 'dflt', "@I" integer DEFAULT -1,
                               "@B" boolean DEFAULT NULL, "@S" smallint DEFAULT NULL)
        RETURNS integer LANGUAGE plpgsql AS $$
        BEGIN
          INSERT INTO t VALUES ("@K", "@V", "@I", "@B", "@S");
          IF "@V" = 'BAD' THEN RAISE EXCEPTION 'Geçersiz değer : %', "@K"; END IF;
          RETURN (SELECT count(*) FROM t);
        END $$;
        CREATE FUNCTION "SP_LIST"("@FROM" varchar DEFAULT '')
        RETURNS TABLE("ID" integer, "KOD" varchar) LANGUAGE sql AS $$
          SELECT row_number() OVER (ORDER BY k)::integer, k FROM t WHERE k >= "@FROM" ORDER BY k $$;
        CREATE FUNCTION "SP_DEL"("@KOD" varchar DEFAULT NULL) RETURNS integer LANGUAGE sql AS $$
          DELETE FROM t WHERE k = "@KOD"; SELECT 0 $$;
        CREATE FUNCTION "SP_SLEEP"("@SECONDS" varchar DEFAULT '0') RETURNS integer LANGUAGE sql AS $$
          SELECT pg_sleep("@SECONDS"::float8); SELECT 0 $$;)");
    // Created after the schema and left unconnected; its destructor runs in cleanup.
    conn = std::make_unique<Connection>();
}

void tst_Database::cleanup()
{
    // The link goes first, so it is closed while the database it points at still exists.
    conn.reset();
    db.reset();
}

void tst_Database::connectPassesTheUserCodeAsApplicationName()
{
    // The second argument reaches the server as the session's application name, which
    // pg_stat_activity shows for the query below.
    conn->connect(db->connectionString(), QStringLiteral("SERVIS 01"));
    QVERIFY(conn->isOpen());
    QCOMPARE(conn->dbmsName(), QStringLiteral("PostgreSQL"));
    // Sessions named 'psql' are left out, so the link's own session is the one whose name is
    // compared.
    QCOMPARE(db->query(QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE datname = '%1' AND application_name <> 'psql'")
                           .arg(db->name())),
             QStringLiteral("SERVIS 01"));
    conn->close();
    QVERIFY(!conn->isOpen());
    conn->close(); // closing a closed link does nothing
}

void tst_Database::dataSourceOfPsqlOdbcGetsItsKeywords()
{
    // A technician's data source of psqlODBC, whose own level of rollback on errors would undo a whole run's lines.
    QTemporaryDir folder;
    // The data source names the driver, host, port, database and protocol but no user or password;
    // those come from the connection string below.
    QFile ini(folder.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[kelvra_merkez]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\nDatabase=%2\n"
                             "Protocol=7.4-1\n")
                  .arg(test::TestDatabase::serverPort(), db->name())
                  .toUtf8());
    ini.close();
    const QByteArray before = qgetenv("ODBCINI");
    // unixODBC reads data sources from the file that ODBCINI names. The scope guard puts back the
    // earlier value when the function returns, including an early return after a failed QCOMPARE.
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
    const auto restore = qScopeGuard([&]() { qputenv("ODBCINI", before); });
    QString credentials = db->connectionString();
    // Keeps the connection string from "UID=" to its end, so host and port come only from the data
    // source.
    credentials = credentials.mid(credentials.indexOf(QLatin1String("UID=")));
    conn->connect(QStringLiteral("DSN=kelvra_merkez;") + credentials, QStringLiteral("SERVIS 02"));

    // The application name arrives although the data source file sets none, so the link passes it
    // on a DSN connection too.
    QCOMPARE(db->query(QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE datname = '%1' AND "
                                      "application_name <> 'psql'")
                           .arg(db->name())),
             QStringLiteral("SERVIS 02"));
    // The failing call leaves the lines before it to the link: they stay until it rolls back.
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    // The name carries the procedure-number suffix ";1"; prepare still finds the function SP_T.
    sp.prepare(QStringLiteral("SP_T;1"));
    conn->beginTransaction();
    sp.setText(QStringLiteral("@K"), QStringLiteral("1"));
    sp.execute();
    // Row 1 is in the transaction before the savepoint; the failing call for row 2 comes after it.
    conn->setSavepoint(QStringLiteral("line"));
    sp.setText(QStringLiteral("@K"), QStringLiteral("2"));
    sp.setText(QStringLiteral("@V"), QStringLiteral("BAD"));
    QVERIFY_THROWS_EXCEPTION(DbError, sp.execute());
    // Undoing back to the savepoint discards only the failed call, so the commit keeps row 1 and
    // the aggregate reads "1".
    conn->rollbackToSavepoint(QStringLiteral("line"));
    conn->commit();
    QCOMPARE(db->query("SELECT string_agg(k, ',' ORDER BY k) FROM t"), QStringLiteral("1"));
}

void tst_Database::failedConnectionCarriesTheDriversMessage()
{
    // Port 1 on loopback: nothing listens there.
    QString closedPort = db->connectionString();
    // Only the port changes; user, password and database stay, so the refusal comes from the
    // closed port alone.
    closedPort.replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1"));
    try {
        conn->connect(closedPort, QStringLiteral("u"));
        QFAIL("connected to a closed port");
    } catch (const DbError& e) {
        // The driver's own words survive in the message.
        QVERIFY2(e.message().contains(QLatin1String("Connection refused")), qPrintable(e.message()));
        // Leading bracketed vendor tags are removed, as the serverMessage rows show for
        // "[unixODBC]".
        QVERIFY2(!e.message().startsWith(QLatin1Char('[')), qPrintable(e.message()));
    }
    // A failed connect leaves the link closed.
    QVERIFY(!conn->isOpen());
}

void tst_Database::prepareFetchesTheParameterList()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_T;1"));
    QStringList names;
    for (const Parameter& p : sp.parameters())
        names << p.name;
    // The list starts with the return value and then follows SP_T's declaration order, each name
    // keeping its "@" and upper case: 1 + 5 = 6 entries.
    QCOMPARE(names, QStringList({"@RETURN_VALUE", "@K", "@V", "@I", "@B", "@S"}));
    QCOMPARE(sp.parameters().first().direction, Parameter::Direction::ReturnValue);
    // A function's result columns are no parameters.
    sp.prepare(QStringLiteral("SP_LIST;1"));
    QCOMPARE(sp.parameters().size(), 1);
    QCOMPARE(sp.parameters().first().name, QStringLiteral("@FROM"));
}

void tst_Database::undescribedProcedureFailsAtFirstAccessByName()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    // An unknown function does not make prepare throw. It yields an empty list, and the error
    // waits for the first access by name.
    sp.prepare(QStringLiteral("SP_YOK;1"));
    QVERIFY(sp.parameters().isEmpty());
    try {
        sp.setText(QStringLiteral("@FIYATTIPID"), QStringLiteral("1"));
        QFAIL("set a parameter of an unknown procedure");
    } catch (const DbError& e) {
        // The message starts with the command's own name, "spDo", not the procedure's name.
        QCOMPARE(e.message(), QStringLiteral("spDo: Parameter '@FIYATTIPID' not found"));
    }
    // The catalog pattern's wildcards are escaped: "SP_T" does not find "SPXT".
    db->query(R"(CREATE FUNCTION "SPXT"() RETURNS integer LANGUAGE sql AS $$ SELECT 1 $$;)");
    sp.prepare(QStringLiteral("SP_T;1"));
    QCOMPARE(sp.parameters().size(), 6);
}

void tst_Database::namesIgnoreLetterCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("as reported") << "@K" << true;
    QTest::newRow("lower case") << "@k" << true;
    // Matching ignores case for the generated return-value name as well.
    QTest::newRow("return value lower case") << "@return_value" << true;
    QTest::newRow("other name") << "@KK" << false;
    // The "@" belongs to the name, so "K" matches nothing even though the list holds "@K".
    QTest::newRow("without at sign") << "K" << false;
}

void tst_Database::namesIgnoreLetterCase()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    conn->connect(db->connectionString(), QStringLiteral("u"));
    // The command is called "spDel" but prepares SP_T; the name only shows up in the error message
    // compared below.
    ProcedureCommand spDel(*conn, QStringLiteral("spDel"));
    spDel.prepare(QStringLiteral("SP_T;1"));
    try {
        // If setText succeeds, the row must expect a match and the value must read back under the
        // same spelling. If it throws, the row must expect none.
        spDel.setText(name, QStringLiteral("x"));
        QVERIFY(found);
        QCOMPARE(spDel.read(name).toString(), QStringLiteral("x"));
    } catch (const DbError& e) {
        QVERIFY(!found);
        QCOMPARE(e.message(), QStringLiteral("spDel: Parameter '%1' not found").arg(name));
    }
}

void tst_Database::valuesStayButOnlyAssignedOnesAreSent()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_T;1"));
    sp.setText(QStringLiteral("@K"), QStringLiteral("a"));
    sp.setText(QStringLiteral("@V"), QStringLiteral("bir"));
    sp.execute();
    // One row is in t after the first call, so SP_T returns a count of 1.
    QCOMPARE(sp.readInt32(QStringLiteral("@RETURN_VALUE")), 1);
    sp.close(); // closing keeps the values
    QCOMPARE(sp.read(QStringLiteral("@V")).toString(), QStringLiteral("bir"));
    // The next execution sets only @K: @V takes its declared default.
    sp.setText(QStringLiteral("@K"), QStringLiteral("b"));
    sp.execute();
    QCOMPARE(sp.readInt32(QStringLiteral("@RETURN_VALUE")), 2);
    QCOMPARE(db->query("SELECT string_agg(k || '=' || v, ',' ORDER BY k) FROM t"), QStringLiteral("a=bir,b=dflt"));
    // Prepare again: the list and its values are fetched anew.
    sp.prepare(QStringLiteral("SP_T;1"));
    // A fresh prepare drops every value, so @V reads back as an invalid QVariant.
    QVERIFY(!sp.read(QStringLiteral("@V")).isValid());
}

void tst_Database::typedValuesReachTheServer()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_T;1"));
    // Turkish letters outside Latin-1 check that the text reaches the server as Unicode.
    sp.setText(QStringLiteral("@K"), QStringLiteral("İğşüöç ĞŞÜÖÇı"));
    // The smallest 32-bit value is written as -2147483647 - 1 because the literal 2147483648 does
    // not fit in an int. It must arrive in the integer column unchanged.
    sp.setInt32(QStringLiteral("@I"), -2147483647 - 1);
    sp.setBool(QStringLiteral("@B"), true);
    // 255 lies beyond the signed 8-bit range, so the stored 255 shows that the value arrives
    // unsigned in the smallint column.
    sp.setUInt8(QStringLiteral("@S"), 255);
    sp.execute();
    // The stored length of 5000 shows that a long text is not cut.
    sp.setText(QStringLiteral("@K"), QString(5000, QLatin1Char('x'))); // beyond the short text limit
    // A null QString is stored as empty text. coalesce returns '' rather than 'NULL', and the
    // default 'dflt' is not used either.
    sp.setText(QStringLiteral("@V"), QString());
    sp.execute();
    // The LIKE prefix picks the first row; its boolean prints as "true" and the other values come
    // back as set.
    QCOMPARE(db->query("SELECT k || '|' || i || '|' || b || '|' || s FROM t WHERE k LIKE 'İ%'"),
             QStringLiteral("İğşüöç ĞŞÜÖÇı|-2147483648|true|255"));
    QCOMPARE(db->query("SELECT length(k) || '|' || coalesce(v, 'NULL') FROM t WHERE k LIKE 'x%'"),
             QStringLiteral("5000|"));
}

void tst_Database::serverErrorIsTheServersOwnMessage()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_T;1"));
    sp.setText(QStringLiteral("@K"), QStringLiteral("a"));
    sp.setText(QStringLiteral("@V"), QStringLiteral("BAD"));
    try {
        sp.execute();
        QFAIL("no error");
    } catch (const DbError& e) {
        // The message is exactly the RAISE text with % replaced by the key "a": no severity word
        // and no driver tail remain.
        QCOMPARE(e.message(), QStringLiteral("Geçersiz değer : a"));
        // SQLSTATE codes are five characters long.
        QCOMPARE(e.sqlState().size(), 5);
    }
}

void tst_Database::rollbackLeavesNothingBehind()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_T;1"));
    conn->beginTransaction();
    // One beginTransaction gives level 1.
    QCOMPARE(conn->transactionLevel(), 1);
    sp.setText(QStringLiteral("@K"), QStringLiteral("a"));
    sp.execute();
    sp.setText(QStringLiteral("@K"), QStringLiteral("b"));
    sp.setText(QStringLiteral("@V"), QStringLiteral("BAD"));
    QVERIFY_THROWS_EXCEPTION(DbError, sp.execute());
    // Rollback undoes row "a" along with the failed call, so the count below is 0.
    conn->rollback();
    QCOMPARE(conn->transactionLevel(), 0);
    QVERIFY(conn->isOpen());
    QCOMPARE(db->query("SELECT count(*) FROM t"), QStringLiteral("0"));
    // The connection goes on after the rollback, out of any transaction.
    sp.setText(QStringLiteral("@K"), QStringLiteral("c"));
    sp.execute();
    QCOMPARE(db->query("SELECT string_agg(k, ',') FROM t"), QStringLiteral("c"));
}

void tst_Database::savepointKeepsEarlierLines()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_T;1"));
    conn->beginTransaction();
    // Keys are the loop index. i = 0 writes 0=1, i = 1 fails on "BAD" and is rolled back, and i =
    // 2 writes 2=3.
    const QStringList values{"1", "BAD", "3"};
    for (int i = 0; i < values.size(); ++i) {
        // The same savepoint name is set anew for each line. A success releases it and a failure
        // rolls back to it, so earlier lines stay in the transaction.
        conn->setSavepoint(QStringLiteral("line"));
        try {
            sp.setText(QStringLiteral("@K"), QString::number(i));
            sp.setText(QStringLiteral("@V"), values[i]);
            sp.execute();
            conn->releaseSavepoint(QStringLiteral("line"));
        } catch (const DbError&) {
            conn->rollbackToSavepoint(QStringLiteral("line"));
        }
    }
    conn->commit();
    QCOMPARE(db->query("SELECT string_agg(k || '=' || v, ',' ORDER BY k) FROM t"), QStringLiteral("0=1,2=3"));
}

void tst_Database::rowsWalkWhileASecondCommandExecutes()
{
    // With @FROM set to "b", SP_LIST returns b, c and d, numbered 1 to 3.
    db->query("INSERT INTO t (k, v) VALUES ('a', '1'), ('b', '2'), ('c', '3'), ('d', '4')");
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand spDo(*conn, QStringLiteral("spDo"));
    ProcedureCommand spDel(*conn, QStringLiteral("spDel"));
    spDo.prepare(QStringLiteral("SP_LIST;1"));
    spDo.setText(QStringLiteral("@FROM"), QStringLiteral("b"));
    spDo.open();
    // rowCount already gives 3 right after open.
    QCOMPARE(spDo.rowCount(), 3);
    QStringList walked;
    while (!spDo.eof()) {
        // A second command executes on the same link while the first one's rows are walked.
        // Deleting the very row being read does not disturb the walk.
        spDel.prepare(QStringLiteral("SP_DEL;1"));
        // "kod" finds the column KOD: field names ignore case, as parameter names do.
        spDel.setText(QStringLiteral("@KOD"), spDo.fieldText(QStringLiteral("kod")));
        spDel.execute();
        walked << QString::number(spDo.fieldInt32(QStringLiteral("ID"))) + spDo.fieldText(QStringLiteral("KOD"));
        spDo.next();
    }
    QCOMPARE(walked, QStringList({"1b", "2c", "3d"}));
    // Only "a" lay below @FROM, so it is the one row the deletes leave.
    QCOMPARE(db->query("SELECT string_agg(k, ',') FROM t"), QStringLiteral("a"));
    // The list stays after its last row until the link closes.
    QCOMPARE(spDo.rowCount(), 3);
    conn->close();
    // Closing the link drops the row set the command still held.
    QCOMPARE(spDo.rowCount(), 0);
}

void tst_Database::emptyRowSet()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_LIST;1"));
    // @FROM is not set, so its default '' selects every key of the empty table.
    sp.open();
    QCOMPARE(sp.rowCount(), 0);
    QVERIFY(sp.eof());
}

void tst_Database::unknownFieldFails()
{
    db->query("INSERT INTO t (k, v) VALUES ('a', '1')");
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_LIST;1"));
    sp.open();
    try {
        sp.fieldText(QStringLiteral("ACIKLAMA"));
        QFAIL("read an unknown field");
    } catch (const DbError& e) {
        // Field errors follow the same form as parameter errors, with "Field" in place of
        // "Parameter".
        QCOMPARE(e.message(), QStringLiteral("spDo: Field 'ACIKLAMA' not found"));
    }
}

void tst_Database::commandTimeout()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_SLEEP;1"));
    // A large limit is accepted and does not cut the zero-second call short.
    sp.setCommandTimeout(600000); // the long imports' value is accepted
    sp.setText(QStringLiteral("@SECONDS"), QStringLiteral("0"));
    sp.execute();
    // A limit of 1 against a five-second sleep must end in an error marked as a time-out.
    sp.setCommandTimeout(1);
    sp.setText(QStringLiteral("@SECONDS"), QStringLiteral("5"));
    try {
        sp.execute();
        QFAIL("no time-out");
    } catch (const DbError& e) {
        // On failure, the SQLSTATE and message are printed to tell a time-out from another error.
        QVERIFY2(e.isTimeout(), qPrintable(e.sqlState() + QLatin1Char(' ') + e.message()));
    }
}

void tst_Database::closeRollsBackAnOpenTransaction()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    ProcedureCommand sp(*conn, QStringLiteral("spDo"));
    sp.prepare(QStringLiteral("SP_T;1"));
    conn->beginTransaction();
    sp.setText(QStringLiteral("@K"), QStringLiteral("a"));
    sp.execute();
    // Connecting again closes first, so the open transaction is rolled back.
    conn->connect(db->connectionString(), QStringLiteral("u"));
    // The level is back to 0 after the reconnect.
    QCOMPARE(conn->transactionLevel(), 0);
    QCOMPARE(db->query("SELECT count(*) FROM t"), QStringLiteral("0"));
    // The command works on the new connection once prepared there.
    sp.prepare(QStringLiteral("SP_T;1"));
    sp.setText(QStringLiteral("@K"), QStringLiteral("b"));
    sp.execute();
    QCOMPARE(db->query("SELECT string_agg(k, ',') FROM t"), QStringLiteral("b"));
}

void tst_Database::destroyedLinkRollsBack()
{
    {
        // The link is declared before the command, so leaving the braces destroys the command
        // first and the link last.
        Connection link;
        ProcedureCommand sp(link, QStringLiteral("spDo"));
        link.connect(db->connectionString(), QStringLiteral("u"));
        sp.prepare(QStringLiteral("SP_T;1"));
        link.beginTransaction();
        sp.setText(QStringLiteral("@K"), QStringLiteral("a"));
        sp.execute();
    }
    // Destroying the link undid the uncommitted row.
    QCOMPARE(db->query("SELECT count(*) FROM t"), QStringLiteral("0"));
}

void tst_Database::sqlCommandRunsInsideTheTransaction()
{
    conn->connect(db->connectionString(), QStringLiteral("u"));
    SqlCommand qry(*conn, QStringLiteral("QryGenel"));
    conn->beginTransaction();
    // The raw statement runs inside the link's open transaction, so the rollback removes its row.
    qry.execute(QStringLiteral("INSERT INTO t (k) VALUES ('q')"));
    conn->rollback();
    QCOMPARE(db->query("SELECT count(*) FROM t"), QStringLiteral("0"));
    // A table that does not exist makes execute throw DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, qry.execute(QStringLiteral("SELECT * FROM yok")));
}

void tst_Database::firstIntegerOfARowSet_data()
{
    QTest::addColumn<QString>("statement");
    // ofLastResult reads the last result set instead of the first.
    QTest::addColumn<bool>("ofLastResult");
    QTest::addColumn<QVariant>("value");
    const QVariant none;
    // A single set whose first value is -2.
    QTest::newRow("a function's value") << "SELECT -2" << false << QVariant(qint32(-2));
    // SQL Server sends the return value last, after whatever rows the procedure returned.
    QTest::newRow("after a procedure's own rows") << "SELECT 'ABC'::text, 1; SELECT 'X'::text; SELECT 42" << true
                                                  << QVariant(qint32(42));
    // With ofLastResult false, only the first set counts. Its text column gives no integer, and
    // the 42 in the later set is not used.
    QTest::newRow("the first row set, when that one holds text") << "SELECT 'ABC'::text; SELECT 42" << false << none;
    // The last set holds one NULL, which gives an invalid QVariant.
    QTest::newRow("null") << "SELECT 1; SELECT NULL::integer" << true << none;
    // A set without rows also gives an invalid QVariant.
    QTest::newRow("no row") << "SELECT 1 WHERE false" << false << none;
}

void tst_Database::firstIntegerOfARowSet()
{
    QFETCH(QString, statement);
    QFETCH(bool, ofLastResult);
    QFETCH(QVariant, value);
    conn->connect(db->connectionString(), QStringLiteral("u"));
    // Statement works on the link's raw ODBC handle, so several result sets can be produced
    // directly.
    Statement run(conn->odbc());
    // SQLExecDirectW takes a non-const text pointer, hence the const_cast; SQL_NTS marks the text
    // as null-terminated.
    run.check(SQLExecDirectW(run.handle(), const_cast<SQLWCHAR*>(wide(statement)), SQL_NTS), statement);
    QCOMPARE(run.firstInteger(ofLastResult), value);
}

void tst_Database::sqlServerCallText_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("returnsValue");
    QTest::addColumn<QString>("text");
    // The return value is caught in a declared int and selected after the EXEC, so it arrives as
    // the last result set. SET NOCOUNT ON keeps row counts from adding results, and each parameter
    // is bound by name to a "?" placeholder.
    QTest::newRow("two parameters, return value")
        << "dbo" << "SP_CARI_MAIN_INSERT_FRANCHISE" << QStringList{"@CARIKODU", "@CARIADI"} << true
        << "SET NOCOUNT ON; DECLARE @kelvra_return int; EXEC @kelvra_return = [dbo].[SP_CARI_MAIN_INSERT_FRANCHISE];1 "
           "@CARIKODU = ?, @CARIADI = ?; SELECT @kelvra_return";
    // An empty schema drops the schema part, and no parameters means no placeholders.
    QTest::newRow("no parameters, no return value")
        << "" << "SP_FIYAT_TIP_LIST" << QStringList{} << false << "SET NOCOUNT ON; EXEC [SP_FIYAT_TIP_LIST];1";
    // A name already ending in ";1" gets no second suffix.
    QTest::newRow("suffix of the catalog name is not doubled")
        << "dbo" << "SP_X;1" << QStringList{"@A"} << false << "SET NOCOUNT ON; EXEC [dbo].[SP_X];1 @A = ?";
    // Inside square brackets a "]" is written twice, so "d]bo" becomes [d]]bo].
    QTest::newRow("bracket in a name is doubled")
        << "d]bo" << "SP]X" << QStringList{"@A"} << false << "SET NOCOUNT ON; EXEC [d]]bo].[SP]]X];1 @A = ?";
}

void tst_Database::sqlServerCallText()
{
    QFETCH(QString, schema);
    QFETCH(QString, procedure);
    QFETCH(QStringList, parameters);
    QFETCH(bool, returnsValue);
    QFETCH(QString, text);
    const auto dialect = Dialect::forDbms(QStringLiteral("Microsoft SQL Server"));
    QCOMPARE(dialect->callText(schema, procedure, parameters, returnsValue), text);
    // This dialect reports the return value after the rows, which is the ofLastResult case of
    // firstIntegerOfARowSet.
    QVERIFY(dialect->returnValueAfterRows());
    // A parameter name that is not a plain identifier never becomes part of the text.
    QVERIFY_THROWS_EXCEPTION(DbError, dialect->callText(schema, procedure, {"@A = 1; DROP TABLE X --"}, false));
}

void tst_Database::postgresCallText()
{
    const auto dialect = Dialect::forDbms(QStringLiteral("PostgreSQL"));
    // Names are double-quoted with an inner quote doubled, and each parameter is passed by name
    // with "=>"; the call is a SELECT * over the function.
    QCOMPARE(dialect->callText("public", "SP_\"T", {"@A", "@B"}, true),
             QStringLiteral("SELECT * FROM \"public\".\"SP_\"\"T\"(\"@A\" => ?, \"@B\" => ?)"));
    // Savepoint names are quoted the same way.
    QCOMPARE(dialect->setSavepoint("kelvra_line"), QStringLiteral("SAVEPOINT \"kelvra_line\""));
}

void tst_Database::serverMessage_data()
{
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("message");
    // psqlODBC puts "ERROR: " before the server's text and ";\nError while executing the query"
    // after it; both are removed.
    QTest::newRow("psqlODBC wrapping") << "PostgreSQL" << "ERROR: Stok kodu boş olamaz.;\nError while executing the query"
                                       << "Stok kodu boş olamaz.";
    // A leading vendor tag in brackets is removed as well.
    QTest::newRow("psqlODBC with vendor tag")
        << "PostgreSQL" << "[unixODBC]ERROR: Geçersiz sayı: 1,2,3;\nError while executing the query"
        << "Geçersiz sayı: 1,2,3";
    // From this multi-line catalog failure, the expected message is its middle line alone.
    QTest::newRow("psqlODBC catalog call on a lost link")
        << "PostgreSQL"
        << "PGAPI_ProcedureColumns query error;\nThe connection is down\nFailed to send 'select proname\nfrom pg_proc "
           "where proname like 'SP\\_X''"
        << "The connection is down";
    // The bracketed tags are removed: three in this row, two in the FreeTDS row.
    QTest::newRow("SQL Server tags") << "Microsoft SQL Server"
                                     << "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Cari kodu boş.!"
                                     << "Cari kodu boş.!";
    QTest::newRow("FreeTDS tags") << "Microsoft SQL Server" << "[FreeTDS][SQL Server]Login failed for user 'sa'."
                                  << "Login failed for user 'sa'.";
}

void tst_Database::serverMessage()
{
    QFETCH(QString, dbms);
    QFETCH(QString, driverText);
    QFETCH(QString, message);
    // forDbms picks the dialect from the product name the driver reports.
    QCOMPARE(Dialect::forDbms(dbms)->serverMessage(driverText), message);
}

// No window is created, so a core application without widgets is enough.
QTEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
