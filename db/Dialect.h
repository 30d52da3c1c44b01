#pragma once

// What differs between the servers the link talks to: how a procedure is called with only some of its
// parameters, how savepoints are written and how the server's own message is found in the driver's text.
// A dialect builds call texts only from names the server reported, quoted by the server's rules; values are
// always bound parameters.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace kelvra::db {

// One call of a batch: the parameters it sends, by name, with their values (QString, qint32, quint8 or bool).
struct BatchCall
{
    QStringList names;
    QStringList types; // the server's names of the parameters' types; empty where unknown
    QList<QVariant> values;
};

// How the outcome of a batch comes back. Either way a failing call comes back as an error of the trip.
enum class BatchResults {
    // One row per call, in call order, over the row sets of the text: the return value in its first field.
    RowPerCall,
    // After the procedures' own row sets, one last row set of (call, return value) rows, one per call that ran.
    OutcomeRows,
};

class Dialect
{
public:
    virtual ~Dialect() = default;

    // Picks the dialect for the DBMS name the driver reports ("PostgreSQL", "Microsoft SQL Server").
    static std::unique_ptr<Dialect> forDbms(const QString& dbmsName);

    virtual QString name() const = 0;

    // The call of schema.procedure with the named parameters, one "?" marker each, in the given order. With
    // returnsValue the call yields the return value as the single column of its last row set.
    virtual QString callText(const QString& schema, const QString& procedure, const QStringList& parameterNames,
                             bool returnsValue) const = 0;
    // Whether the return value comes in the call's last row set (after the procedure's own row sets) rather
    // than in its first one.
    virtual bool returnValueAfterRows() const = 0;

    virtual QString setSavepoint(const QString& name) const = 0;
    virtual QString rollbackToSavepoint(const QString& name) const = 0;
    // Empty when the server has nothing to release.
    virtual QString releaseSavepoint(const QString& name) const = 0;

    // The text that runs the calls of schema.procedure one after another in one trip to the server. It first
    // sets the savepoint, so that the caller can go back to the state before the first call when one fails; the
    // values are literals quoted by the server's rules, and each call names only its own parameters.
    virtual QString batchText(const QString& schema, const QString& procedure, const QList<BatchCall>& calls,
                              bool returnsValue, const QString& savepoint) const = 0;
    virtual BatchResults batchResults() const = 0;
    // A value as the server reads it from a literal: the same conversions as for a bound value of that type.
    virtual QString literal(const QVariant& value) const = 0;

    // A query whose rows are (parameter name, type name as a cast writes it) for the input parameters of
    // schema.procedure; empty when the dialect needs none.
    virtual QString parameterTypesQuery(const QString& schema, const QString& procedure) const;

    // The server's own message out of one diagnostic text of the driver.
    virtual QString serverMessage(const QString& driverText) const;

    // "SP_X;1" -> "SP_X": the procedure-number suffix that the product's procedure names carry.
    static QString baseProcedureName(const QString& name);
    // Strips the leading "[vendor][driver]" tags that drivers and driver managers put before a message.
    static QString withoutVendorTags(const QString& text);
};

} // namespace kelvra::db
