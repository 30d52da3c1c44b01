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

BatchCall call(QStringList names, QStringList types, QList<QVariant> values)
{
    return {std::move(names), std::move(types), std::move(values)};
}

} // namespace

void tst_Dialect::batchText_data()
{
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QList<BatchCall>>("calls");
    QTest::addColumn<bool>("returnsValue");
    QTest::addColumn<QString>("text");

    const QString pgHead = QStringLiteral("SAVEPOINT \"kelvra_batch\";\n");
    const QString pgTail = QStringLiteral(";\nRELEASE SAVEPOINT \"kelvra_batch\"");
    QTest::newRow("PostgreSQL: one call")
        << "PostgreSQL" << QList<BatchCall>{call({"@K"}, {"varchar"}, {QString("a")})} << true
        << pgHead +
               "SELECT kelvra_r.* FROM (VALUES (0, E'a')) AS kelvra_v(kelvra_n, kelvra_1) LEFT JOIN LATERAL "
               "(SELECT * FROM \"dbo\".\"SP_X\"(\"@K\" => kelvra_v.kelvra_1::varchar) LIMIT 1) AS kelvra_r ON true "
               "ORDER BY kelvra_v.kelvra_n" +
               pgTail;
    // Each line names only what it assigned: a change of names starts a statement of its own, in file order.
    QTest::newRow("PostgreSQL: runs of calls that send the same parameters")
        << "PostgreSQL"
        << QList<BatchCall>{call({"@K"}, {"varchar"}, {QString("a")}), call({"@K"}, {"varchar"}, {QString("b")}),
                            call({"@K", "@ID"}, {"varchar", "int4"}, {QString("c"), qint32(7)}),
                            call({"@K"}, {"varchar"}, {QString("d")})}
        << true
        << pgHead +
               "SELECT kelvra_r.* FROM (VALUES (0, E'a'), (1, E'b')) AS kelvra_v(kelvra_n, kelvra_1) LEFT JOIN "
               "LATERAL (SELECT * FROM \"dbo\".\"SP_X\"(\"@K\" => kelvra_v.kelvra_1::varchar) LIMIT 1) AS kelvra_r "
               "ON true ORDER BY kelvra_v.kelvra_n;\n"
               "SELECT kelvra_r.* FROM (VALUES (0, E'c', E'7')) AS kelvra_v(kelvra_n, kelvra_1, kelvra_2) LEFT JOIN "
               "LATERAL (SELECT * FROM \"dbo\".\"SP_X\"(\"@K\" => kelvra_v.kelvra_1::varchar, \"@ID\" => "
               "kelvra_v.kelvra_2::int4) LIMIT 1) AS kelvra_r ON true ORDER BY kelvra_v.kelvra_n;\n"
               "SELECT kelvra_r.* FROM (VALUES (0, E'd')) AS kelvra_v(kelvra_n, kelvra_1) LEFT JOIN LATERAL "
               "(SELECT * FROM \"dbo\".\"SP_X\"(\"@K\" => kelvra_v.kelvra_1::varchar) LIMIT 1) AS kelvra_r ON true "
               "ORDER BY kelvra_v.kelvra_n" +
               pgTail;
    // A name that is no plain type name is quoted; without one the value stays text.
    QTest::newRow("PostgreSQL: type names")
        << "PostgreSQL"
        << QList<BatchCall>{call({"@A", "@B", "@C"}, {"double precision", "Tür\"x", ""},
                                 {QString("1"), QString("2"), QString("3")})}
        << false
        << pgHead +
               "SELECT kelvra_r.* FROM (VALUES (0, E'1', E'2', E'3')) AS kelvra_v(kelvra_n, kelvra_1, kelvra_2, "
               "kelvra_3) LEFT JOIN LATERAL (SELECT * FROM \"dbo\".\"SP_X\"(\"@A\" => kelvra_v.kelvra_1::double "
               "precision, \"@B\" => kelvra_v.kelvra_2::\"Tür\"\"x\", \"@C\" => kelvra_v.kelvra_3) LIMIT 1) AS "
               "kelvra_r ON true ORDER BY kelvra_v.kelvra_n" +
               pgTail;
    QTest::newRow("PostgreSQL: a call that sends nothing")
        << "PostgreSQL" << QList<BatchCall>{call({}, {}, {})} << true
        << pgHead +
               "SELECT kelvra_r.* FROM (VALUES (0)) AS kelvra_v(kelvra_n) LEFT JOIN LATERAL (SELECT * FROM "
               "\"dbo\".\"SP_X\"() LIMIT 1) AS kelvra_r ON true ORDER BY kelvra_v.kelvra_n" +
               pgTail;

    const QString tsqlHead = QStringLiteral(
        "SET NOCOUNT ON;\n"
        "DECLARE @kelvra_outcome TABLE (kelvra_call int, kelvra_return int NULL, kelvra_message nvarchar(4000) NULL);\n"
        "DECLARE @kelvra_call int, @kelvra_return int, @kelvra_message nvarchar(4000);\n"
        "IF @@TRANCOUNT = 0 SELECT @kelvra_call = COUNT(*) FROM sys.objects WHERE 1 = 0;\n"
        "SAVE TRANSACTION [kelvra_batch];\n"
        "BEGIN TRY\n");
    const QString tsqlTail = QStringLiteral(
        "END TRY\n"
        "BEGIN CATCH\n"
        "SET @kelvra_message = ERROR_MESSAGE();\n"
        "END CATCH;\n"
        "SELECT kelvra_call, kelvra_return, kelvra_message FROM @kelvra_outcome\n"
        "UNION ALL SELECT @kelvra_call, NULL, @kelvra_message WHERE @kelvra_message IS NOT NULL\n"
        "ORDER BY 1");
    QTest::newRow("SQL Server: return values of every call")
        << "Microsoft SQL Server"
        << QList<BatchCall>{call({"@STOKKODU", "@ISNOUPDATE"}, {"nvarchar", "bit"}, {QString("S'1"), true}),
                            call({"@STOKKODU"}, {"nvarchar"}, {QString("S2")})}
        << true
        << tsqlHead +
               "SET @kelvra_call = 0; SET @kelvra_return = NULL; EXEC @kelvra_return = [dbo].[SP_X];1 "
               "@STOKKODU = N'S''1', @ISNOUPDATE = 1; INSERT INTO @kelvra_outcome VALUES (0, @kelvra_return, NULL);\n"
               "SET @kelvra_call = 1; SET @kelvra_return = NULL; EXEC @kelvra_return = [dbo].[SP_X];1 "
               "@STOKKODU = N'S2'; INSERT INTO @kelvra_outcome VALUES (1, @kelvra_return, NULL);\n" +
               tsqlTail;
    QTest::newRow("SQL Server: without a return value, a call that sends nothing")
        << "Microsoft SQL Server"
        << QList<BatchCall>{call({}, {}, {}), call({"@BELGEID"}, {"int"}, {qint32(-5)})} << false
        << tsqlHead +
               "SET @kelvra_call = 0; EXEC [dbo].[SP_X];1; INSERT INTO @kelvra_outcome VALUES (0, NULL, NULL);\n"
               "SET @kelvra_call = 1; EXEC [dbo].[SP_X];1 @BELGEID = -5; INSERT INTO @kelvra_outcome VALUES (1, "
               "NULL, NULL);\n" +
               tsqlTail;
}

void tst_Dialect::batchText()
{
    QFETCH(QString, dbms);
    QFETCH(QList<BatchCall>, calls);
    QFETCH(bool, returnsValue);
    QFETCH(QString, text);
    const auto dialect = db::Dialect::forDbms(dbms);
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
    QTest::newRow("PostgreSQL: backslash before a quote") << "PostgreSQL" << QVariant(QString("\\'")) << "E'\\\\'''";
    QTest::newRow("PostgreSQL: empty and null text") << "PostgreSQL" << QVariant(QString()) << "E''";
    QTest::newRow("PostgreSQL: integer") << "PostgreSQL" << QVariant(qint32(-12)) << "E'-12'";
    QTest::newRow("PostgreSQL: byte") << "PostgreSQL" << QVariant::fromValue(quint8(200)) << "E'200'";
    QTest::newRow("PostgreSQL: boolean") << "PostgreSQL" << QVariant(false) << "E'0'";
    QTest::newRow("SQL Server: quote and backslash") << "Microsoft SQL Server" << QVariant(QString("a\\'b"))
                                                     << "N'a\\''b'";
    QTest::newRow("SQL Server: letters beyond ASCII") << "Microsoft SQL Server" << QVariant(QString("ĞÜŞ"))
                                                      << "N'ĞÜŞ'";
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
    QVERIFY_THROWS_EXCEPTION(db::DbError, dialect->batchText("dbo", "SP_X", {call({"@A; DROP"}, {""}, {QString()})},
                                                             false, "kelvra_batch"));
}

QTEST_GUILESS_MAIN(tst_Dialect)
#include "tst_dialect.moc"
