// The texts the dialects build for a batch of calls, case by case: SQL Server has no server here, so its texts
// are checked as text; PostgreSQL's also run in the engine's tests.

#include "db/Database.h"
#include "db/Dialect.h"

#include <QTest>

using namespace kelvra;
using db::BatchCall;

class tst_Dialect : public QObject
{
    Q_OBJECT
private slots:
    void batchText_data();
    void batchText();
    void literal_data();
    void literal();
    void sqlServerRefusesAParameterNameItCannotWrite();
};

namespace {

// Builds a BatchCall from its three lists in member order; in every row the i-th name, type and
// value belong to the same parameter.
BatchCall call(QStringList names, QStringList types, QList<QVariant> values)
{
    return {std::move(names), std::move(types), std::move(values)};
}

// Leaves the types empty, as the SQL Server rows need no server type names.
BatchCall call(QStringList names, QList<QVariant> values)
{
    return {std::move(names), {}, std::move(values)};
}

} // namespace

void tst_Dialect::batchText_data()
{
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QList<BatchCall>>("calls");
    QTest::addColumn<bool>("returnsValue");
    QTest::addColumn<QString>("text");

    // The savepoint name is the last argument batchText gets; it is quoted as an identifier, and
    // the batch's statements sit between setting the savepoint and releasing it.
    const QString pgHead = QStringLiteral("SAVEPOINT \"kelvra_batch\";\n");
    // Traced through the first row: calls 0 and 1 both send only @K, so they become rows (0, E'a')
    // and (1, E'b') of one VALUES list, each joined to one LIMIT 1 call with its value cast to the
    // given type; call 2 adds @ID, so a second statement restarts the row numbers at 0 and sends 7
    // as the text E'7' cast to integer.
    const QString pgTail = QStringLiteral(";\nRELEASE SAVEPOINT \"kelvra_batch\"");
    // Calls that send the same parameters share one statement; a change of names starts the next, in file order.
    QTest::newRow("PostgreSQL: runs of calls that send the same parameters")
        << "PostgreSQL"
        << QList<BatchCall>{call({"@K"}, {"character varying"}, {QString("a")}),
                            call({"@K"}, {"character varying"}, {QString("b")}),
                            call({"@K", "@ID"}, {"bpchar", "integer"}, {QString("c"), qint32(7)})}
        << true
        << pgHead +
               "SELECT kelvra_r.* FROM (VALUES (0, E'a'), (1, E'b')) AS kelvra_v(kelvra_n, kelvra_1) LEFT JOIN "
               "LATERAL (SELECT * FROM \"dbo\".\"SP_X\"(\"@K\" => kelvra_v.kelvra_1::character varying) LIMIT 1) AS "
               "kelvra_r ON true ORDER BY kelvra_v.kelvra_n;\n"
               "SELECT kelvra_r.* FROM (VALUES (0, E'c', E'7')) AS kelvra_v(kelvra_n, kelvra_1, kelvra_2) LEFT JOIN "
               "LATERAL (SELECT * FROM \"dbo\".\"SP_X\"(\"@K\" => kelvra_v.kelvra_1::bpchar, \"@ID\" => "
               "kelvra_v.kelvra_2::integer) LIMIT 1) AS kelvra_r ON true ORDER BY kelvra_v.kelvra_n" +
               pgTail;
    // Without the server's name of a type the values stay untyped literals, one statement a call.
    QTest::newRow("PostgreSQL: a type not known, a call that sends nothing")
        << "PostgreSQL"
        << QList<BatchCall>{call({"@K", "@D"}, {"integer", ""}, {qint32(1), QString("x")}),
                            call({"@K", "@D"}, {"integer", ""}, {qint32(2), QString("y")}), call({}, {}, {})}
        << true
        << pgHead +
               "SELECT kelvra_r.* FROM (VALUES (0)) AS kelvra_v(kelvra_n) LEFT JOIN LATERAL (SELECT * FROM "
               "\"dbo\".\"SP_X\"(\"@K\" => E'1', \"@D\" => E'x') LIMIT 1) AS kelvra_r ON true;\n"
               "SELECT kelvra_r.* FROM (VALUES (0)) AS kelvra_v(kelvra_n) LEFT JOIN LATERAL (SELECT * FROM "
               "\"dbo\".\"SP_X\"(\"@K\" => E'2', \"@D\" => E'y') LIMIT 1) AS kelvra_r ON true;\n"
               "SELECT kelvra_r.* FROM (VALUES (0)) AS kelvra_v(kelvra_n) LEFT JOIN LATERAL (SELECT * FROM "
               "\"dbo\".\"SP_X\"() LIMIT 1) AS kelvra_r ON true ORDER BY kelvra_v.kelvra_n" +
               pgTail;

    // Each call's return value lands in a table variable keyed by the call's index; the savepoint
    // is named by batchText's last argument.
    const QString tsqlHead = QStringLiteral(
        "SET NOCOUNT ON;\n"
        "DECLARE @kelvra_outcome TABLE (kelvra_call int, kelvra_return int NULL);\n"
        "DECLARE @kelvra_return int;\n"
        "DECLARE @kelvra_begun int; IF @@TRANCOUNT = 0 SELECT @kelvra_begun = COUNT(*) FROM sys.objects WHERE 1 = 0; "
        "SAVE TRANSACTION [kelvra_batch];\n");
    // Reads every call's outcome back, in call order, as the batch's one result.
    const QString tsqlTail = QStringLiteral("SELECT kelvra_call, kelvra_return FROM @kelvra_outcome ORDER BY kelvra_call");
    // With returnsValue set, each EXEC resets @kelvra_return to NULL first, so a call that sets
    // nothing records NULL rather than the previous call's value; text goes out as N'...' with its
    // quote doubled, and true as 1.
    QTest::newRow("SQL Server: return values of every call")
        << "Microsoft SQL Server"
        << QList<BatchCall>{call({"@STOKKODU", "@ISNOUPDATE"}, {QString("S'1"), true}),
                            call({"@STOKKODU"}, {QString("S2")})}
        << true
        << tsqlHead +
               "SET @kelvra_return = NULL; EXEC @kelvra_return = [dbo].[SP_X];1 @STOKKODU = N'S''1', "
               "@ISNOUPDATE = 1; INSERT INTO @kelvra_outcome VALUES (0, @kelvra_return);\n"
               "SET @kelvra_return = NULL; EXEC @kelvra_return = [dbo].[SP_X];1 @STOKKODU = N'S2'; "
               "INSERT INTO @kelvra_outcome VALUES (1, @kelvra_return);\n" +
               tsqlTail;
    // With returnsValue false nothing is captured and NULL is inserted for each call; a call with
    // no parameters is only the procedure name and its terminator.
    QTest::newRow("SQL Server: without a return value, a call that sends nothing")
        << "Microsoft SQL Server" << QList<BatchCall>{call({}, {}), call({"@BELGEID"}, {qint32(-5)})} << false
        << tsqlHead +
               "EXEC [dbo].[SP_X];1; INSERT INTO @kelvra_outcome VALUES (0, NULL);\n"
               "EXEC [dbo].[SP_X];1 @BELGEID = -5; INSERT INTO @kelvra_outcome VALUES (1, NULL);\n" +
               tsqlTail;
}

void tst_Dialect::batchText()
{
    QFETCH(QString, dbms);
    QFETCH(QList<BatchCall>, calls);
    QFETCH(bool, returnsValue);
    QFETCH(QString, text);
    // The dialect is chosen by the server's product name, spelled as in the rows.
    const auto dialect = db::Dialect::forDbms(dbms);
    // The arguments are the schema, the procedure, the calls, whether to capture return values,
    // and the savepoint name.
    QCOMPARE(dialect->batchText("dbo", "SP_X", calls, returnsValue, "kelvra_batch"), text);
}

void tst_Dialect::literal_data()
{
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("literal");
    // PostgreSQL: untyped, so that the parameter's type applies as to a bound text; the E form doubles the
    // backslash whatever standard_conforming_strings says.
    QTest::newRow("PostgreSQL: quote") << "PostgreSQL" << QVariant(QString("it's")) << "E'it''s'";
    // The input is a backslash then a quote: each comes out as two of itself.
    QTest::newRow("PostgreSQL: backslash before a quote") << "PostgreSQL" << QVariant(QString("\\'")) << "E'\\\\'''";
    // A null QString writes the same empty literal as an empty one.
    QTest::newRow("PostgreSQL: empty and null text") << "PostgreSQL" << QVariant(QString()) << "E''";
    // Numbers and booleans are quoted text as well; false becomes '0', not 'false'.
    QTest::newRow("PostgreSQL: integer") << "PostgreSQL" << QVariant(qint32(-12)) << "E'-12'";
    // fromValue keeps the variant's type as an unsigned byte instead of promoting it to int.
    QTest::newRow("PostgreSQL: byte") << "PostgreSQL" << QVariant::fromValue(quint8(200)) << "E'200'";
    QTest::newRow("PostgreSQL: boolean") << "PostgreSQL" << QVariant(false) << "E'0'";
    // SQL Server keeps the backslash as it is and doubles only the quote.
    QTest::newRow("SQL Server: quote and backslash") << "Microsoft SQL Server" << QVariant(QString("a\\'b"))
                                                     << "N'a\\''b'";
    // Letters outside ASCII stay unescaped inside the N'' literal.
    QTest::newRow("SQL Server: letters beyond ASCII") << "Microsoft SQL Server" << QVariant(QString("ĞÜŞ"))
                                                      << "N'ĞÜŞ'";
    // Numbers and booleans go out bare, with true as 1.
    QTest::newRow("SQL Server: integer") << "Microsoft SQL Server" << QVariant(qint32(42)) << "42";
    QTest::newRow("SQL Server: byte") << "Microsoft SQL Server" << QVariant::fromValue(quint8(0)) << "0";
    QTest::newRow("SQL Server: boolean") << "Microsoft SQL Server" << QVariant(true) << "1";
}

void tst_Dialect::literal()
{
    QFETCH(QString, dbms);
    QFETCH(QVariant, value);
    QFETCH(QString, literal);
    QCOMPARE(db::Dialect::forDbms(dbms)->literal(value), literal);
}

void tst_Dialect::sqlServerRefusesAParameterNameItCannotWrite()
{
    const auto dialect = db::Dialect::forDbms("Microsoft SQL Server");
    // A name holding a semicolon and a space must make batchText throw db::DbError instead of
    // being written into the text; the value sent does not matter.
    QVERIFY_THROWS_EXCEPTION(db::DbError, dialect->batchText("dbo", "SP_X", {call({"@A; DROP"}, {QString()})},
                                                             false, "kelvra_batch"));
}

QTEST_GUILESS_MAIN(tst_Dialect)
#include "tst_dialect.moc"
