#include "db/Dialect.h"

#include "db/Database.h"

#include <QRegularExpression>

#include <algorithm>

namespace kelvra::db {

namespace {

// Quotes an identifier for PostgreSQL: double quotes, an embedded double quote doubled.
QString pgIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Quotes an identifier for SQL Server: brackets, an embedded closing bracket doubled.
QString tsqlIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + quoted + QLatin1Char(']');
}

// The text of a value as it would be bound: numbers in decimal digits, a boolean as 1 or 0.
QString plainText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int: return QString::number(value.toInt());
    case QMetaType::UChar: return QString::number(value.value<quint8>());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return value.toString();
    }
}

// A procedure is a function; "SELECT * FROM f(...)" serves a function that returns a value and one that returns
// rows alike. Named notation lets the declared defaults of the parameters left out apply.
QString pgCall(const QString& schema, const QString& procedure, const QStringList& parameterNames,
               const QStringList& arguments)
{
    QStringList named;
    named.reserve(parameterNames.size());
    for (qsizetype i = 0; i < parameterNames.size(); ++i)
        named << pgIdentifier(parameterNames[i]) + QLatin1String(" => ") + arguments[i];
    QString call = QStringLiteral("SELECT * FROM ");
    if (!schema.isEmpty())
        call += pgIdentifier(schema) + QLatin1Char('.');
    return call + pgIdentifier(procedure) + QLatin1Char('(') + named.join(QLatin1String(", ")) + QLatin1Char(')');
}

class PostgresDialect final : public Dialect
{
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }

    QString callText(const QString& schema, const QString& procedure, const QStringList& parameterNames,
                     bool) const override
    {
        return pgCall(schema, procedure, parameterNames, QStringList(parameterNames.size(), QStringLiteral("?")));
    }
    bool returnValueAfterRows() const override { return false; }

    // The catalog's own names: format_type without a modifier writes character(n) as bpchar, which a cast keeps
    // whole (the driver's reported names would make it character(1)), and qualifies a domain where needed.
    QString parameterTypesQuery(const QString& schema, const QString& procedure) const override
    {
        return QStringLiteral(
                   "SELECT a.name, pg_catalog.format_type(a.type, NULL) FROM pg_catalog.pg_proc p "
                   "JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                   "CROSS JOIN LATERAL unnest(coalesce(p.proallargtypes, p.proargtypes::pg_catalog.oid[]), "
                   "p.proargnames, coalesce(p.proargmodes, pg_catalog.array_fill('i'::\"char\", "
                   "ARRAY[pg_catalog.cardinality(p.proargtypes::pg_catalog.oid[])]))) AS a(type, name, mode) "
                   "WHERE n.nspname = %1 AND p.proname = %2 AND a.mode IN ('i', 'b') AND a.name IS NOT NULL")
            .arg(literal(schema), literal(procedure));
    }

    // Between setting the savepoint and releasing it, one statement per run of calls that send the same
    // parameters: their values as rows of a VALUES list, cast to the parameters' types as the server names them,
    // and the procedure called on each row in list order, so that the server parses and plans the call once for
    // the run rather than once per line; one result row per call, the first row of what the procedure returns
    // (nulls when it returns none). Where a type is not known the run's calls are written one statement each,
    // their values untyped literals that take their parameters' types as bound values do. The server stops at
    // the first call that fails, leaving the transaction to be rolled back to the savepoint.
    QString batchText(const QString& schema, const QString& procedure, const QList<BatchCall>& calls, bool,
                      const QString& savepoint) const override
    {
        QStringList statements;
        statements << setSavepoint(savepoint);
        for (qsizetype first = 0; first < calls.size();) {
            qsizetype end = first + 1;
            while (end < calls.size() && calls[end].names == calls[first].names &&
                   calls[end].types == calls[first].types)
                ++end;
            const BatchCall& shape = calls[first];
            const bool typed = std::none_of(shape.types.cbegin(), shape.types.cend(),
                                            [](const QString& type) { return type.isEmpty(); }) &&
                               shape.types.size() == shape.names.size();
            if (!typed) {
                for (qsizetype c = first; c < end; ++c) {
                    QStringList arguments;
                    for (const QVariant& value : calls[c].values)
                        arguments << literal(value);
                    statements << QStringLiteral("SELECT kelvra_r.* FROM (VALUES (0)) AS kelvra_v(kelvra_n) LEFT JOIN "
                                                 "LATERAL (") +
                                      pgCall(schema, procedure, calls[c].names, arguments) +
                                      QStringLiteral(" LIMIT 1) AS kelvra_r ON true");
                }
                first = end;
                continue;
            }
            QStringList rows;
            rows.reserve(end - first);
            for (qsizetype c = first; c < end; ++c) {
                QString row = QLatin1Char('(') + QString::number(c - first);
                for (const QVariant& value : calls[c].values)
                    row += QLatin1String(", ") + literal(value);
                rows << row + QLatin1Char(')');
            }
            QStringList columns{QStringLiteral("kelvra_n")};
            QStringList arguments;
            for (qsizetype i = 0; i < shape.names.size(); ++i) {
                const QString column = QStringLiteral("kelvra_%1").arg(i + 1);
                columns << column;
                arguments << QStringLiteral("kelvra_v.") + column + QLatin1String("::") + shape.types[i];
            }
            statements << QStringLiteral("SELECT kelvra_r.* FROM (VALUES ") + rows.join(QLatin1String(", ")) +
                              QStringLiteral(") AS kelvra_v(") + columns.join(QLatin1String(", ")) +
                              QStringLiteral(") LEFT JOIN LATERAL (") +
                              pgCall(schema, procedure, shape.names, arguments) +
                              QStringLiteral(" LIMIT 1) AS kelvra_r ON true ORDER BY kelvra_v.kelvra_n");
            first = end;
        }
        statements << releaseSavepoint(savepoint);
        return statements.join(QLatin1String(";\n"));
    }
    BatchResults batchResults() const override { return BatchResults::RowPerCall; }

    // An untyped literal takes the parameter's type as a bound text does. The E form reads the same whatever
    // the server's standard_conforming_strings says.
    QString literal(const QVariant& value) const override
    {
        QString text = plainText(value);
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1String("E'") + text + QLatin1Char('\'');
    }

    QString setSavepoint(const QString& name) const override
    {
        return QStringLiteral("SAVEPOINT ") + pgIdentifier(name);
    }
    QString rollbackToSavepoint(const QString& name) const override
    {
        return QStringLiteral("ROLLBACK TO SAVEPOINT ") + pgIdentifier(name);
    }
    QString releaseSavepoint(const QString& name) const override
    {
        return QStringLiteral("RELEASE SAVEPOINT ") + pgIdentifier(name);
    }

    // psqlODBC wraps the server's text as "ERROR: <message>;\nError while executing the query".
    QString serverMessage(const QString& driverText) const override
    {
        QString text = Dialect::serverMessage(driverText);
        static const QRegularExpression trailer(QStringLiteral(";?\\s*\\n?Error while executing the query$"));
        text.remove(trailer);
        static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s*"));
        text.remove(severity);
        // A catalog call that failed names the driver's function first and ends with the query it could not send.
        static const QRegularExpression catalogHead(QStringLiteral("^PGAPI_\\w+ query error;\\s*"));
        static const QRegularExpression unsentQuery(QStringLiteral("\\n\\s*Failed to send '.*$"),
                                                    QRegularExpression::DotMatchesEverythingOption);
        text.remove(catalogHead);
        text.remove(unsentQuery);
        return text.trimmed();
    }
};

bool isParameterName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^@[\\w@#$]+$"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(name).hasMatch();
}

class SqlServerDialect final : public Dialect
{
public:
    QString name() const override { return QStringLiteral("Microsoft SQL Server"); }

    // FreeTDS ignores named parameter binding and refuses default markers, so the call is T-SQL that names
    // only the supplied parameters; the return value comes back as a last one-column row set.
    QString callText(const QString& schema, const QString& procedure, const QStringList& parameterNames,
                     bool returnsValue) const override
    {
        QStringList arguments;
        arguments.reserve(parameterNames.size());
        for (const QString& parameter : parameterNames) {
            // T-SQL has no quoting for parameter names; a name the server reported is always a plain one.
            if (!isParameterName(parameter))
                throw DbError(QStringLiteral("Geçersiz parametre adı: ") + parameter);
            arguments << parameter + QLatin1String(" = ?");
        }
        QString target;
        if (!schema.isEmpty())
            target = tsqlIdentifier(schema) + QLatin1Char('.');
        target += tsqlIdentifier(baseProcedureName(procedure)) + QLatin1String(";1");
        QString call = QStringLiteral("SET NOCOUNT ON; ");
        if (returnsValue)
            call += QStringLiteral("DECLARE @kelvra_return int; EXEC @kelvra_return = ");
        else
            call += QStringLiteral("EXEC ");
        call += target;
        if (!arguments.isEmpty())
            call += QLatin1Char(' ') + arguments.join(QLatin1String(", "));
        if (returnsValue)
            call += QStringLiteral("; SELECT @kelvra_return");
        return call;
    }
    bool returnValueAfterRows() const override { return true; }

    // One T-SQL batch: the savepoint, then each call recording its return value in a table variable, which comes
    // back as the last row set whatever row sets the procedures return. No TRY block: inside one, an error that
    // would cost only its statement (a conversion, say) dooms the whole transaction. A call that fails comes back
    // as the trip's error, and the caller goes back to the savepoint. Values are literals: a batch of a hundred
    // lines would pass the server's limit of 2100 parameters, and FreeTDS binds no parameter arrays for
    // procedure calls.
    QString batchText(const QString& schema, const QString& procedure, const QList<BatchCall>& calls,
                      bool returnsValue, const QString& savepoint) const override
    {
        QString target;
        if (!schema.isEmpty())
            target = tsqlIdentifier(schema) + QLatin1Char('.');
        target += tsqlIdentifier(baseProcedureName(procedure)) + QLatin1String(";1");
        QString text = QStringLiteral("SET NOCOUNT ON;\n"
                                      "DECLARE @kelvra_outcome TABLE (kelvra_call int, kelvra_return int NULL);\n"
                                      "DECLARE @kelvra_return int;\n");
        text += setSavepoint(savepoint) + QLatin1String(";\n");
        for (qsizetype c = 0; c < calls.size(); ++c) {
            const BatchCall& call = calls[c];
            QStringList arguments;
            arguments.reserve(call.names.size());
            for (qsizetype i = 0; i < call.names.size(); ++i) {
                if (!isParameterName(call.names[i]))
                    throw DbError(QStringLiteral("Geçersiz parametre adı: ") + call.names[i]);
                arguments << call.names[i] + QLatin1String(" = ") + literal(call.values[i]);
            }
            text += returnsValue ? QLatin1String("SET @kelvra_return = NULL; EXEC @kelvra_return = ")
                                 : QLatin1String("EXEC ");
            text += target;
            if (!arguments.isEmpty())
                text += QLatin1Char(' ') + arguments.join(QLatin1String(", "));
            text += QLatin1String("; INSERT INTO @kelvra_outcome VALUES (") + QString::number(c) +
                    (returnsValue ? QLatin1String(", @kelvra_return);\n") : QLatin1String(", NULL);\n"));
        }
        return text + QLatin1String("SELECT kelvra_call, kelvra_return FROM @kelvra_outcome ORDER BY kelvra_call");
    }
    BatchResults batchResults() const override { return BatchResults::OutcomeRows; }

    QString literal(const QVariant& value) const override
    {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UChar:
        case QMetaType::Bool: return plainText(value);
        default: break;
        }
        QString text = plainText(value);
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1String("N'") + text + QLatin1Char('\'');
    }

    // Under the drivers' implicit transactions the run's transaction begins with the first statement that reads
    // or writes a table, which SAVE TRANSACTION is not: a read of nothing comes first when none has.
    QString setSavepoint(const QString& name) const override
    {
        return QStringLiteral("DECLARE @kelvra_begun int; IF @@TRANCOUNT = 0 SELECT @kelvra_begun = COUNT(*) FROM "
                              "sys.objects WHERE 1 = 0; SAVE TRANSACTION ") +
               tsqlIdentifier(name);
    }
    QString rollbackToSavepoint(const QString& name) const override
    {
        return QStringLiteral("ROLLBACK TRANSACTION ") + tsqlIdentifier(name);
    }
    QString releaseSavepoint(const QString&) const override { return {}; }
};

} // namespace

std::unique_ptr<Dialect> Dialect::forDbms(const QString& dbmsName)
{
    if (dbmsName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return std::make_unique<PostgresDialect>();
    return std::make_unique<SqlServerDialect>();
}

QString Dialect::parameterTypesQuery(const QString&, const QString&) const { return {}; }

QString Dialect::serverMessage(const QString& driverText) const { return withoutVendorTags(driverText).trimmed(); }

QString Dialect::baseProcedureName(const QString& name)
{
    static const QRegularExpression suffix(QStringLiteral(";\\d+$"));
    QString base = name;
    base.remove(suffix);
    return base;
}

QString Dialect::withoutVendorTags(const QString& text)
{
    static const QRegularExpression tags(QStringLiteral("^(\\[[^\\]]*\\])+\\s*"));
    QString message = text;
    message.remove(tags);
    return message;
}

} // namespace kelvra::db
