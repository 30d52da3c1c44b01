#include "db/Dialect.h"

#include "db/Database.h"

#include <QRegularExpression>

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

// A type name of the catalog as a cast names it: a plain name ("varchar", "int4", "double precision") as it is,
// any other quoted; none when the catalog gave none, so that the value stays text.
QString typeText(const QString& typeName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*( [A-Za-z_][A-Za-z0-9_]*)*$"));
    if (typeName.isEmpty())
        return {};
    return plain.match(typeName).hasMatch() ? typeName : pgIdentifier(typeName);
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

    // Between setting the savepoint and releasing it, one statement per run of calls that send the same
    // parameters: the calls' values as rows of a VALUES list, the procedure called on each row in list order
    // (the server parses and plans the call once for the run, not once per line), one result row per call, the
    // first row of what the procedure returns, or nulls when it returns none. The server stops at the first call
    // that fails, leaving the transaction to be rolled back to the savepoint.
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
                QString argument = QStringLiteral("kelvra_v.") + column;
                const QString type = typeText(shape.types.value(i));
                if (!type.isEmpty())
                    argument += QLatin1String("::") + type;
                arguments << argument;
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

    // One T-SQL batch: the calls in one TRY block, each recording its return value; the CATCH block records
    // which call failed and the server's message, and no call after it runs. The outcome comes as the last row
    // set, whatever row sets the procedures return. Values are literals: a batch of a hundred lines would pass
    // the server's limit of 2100 parameters, and FreeTDS binds no parameter arrays for procedure calls.
    QString batchText(const QString& schema, const QString& procedure, const QList<BatchCall>& calls,
                      bool returnsValue, const QString& savepoint) const override
    {
        QString target;
        if (!schema.isEmpty())
            target = tsqlIdentifier(schema) + QLatin1Char('.');
        target += tsqlIdentifier(baseProcedureName(procedure)) + QLatin1String(";1");
        QString text = QStringLiteral(
            "SET NOCOUNT ON;\n"
            "DECLARE @kelvra_outcome TABLE (kelvra_call int, kelvra_return int NULL, kelvra_message nvarchar(4000) NULL);\n"
            "DECLARE @kelvra_call int, @kelvra_return int, @kelvra_message nvarchar(4000);\n");
        // Under the drivers' implicit transactions the run's transaction begins with the first statement that
        // reads or writes a table, which SAVE TRANSACTION is not: a read of nothing comes first when none has.
        text += QLatin1String("IF @@TRANCOUNT = 0 SELECT @kelvra_call = COUNT(*) FROM sys.objects WHERE 1 = 0;\n");
        text += setSavepoint(savepoint) + QLatin1String(";\nBEGIN TRY\n");
        for (qsizetype c = 0; c < calls.size(); ++c) {
            const BatchCall& call = calls[c];
            QStringList arguments;
            arguments.reserve(call.names.size());
            for (qsizetype i = 0; i < call.names.size(); ++i) {
                if (!isParameterName(call.names[i]))
                    throw DbError(QStringLiteral("Geçersiz parametre adı: ") + call.names[i]);
                arguments << call.names[i] + QLatin1String(" = ") + literal(call.values[i]);
            }
            const QString number = QString::number(c);
            text += QLatin1String("SET @kelvra_call = ") + number + QLatin1String("; ");
            if (returnsValue)
                text += QLatin1String("SET @kelvra_return = NULL; EXEC @kelvra_return = ");
            else
                text += QLatin1String("EXEC ");
            text += target;
            if (!arguments.isEmpty())
                text += QLatin1Char(' ') + arguments.join(QLatin1String(", "));
            text += QLatin1String("; INSERT INTO @kelvra_outcome VALUES (") + number +
                    (returnsValue ? QLatin1String(", @kelvra_return, NULL);\n") : QLatin1String(", NULL, NULL);\n"));
        }
        text += QLatin1String("END TRY\n"
                              "BEGIN CATCH\n"
                              "SET @kelvra_message = ERROR_MESSAGE();\n"
                              "END CATCH;\n"
                              "SELECT kelvra_call, kelvra_return, kelvra_message FROM @kelvra_outcome\n"
                              "UNION ALL SELECT @kelvra_call, NULL, @kelvra_message WHERE @kelvra_message IS NOT NULL\n"
                              "ORDER BY 1");
        return text;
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

    QString setSavepoint(const QString& name) const override
    {
        return QStringLiteral("SAVE TRANSACTION ") + tsqlIdentifier(name);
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
