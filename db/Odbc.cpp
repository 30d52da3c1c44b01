/*
 * Wraps the ODBC call interface: a shared environment handle, connection and statement handles
 * that free themselves, and driver diagnostics turned into DbError with the dialect's cleaned
 * message. Connection opens a link from a driver connection string, picks a Dialect from the
 * server's reported DBMS name, and tracks one transaction level plus the Commands registered on
 * it, which it closes and strips of handles before disconnecting. ProcedureCommand reads a stored
 * procedure's parameters from the catalog, binds the values assigned for each call, and keeps up
 * to eight prepared statements keyed by which parameters are sent. It can also queue calls and
 * send them as one batch text, reading each call's integer result back. SqlCommand runs one
 * statement text; prepare must precede run, execute, open and queued execution, which throw while
 * no catalog name is known.
 */
#include "db/Odbc.h"

#include "db/ConnectionString.h"
#include "db/Dialect.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace kelvra::db {

// Returns the one ODBC environment handle, built on first call through a function-local static, so
// every connection shares it and it is freed at program exit. A failed allocation is never
// retried, since the static is constructed once; every later call throws instead.
SQLHENV environment()
{
    struct Environment
    {
        SQLHENV handle = SQL_NULL_HENV;
        Environment()
        {
            if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
                handle = SQL_NULL_HENV;
                return;
            }
            // The ODBC 3 behaviour version has to be set before any connection handle is allocated
            // from this environment; its return code is not checked.
            SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }
        ~Environment()
        {
            if (handle != SQL_NULL_HENV)
                SQLFreeHandle(SQL_HANDLE_ENV, handle);
        }
    };
    static Environment env;
    if (env.handle == SQL_NULL_HENV)
        throw DbError(QStringLiteral("ODBC sürücü yöneticisi başlatılamadı."));
    return env.handle;
}

namespace {

// Builds texts such as "Grid: Field 'Total' not found" from notFound("Grid", "Field", "Total").
QString notFound(const QString& component, const QString& what, const QString& name)
{
    return QStringLiteral("%1: %2").arg(component, QStringLiteral("%1 '%2' not found").arg(what, name));
}

bool sameName(const QString& a, const QString& b)
{
    // Names compare without regard to the case of A to Z only, as the server's catalog names are ASCII.
    if (a.size() != b.size())
        return false;
    // Example: "@Qty" against "@QTY" folds 'T' to 't' and 'Y' to 'y' and matches; letters outside
    // A to Z must be the same code unit.
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

// The name stored for whatever parameter the catalog reports as the return value, so findIndex can
// tell whether a procedure returns one.
const QString returnValueName = QStringLiteral("@RETURN_VALUE");

} // namespace

// Reads only the first diagnostic record, into a DbError carrying the message, SQLSTATE and native
// error code. Without a dialect, as during connect, vendor tags are stripped generically; when no
// record can be read or the cleaned message is empty, the fallback text is used.
DbError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const Dialect* dialect, const QString& fallback)
{
    // Five SQLSTATE characters plus a terminator.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    QString text(512, Qt::Uninitialized);
    SQLRETURN rc = SQLGetDiagRecW(handleType, handle, 1, state, &native, wideMutable(text),
                                  SQLSMALLINT(text.size()), &length);
    // A cut message is reported as SQL_SUCCESS_WITH_INFO with a length at or past the buffer; the
    // buffer grows to that length plus the terminator and the record is read again.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= text.size()) {
        text.resize(length + 1);
        rc = SQLGetDiagRecW(handleType, handle, 1, state, &native, wideMutable(text), SQLSMALLINT(text.size()),
                            &length);
    }
    if (!SQL_SUCCEEDED(rc))
        return DbError(fallback);
    // Capped at the buffer size in case the second read was still cut short.
    text.truncate(std::min<qsizetype>(length, text.size()));
    QString message = dialect ? dialect->serverMessage(text) : Dialect::withoutVendorTags(text).trimmed();
    if (message.isEmpty())
        message = fallback;
    return DbError(message, fromWide(state, 5), int(native));
}

// ---- handles ----

OdbcConnection::OdbcConnection()
{
    // Throws when the handle cannot be allocated, so no OdbcConnection exists without a connection
    // handle; environment() may throw first.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &m_dbc))) {
        m_dbc = SQL_NULL_HDBC;
        throw DbError(QStringLiteral("ODBC bağlantısı oluşturulamadı."));
    }
}

OdbcConnection::~OdbcConnection()
{
    if (m_dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
}

// SQL_NO_DATA counts as success, so calls that end normally with it, such as a commit with nothing
// pending, do not throw.
void OdbcConnection::check(SQLRETURN rc, const QString& what) const
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw diagnostics(SQL_HANDLE_DBC, m_dbc, dialect, what);
}

// True only when the driver answers and reports the link dead; a failed query counts as alive,
// which keeps this noexcept.
bool OdbcConnection::isDead() const noexcept
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
}

// The statement handle does not exist yet, so an allocation failure is reported through the
// connection's diagnostics.
Statement::Statement(OdbcConnection& connection) : m_connection(connection)
{
    connection.check(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &m_stmt), QStringLiteral("SQLAllocHandle"));
}

Statement::~Statement()
{
    if (m_stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

// Uses the connection's dialect, set in Connection::connect once the server's name is known.
void Statement::check(SQLRETURN rc, const QString& what) const
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw diagnostics(SQL_HANDLE_STMT, m_stmt, m_connection.dialect, what);
}

// Closes the cursor and drops pending results while keeping the prepared text and bindings, so a
// cached statement can be executed again.
void Statement::closeCursor() noexcept { SQLFreeStmt(m_stmt, SQL_CLOSE); }

// Skips the driver call when the value equals the last one set, so reused prepared statements are
// not touched on every run; m_timeout changes only after the driver accepted the value. A value of
// 0 means no timeout in ODBC.
void Statement::setTimeout(int seconds)
{
    if (seconds == m_timeout)
        return;
    check(SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0),
          QStringLiteral("SQL_ATTR_QUERY_TIMEOUT"));
    m_timeout = seconds;
}

// Results without columns, such as row counts, are passed over until one with columns is current;
// false when none remains.
bool Statement::firstResultWithColumns()
{
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(m_stmt, &columns), QStringLiteral("SQLNumResultCols"));
    return columns > 0 || nextResultWithColumns();
}

// Each SQLMoreResults discards the current result; an error raised by any later statement of the
// batch is thrown here.
bool Statement::nextResultWithColumns()
{
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(m_stmt);
        if (rc == SQL_NO_DATA)
            return false;
        check(rc, QStringLiteral("SQLMoreResults"));
        SQLSMALLINT columns = 0;
        check(SQLNumResultCols(m_stmt, &columns), QStringLiteral("SQLNumResultCols"));
        if (columns > 0)
            return true;
    }
}

// Reads column 1 of the first row of the first result with columns; with ofLastResult each later
// result with columns overwrites the value, so a procedure that returns order rows and then a row
// holding its return value yields that return value. An empty result gives an invalid QVariant;
// unread rows are discarded by the next SQLMoreResults.
QVariant Statement::firstInteger(bool ofLastResult)
{
    QVariant value;
    for (bool found = firstResultWithColumns(); found; found = ofLastResult && nextResultWithColumns()) {
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc != SQL_NO_DATA)
            check(rc, QStringLiteral("SQLFetch"));
        value = rc == SQL_NO_DATA ? QVariant() : integerField();
    }
    return value;
}

// Returns an invalid QVariant for NULL, an unknown length, text of 32 characters or more, or text
// that is no integer. Example: "  42 " has indicator 10 bytes, so 5 characters, trimmed to "42",
// giving 42.
QVariant Statement::integerField()
{
    // As text, so that a procedure's own row set before the value, whatever its first column, reads too.
    SQLWCHAR text[32] = {};
    SQLLEN indicator = 0;
    check(SQLGetData(m_stmt, 1, SQL_C_WCHAR, text, sizeof(text), &indicator), QStringLiteral("SQLGetData"));
    // A longer text (the indicator says how long) is no 32-bit integer anyway.
    if (indicator == SQL_NULL_DATA || indicator == SQL_NO_TOTAL || indicator < 0 ||
        indicator >= SQLLEN(sizeof(text)))
        return {};
    bool ok = false;
    const qint32 number = fromWide(text, indicator / SQLLEN(sizeof(SQLWCHAR))).trimmed().toInt(&ok);
    return ok ? QVariant(number) : QVariant();
}

// Replaces both lists with the current result's column names and every remaining row, each value
// read as text. NULL becomes a null QString and an empty value a non-null empty one, so callers
// can tell them apart with isNull; column names are cut at 255 characters.
void Statement::fetchAll(QStringList& columns, QList<QStringList>& rows)
{
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(m_stmt, &count), QStringLiteral("SQLNumResultCols"));
    columns.clear();
    rows.clear();
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(m_stmt, c, name, 256, &length, &type, &size, &digits, &nullable),
              QStringLiteral("SQLDescribeCol"));
        columns << fromWide(name, std::min<SQLSMALLINT>(length, 255));
    }
    // One 256-unit buffer serves every field; longer values are read in pieces by calling
    // SQLGetData again on the same column.
    std::vector<SQLWCHAR> buffer(256);
    for (;;) {
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, QStringLiteral("SQLFetch"));
        QStringList row;
        row.reserve(count);
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            QString value;
            bool isNull = false;
            // SQL_SUCCESS_WITH_INFO means the piece was cut and another call returns the rest;
            // SQL_SUCCESS ends the value; SQL_NO_DATA means nothing remains.
            for (;;) {
                SQLLEN indicator = 0;
                const SQLRETURN got = SQLGetData(m_stmt, c, SQL_C_WCHAR, buffer.data(),
                                                 SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &indicator);
                if (got == SQL_NO_DATA)
                    break;
                check(got, QStringLiteral("SQLGetData"));
                if (indicator == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // A piece holds at most 255 characters, as the driver writes a terminator.
                // Example: 600 characters report 1200 bytes, so 255 are taken, then 255 of the
                // remaining 345, then the last 90 with SQL_SUCCESS. With SQL_NO_TOTAL the full
                // buffer is taken.
                const qsizetype room = qsizetype(buffer.size()) - 1;
                const qsizetype chars =
                    indicator == SQL_NO_TOTAL ? room : std::min<qsizetype>(indicator / SQLLEN(sizeof(SQLWCHAR)), room);
                value += fromWide(buffer.data(), chars);
                if (got == SQL_SUCCESS)
                    break;
            }
            row << (isNull ? QString() : (value.isNull() ? QString(QLatin1String("")) : value));
        }
        rows << row;
    }
}

// ---- Connection ----

Connection::Connection() = default;

// Commands still registered are detached, so their destructors skip unregistering and any later
// use throws from Command::connection.
Connection::~Connection()
{
    close();
    for (Command* command : std::as_const(m_commands))
        command->m_connection = nullptr;
}

// The new link is built in a local owner and moved into the members only after every step
// succeeded, so a failure leaves the Connection closed, as close() ran first. The text is turned
// into a driver connection string using the installed drivers and data sources.
void Connection::connect(const QString& connText, const QString& userCode)
{
    close();
    // The two texts are joined as typed; a connection text that ends with ";" is not repaired.
    const QString composed = connText + QLatin1String(";Application Name=") + userCode;
    const QString driverText = driverConnectionString(composed, installedOdbcDrivers(), odbcDataSources());

    auto odbc = std::make_unique<OdbcConnection>();
    // The login timeout has to be set before SQLDriverConnectW and applies only to connecting.
    odbc->check(SQLSetConnectAttrW(odbc->handle(), SQL_ATTR_LOGIN_TIMEOUT,
                                   reinterpret_cast<SQLPOINTER>(SQLULEN(m_connectTimeout)), 0),
                QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT"));
    SQLSMALLINT outLength = 0;
    // With SQL_DRIVER_NOPROMPT no dialog is shown; missing details make the connect fail. No
    // completed connection string is requested back.
    const SQLRETURN rc = SQLDriverConnectW(odbc->handle(), nullptr, const_cast<SQLWCHAR*>(wide(driverText)), SQL_NTS,
                                           nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        throw diagnostics(SQL_HANDLE_DBC, odbc->handle(), nullptr, QStringLiteral("SQLDriverConnect"));

    SQLWCHAR name[128] = {};
    SQLSMALLINT nameLength = 0;
    // SQLGetInfoW takes and returns lengths in bytes, hence the division; the name is capped at
    // 127 characters. On failure the empty name goes to Dialect::forDbms.
    const SQLRETURN got = SQLGetInfoW(odbc->handle(), SQL_DBMS_NAME, name, sizeof(name), &nameLength);
    const QString dbms =
        SQL_SUCCEEDED(got) ? fromWide(name, std::min<qsizetype>(nameLength / SQLSMALLINT(sizeof(SQLWCHAR)), 127))
                           : QString();
    auto dialect = Dialect::forDbms(dbms);
    // Set before the isolation step, so its error and every later statement error are cleaned by
    // the dialect; moving the owner into m_dialect keeps the pointed-to object, so the pointer
    // stays valid while the link is open.
    odbc->dialect = dialect.get();
    const SQLRETURN isolation = SQLSetConnectAttrW(odbc->handle(), SQL_ATTR_TXN_ISOLATION,
                                                   reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_COMMITTED), 0);
    if (!SQL_SUCCEEDED(isolation)) {
        DbError error = diagnostics(SQL_HANDLE_DBC, odbc->handle(), dialect.get(), QStringLiteral("SQL_ATTR_TXN_ISOLATION"));
        // A connected handle cannot be freed, and odbc's destructor frees it while the error
        // unwinds, so the link is disconnected first.
        SQLDisconnect(odbc->handle());
        throw error;
    }
    m_dbmsName = dbms;
    m_dialect = std::move(dialect);
    m_odbc = std::move(odbc);
    m_transactionLevel = 0;
}

// Does nothing when closed. Statement handles must be freed before their connection, so every
// command is closed and stripped of handles first; an open transaction is then rolled back before
// disconnecting. Commands stay registered.
void Connection::close() noexcept
{
    if (!m_odbc)
        return;
    for (Command* command : std::as_const(m_commands)) {
        command->close();
        command->releaseHandles();
    }
    if (m_transactionLevel > 0)
        SQLEndTran(SQL_HANDLE_DBC, m_odbc->handle(), SQL_ROLLBACK);
    m_transactionLevel = 0;
    SQLDisconnect(m_odbc->handle());
    m_odbc.reset();
    m_dialect.reset();
    m_dbmsName.clear();
}

bool Connection::isOpen() const { return bool(m_odbc); }

// Every command path reaches the raw link through here, so use after close reports a closed link
// instead of passing a null handle.
OdbcConnection& Connection::odbc()
{
    if (!m_odbc)
        throw DbError(QStringLiteral("Veri tabanı bağlantısı kapalı."));
    return *m_odbc;
}

// Only one level exists: a second begin throws instead of nesting, and savepoints serve inner
// work. Turning autocommit off starts the transaction in ODBC; the level is set only after the
// driver accepted.
void Connection::beginTransaction()
{
    OdbcConnection& link = odbc();
    if (m_transactionLevel > 0)
        throw DbError(QStringLiteral("Açık bir işlem varken yeni işlem başlatılamaz."));
    link.check(SQLSetConnectAttrW(link.handle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                  0),
               QStringLiteral("SQL_ATTR_AUTOCOMMIT"));
    m_transactionLevel = 1;
}

// The level is cleared before autocommit is switched back on, so an error from that switch is
// thrown with the transaction already committed and counted as ended.
void Connection::commit()
{
    OdbcConnection& link = odbc();
    if (m_transactionLevel == 0)
        throw DbError(QStringLiteral("Açık bir işlem yok."));
    // A failed commit leaves the level at 1, so that the caller's rollback still ends the transaction.
    link.check(SQLEndTran(SQL_HANDLE_DBC, link.handle(), SQL_COMMIT), QStringLiteral("SQLEndTran"));
    m_transactionLevel = 0;
    link.check(SQLSetConnectAttrW(link.handle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                                  0),
               QStringLiteral("SQL_ATTR_AUTOCOMMIT"));
}

// A failed SQLEndTran leaves the level at 1; as in commit, a failed switch back to autocommit
// throws after the level is cleared.
void Connection::rollback()
{
    OdbcConnection& link = odbc();
    if (m_transactionLevel == 0)
        throw DbError(QStringLiteral("Açık bir işlem yok."));
    link.check(SQLEndTran(SQL_HANDLE_DBC, link.handle(), SQL_ROLLBACK), QStringLiteral("SQLEndTran"));
    m_transactionLevel = 0;
    link.check(SQLSetConnectAttrW(link.handle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                                  0),
               QStringLiteral("SQL_ATTR_AUTOCOMMIT"));
}

int Connection::transactionLevel() const { return m_transactionLevel; }

// A one-shot statement, freed on return with its results; the SQL text is the fallback message,
// and no query timeout is set on it.
void Connection::execDirect(const QString& sql)
{
    Statement statement(odbc());
    statement.check(SQLExecDirectW(statement.handle(), const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS), sql);
}

void Connection::setSavepoint(const QString& name) { execDirect(dialect().setSavepoint(name)); }

void Connection::rollbackToSavepoint(const QString& name) { execDirect(dialect().rollbackToSavepoint(name)); }

// An empty text means the dialect has no release statement, so nothing is sent.
void Connection::releaseSavepoint(const QString& name)
{
    const QString sql = dialect().releaseSavepoint(name);
    if (!sql.isEmpty())
        execDirect(sql);
}

// Read only by connect, so it applies from the next connect on.
void Connection::setConnectTimeout(int seconds) { m_connectTimeout = seconds; }

const Dialect& Connection::dialect() const
{
    if (!m_dialect)
        throw DbError(QStringLiteral("Veri tabanı bağlantısı kapalı."));
    return *m_dialect;
}

QString Connection::dbmsName() const { return m_dbmsName; }

// ---- Command ----

Command::Command(Connection& connection, QString componentName)
    : m_connection(&connection), m_componentName(std::move(componentName))
{
    // Registered so that Connection can close, strip and detach this command; the destructor
    // unregisters it while the connection lives.
    connection.m_commands.append(this);
}

Command::~Command()
{
    if (m_connection)
        m_connection->m_commands.removeOne(this);
}

Connection& Command::connection() const
{
    if (!m_connection)
        throw DbError(m_componentName + QLatin1String(": Veri tabanı bağlantısı yok."));
    return *m_connection;
}

// Negative values become 0, which ODBC takes as no timeout.
void Command::setCommandTimeout(int seconds) { m_commandTimeout = std::max(0, seconds); }

void Command::close() noexcept {}

// ---- ProcedureCommand ----

struct ProcedureCommand::Rows
{
    // The whole result held in memory; current is the row fieldText reads and equals rows.size()
    // once the end is reached.
    QStringList columns;
    QList<QStringList> rows;
    int current = 0;
};

struct ProcedureCommand::Prepared
{
    QList<int> shape; // the parameters it binds, in list order
    std::unique_ptr<Statement> statement;
};

ProcedureCommand::ProcedureCommand(Connection& connection, QString componentName)
    : Command(connection, std::move(componentName))
{
}

// Frees the cached statement handles here, before the base destructor unregisters the command.
ProcedureCommand::~ProcedureCommand() { releaseHandles(); }

// Deleting each Prepared frees its statement handle; Connection::close calls this before
// disconnecting.
void ProcedureCommand::releaseHandles() noexcept
{
    qDeleteAll(m_prepared);
    m_prepared.clear();
}

// Drops the held rows only; cached prepared statements stay for the next run.
void ProcedureCommand::close() noexcept { m_rows.reset(); }

// Forgets everything about the previous procedure, including queued calls and cached statements,
// then reads the new one's parameters. After a swallowed failure the catalog name is empty, so run
// and runQueued throw that the procedure was not found.
void ProcedureCommand::prepare(const QString& procedureName)
{
    close();
    releaseHandles();
    m_procedureName = procedureName;
    m_parameters.clear();
    m_assigned.clear();
    m_queued.clear();
    m_schema.clear();
    m_catalogName.clear();
    try {
        fetchParameters();
    } catch (const Error&) {
        // A lost link is said as such, not later as a parameter the procedure seemed to lack.
        if (m_connection && m_connection->isOpen() && m_connection->odbc().isDead())
            throw;
        // A procedure the server cannot describe leaves the list empty; the first access by name says so.
        m_parameters.clear();
        m_catalogName.clear();
    }
}

// Does nothing without an open link, leaving the catalog name empty. Rows are read as text by
// their ODBC result position: 1 schema, 2 procedure name, 3 parameter name, 4 parameter kind, 5
// data type, 7 column size, 9 decimal digits and 17 ordinal, so a row needs at least 18 columns.
void ProcedureCommand::fetchParameters()
{
    if (!m_connection || !m_connection->isOpen())
        return;
    OdbcConnection& link = m_connection->odbc();
    const QString wanted = Dialect::baseProcedureName(m_procedureName);

    // The name is a search pattern for the catalog; its wildcards are escaped and the rows filtered exactly.
    SQLWCHAR escape[8] = {};
    SQLSMALLINT escapeLength = 0;
    QString pattern = wanted;
    // Example with escape "\": "Get_Order%" becomes "Get\_Order\%". The escape is doubled first,
    // so the escapes inserted afterwards are not doubled again; when the driver reports none, the
    // pattern stays and the exact filter below still drops names that matched only as wildcards.
    if (SQL_SUCCEEDED(SQLGetInfoW(link.handle(), SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof(escape), &escapeLength)) &&
        escapeLength > 0) {
        const QString esc = fromWide(escape, escapeLength / SQLSMALLINT(sizeof(SQLWCHAR)));
        pattern.replace(esc, esc + esc);
        pattern.replace(QLatin1Char('_'), esc + QLatin1Char('_'));
        pattern.replace(QLatin1Char('%'), esc + QLatin1Char('%'));
    }
    Statement statement(link);
    // Null catalog, schema and column arguments search every schema and return every column of
    // matching procedures.
    statement.check(SQLProcedureColumnsW(statement.handle(), nullptr, 0, nullptr, 0,
                                         const_cast<SQLWCHAR*>(wide(pattern)), SQL_NTS, nullptr, 0),
                    QStringLiteral("SQLProcedureColumns"));
    QStringList columns;
    QList<QStringList> rows;
    statement.fetchAll(columns, rows);

    struct Found
    {
        int ordinal;
        Parameter parameter;
    };
    std::vector<Found> found;
    for (const QStringList& row : std::as_const(rows)) {
        // The procedure name is compared without its decoration, ASCII case folded, so rows of
        // names that matched only as a pattern are dropped.
        if (row.size() < 18 || !sameName(Dialect::baseProcedureName(row[2]), wanted))
            continue;
        if (m_catalogName.isEmpty()) {
            m_schema = row[1];
            m_catalogName = Dialect::baseProcedureName(row[2]);
        } else if (row[1] != m_schema) {
            continue; // the same name in a second schema: the first one found is the one called
        }
        Parameter parameter;
        parameter.name = row[3];
        switch (row[4].toInt()) {
        case SQL_PARAM_INPUT: parameter.direction = Parameter::Direction::Input; break;
        case SQL_PARAM_INPUT_OUTPUT: parameter.direction = Parameter::Direction::InputOutput; break;
        case SQL_PARAM_OUTPUT: parameter.direction = Parameter::Direction::Output; break;
        case SQL_RETURN_VALUE:
            parameter.direction = Parameter::Direction::ReturnValue;
            parameter.name = returnValueName;
            break;
        default: continue; // result columns are not parameters
        }
        parameter.sqlType = row[5].toInt();
        parameter.columnSize = row[7].toInt();
        parameter.decimalDigits = row[9].toInt();
        found.push_back({row[17].toInt(), parameter});
    }
    // Catalog order is not relied on; ODBC gives the return value ordinal 0, so it comes first,
    // and the stable sort keeps ties in catalog order.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.ordinal < b.ordinal; });
    for (Found& f : found)
        m_parameters.append(std::move(f.parameter));
}

// Fills typeName, which batchText receives per call, from the dialect's query of (name, type)
// rows; an empty query or an undescribed procedure leaves every type name as it is. Names are
// matched exactly here, and a parameter absent from the rows gets an empty type name.
void ProcedureCommand::fetchParameterTypes()
{
    Connection& link = connection();
    const QString typesQuery = link.dialect().parameterTypesQuery(m_schema, m_catalogName);
    if (typesQuery.isEmpty() || m_catalogName.isEmpty())
        return;
    Statement types(link.odbc());
    types.check(SQLExecDirectW(types.handle(), const_cast<SQLWCHAR*>(wide(typesQuery)), SQL_NTS),
                QStringLiteral("SQLExecDirect"));
    QStringList columns;
    QList<QStringList> rows;
    types.fetchAll(columns, rows);
    QHash<QString, QString> typeOf;
    for (const QStringList& row : std::as_const(rows)) {
        if (row.size() < 2)
            continue;
        // A name of two types (overloads) gets none.
        const auto known = typeOf.constFind(row[0]);
        // Example: ("@Id","int") twice keeps "int"; ("@Id","int") then ("@Id","bigint") stores "",
        // and any further row for "@Id" leaves it "".
        typeOf.insert(row[0], known == typeOf.cend() || *known == row[1] ? row[1] : QString());
    }
    for (Parameter& parameter : m_parameters)
        parameter.typeName = typeOf.value(parameter.name);
}

// Linear search using sameName; the first match wins, and -1 comes back when the name is absent or
// the list is empty, as after a failed prepare.
int ProcedureCommand::findIndex(const QString& name) const
{
    for (int i = 0; i < m_parameters.size(); ++i)
        if (sameName(m_parameters[i].name, name))
            return i;
    return -1;
}

Parameter& ProcedureCommand::find(const QString& name)
{
    const int i = findIndex(name);
    if (i < 0)
        throw DbError(notFound(m_componentName, QStringLiteral("Parameter"), name));
    return m_parameters[i];
}

const Parameter& ProcedureCommand::find(const QString& name) const
{
    const int i = findIndex(name);
    if (i < 0)
        throw DbError(notFound(m_componentName, QStringLiteral("Parameter"), name));
    return m_parameters[i];
}

// Each index enters m_assigned once, in first-assignment order; assigning twice keeps one entry
// with the latest value. The SQL type is chosen at bind time from the variant's type.
void ProcedureCommand::assign(const QString& name, QVariant value)
{
    const int i = findIndex(name);
    if (i < 0)
        throw DbError(notFound(m_componentName, QStringLiteral("Parameter"), name));
    m_parameters[i].value = std::move(value);
    if (!m_assigned.contains(i))
        m_assigned.append(i);
}

void ProcedureCommand::setText(const QString& name, const QString& value) { assign(name, value); }
void ProcedureCommand::setInt32(const QString& name, qint32 value) { assign(name, value); }
// fromValue keeps the variant's type as UChar, which run binds as SMALLINT.
void ProcedureCommand::setUInt8(const QString& name, quint8 value) { assign(name, QVariant::fromValue(value)); }
void ProcedureCommand::setBool(const QString& name, bool value) { assign(name, value); }
// Forgets which parameters were assigned but leaves their values in the list.
void ProcedureCommand::discardAssigned() noexcept { m_assigned.clear(); }

// Output and return-value parameters are dropped, as run binds inputs only. Sorting makes the
// shape independent of assignment order: assigning index 2 then 1 gives [1, 2], matching a
// statement cached for the same set.
QList<int> ProcedureCommand::sentParameters(const QList<int>& assigned) const
{
    // Only the values assigned for this execution are sent, in the list's order; the others take the
    // procedure's defaults.
    QList<int> sent;
    for (int i : assigned)
        if (m_parameters[i].direction == Parameter::Direction::Input ||
            m_parameters[i].direction == Parameter::Direction::InputOutput)
            sent.append(i);
    std::sort(sent.begin(), sent.end());
    return sent;
}

// Finds or prepares the statement for the set of parameters assigned since the last run, binds
// their values and executes it, returning the statement with its results pending. The cache keeps
// the most recently used shape first; the returned statement belongs to the cache and lives until
// eviction, releaseHandles or the next prepare.
Statement& ProcedureCommand::run()
{
    Connection& link = connection();
    OdbcConnection& odbc = link.odbc();
    const Dialect& dialect = link.dialect();
    if (m_catalogName.isEmpty())
        throw DbError(notFound(m_componentName, QStringLiteral("Procedure"), m_procedureName));

    const QList<int> shape = sentParameters(m_assigned);
    // Tells callText whether the call has to capture the procedure's return value.
    const bool returnsValue = findIndex(returnValueName) >= 0;

    auto it = std::find_if(m_prepared.begin(), m_prepared.end(), [&](const Prepared* p) { return p->shape == shape; });
    Prepared* prepared = nullptr;
    if (it != m_prepared.end()) {
        prepared = *it;
        m_prepared.erase(it);
    } else {
        QStringList names;
        for (int i : std::as_const(shape))
            names << m_parameters[i].name;
        auto fresh = std::make_unique<Prepared>();
        fresh->shape = shape;
        fresh->statement = std::make_unique<Statement>(odbc);
        const QString call = dialect.callText(m_schema, m_catalogName, names, returnsValue);
        fresh->statement->check(SQLPrepareW(fresh->statement->handle(), const_cast<SQLWCHAR*>(wide(call)), SQL_NTS),
                                call);
        // Eviction runs before the prepend, so the cache never exceeds eight: with eight cached,
        // the last is deleted, leaving seven, and the new one makes eight again.
        prepared = fresh.release();
        // Runs of same-shaped lines use one statement; a few shapes are kept for files whose lines vary.
        constexpr int kept = 8;
        while (m_prepared.size() >= kept)
            delete m_prepared.takeLast();
    }
    m_prepared.prepend(prepared);
    // Cleared before binding, so the next call starts with nothing assigned; the values themselves
    // stay in m_parameters.
    m_assigned.clear();

    Statement& statement = *prepared->statement;
    // Discards any results left from this statement's previous execution before it is bound and
    // run again.
    statement.closeCursor();
    statement.setTimeout(m_commandTimeout);

    // The bound buffers live until the execution has returned.
    struct Buffer
    {
        QString text;
        SQLINTEGER integer = 0;
        SQLSMALLINT small = 0;
        unsigned char bit = 0;
        SQLLEN indicator = 0;
    };
    // Sized once and never grown, so the addresses handed to SQLBindParameter stay fixed until
    // SQLExecute returns.
    std::vector<Buffer> buffers(shape.size());
    for (qsizetype n = 0; n < shape.size(); ++n) {
        const QVariant& value = m_parameters[shape[n]].value;
        Buffer& b = buffers[n];
        SQLSMALLINT cType, sqlType;
        SQLULEN size = 0;
        SQLPOINTER data;
        SQLLEN length = 0;
        // Int binds as INTEGER, UChar as SMALLINT, Bool as BIT, and anything else as text through
        // toString, so an invalid variant is sent as empty text, not NULL. Text declares at least
        // one character; over 4000 characters it binds as the long type, e.g. 5000 characters give
        // SQL_WLONGVARCHAR, size 5000, length 10000 bytes.
        switch (value.typeId()) {
        case QMetaType::Int:
            b.integer = value.toInt();
            cType = SQL_C_SLONG, sqlType = SQL_INTEGER, data = &b.integer;
            break;
        case QMetaType::UChar:
            b.small = SQLSMALLINT(value.value<quint8>());
            cType = SQL_C_SSHORT, sqlType = SQL_SMALLINT, data = &b.small;
            break;
        case QMetaType::Bool:
            b.bit = value.toBool() ? 1 : 0;
            cType = SQL_C_BIT, sqlType = SQL_BIT, data = &b.bit;
            break;
        default:
            b.text = value.toString();
            if (b.text.isNull())
                b.text = QLatin1String("");
            cType = SQL_C_WCHAR;
            size = SQLULEN(std::max<qsizetype>(b.text.size(), 1));
            sqlType = size > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            data = wideMutable(b.text);
            length = SQLLEN(b.text.size() * sizeof(SQLWCHAR));
            b.indicator = length;
            break;
        }
        // A fixed-size C type takes its length from the type; 0 is neither NULL nor a special
        // marker.
        if (cType != SQL_C_WCHAR)
            b.indicator = 0;
        // Every value binds as SQL_PARAM_INPUT, input-output ones too, so no output value comes
        // back through the binding; only the return value is read, from the results.
        statement.check(SQLBindParameter(statement.handle(), SQLUSMALLINT(n + 1), SQL_PARAM_INPUT, cType, sqlType,
                                         size, 0, data, length, &b.indicator),
                        QStringLiteral("SQLBindParameter"));
    }
    statement.check(SQLExecute(statement.handle()), m_procedureName);
    return statement;
}

// When the procedure returns a value, it is read from the first result with columns or, if the
// dialect says it follows the rows, from the last; a missing or unreadable value is stored as 0.
void ProcedureCommand::execute()
{
    close();
    Statement& statement = run();
    const int r = findIndex(returnValueName);
    if (r >= 0) {
        const QVariant value = statement.firstInteger(connection().dialect().returnValueAfterRows());
        m_parameters[r].value = value.isValid() ? value : QVariant(qint32(0));
    }
    // A row set the procedure returns is discarded, with any further results.
    statement.closeCursor();
}

// Takes a snapshot of the assigned indices and their current values, so the parameters can be
// reassigned for the next call; nothing is sent until executeQueued.
void ProcedureCommand::queue()
{
    Queued call;
    call.assigned = m_assigned;
    call.values.reserve(m_assigned.size());
    for (int i : std::as_const(m_assigned))
        call.values << m_parameters[i].value;
    m_queued.append(std::move(call));
    m_assigned.clear();
}

// Drops held rows first, as execute and open do.
void ProcedureCommand::executeQueued(const QString& savepoint)
{
    close();
    runQueued(savepoint);
}

// Builds one batch text from every queued call, each with only its sent input parameters and their
// type names, executes it as one statement, and stores each call's integer result in queue order.
// The savepoint name goes into the batch text.
void ProcedureCommand::runQueued(const QString& savepoint)
{
    Connection& link = connection();
    OdbcConnection& odbc = link.odbc();
    const Dialect& dialect = link.dialect();
    const int r = findIndex(returnValueName);
    QString text;
    try {
        if (m_catalogName.isEmpty())
            throw DbError(notFound(m_componentName, QStringLiteral("Procedure"), m_procedureName));
        QList<BatchCall> calls;
        calls.reserve(m_queued.size());
        for (const Queued& queued : std::as_const(m_queued)) {
            BatchCall call;
            for (int i : sentParameters(queued.assigned)) {
                call.names << m_parameters[i].name;
                call.types << m_parameters[i].typeName;
                // Looked up by position in that call's assigned list, which keeps assignment order
                // while the sent list is sorted.
                call.values << queued.values[queued.assigned.indexOf(i)];
            }
            calls << call;
        }
        text = dialect.batchText(m_schema, m_catalogName, calls, r >= 0, savepoint);
    } catch (const DbError&) {
        // Nothing was sent: the savepoint is set on its own, so that the caller goes back to it as after any
        // failed batch, and each call then fails as it would alone.
        link.setSavepoint(savepoint);
        throw;
    }

    Statement statement(odbc);
    // The values are literals: nothing in them is an escape clause of the driver's. (A driver that cannot be
    // told so still leaves quoted literals alone; this only spares it the scan.)
    SQLSetStmtAttr(statement.handle(), SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
    // The trip waits no longer than one call would, so that a server that stops answering holds the window no
    // longer than line by line; a trip of slow calls that runs out of time is rolled back by the caller.
    statement.setTimeout(m_commandTimeout);
    // Cleared first, so after a failure no call keeps a result from an earlier batch.
    for (Queued& queued : m_queued)
        queued.result = QVariant();
    const DbError incomplete(m_componentName + QLatin1String(": Toplu çağrının sonucu eksik."));
    try {
        statement.check(SQLExecDirectW(statement.handle(), const_cast<SQLWCHAR*>(wide(text)), SQL_NTS),
                        m_procedureName);
        // RowPerCall reads column 1 of each row of every result with columns as the next call's
        // result; more rows than calls, or fewer, throws.
        if (dialect.batchResults() == BatchResults::RowPerCall) {
            // Whatever follows the calls (the release of the savepoint) must have succeeded too.
            qsizetype call = 0;
            for (bool found = statement.firstResultWithColumns(); found; found = statement.nextResultWithColumns()) {
                for (SQLRETURN rc; (rc = SQLFetch(statement.handle())) != SQL_NO_DATA;) {
                    statement.check(rc, QStringLiteral("SQLFetch"));
                    if (call == m_queued.size())
                        throw incomplete;
                    m_queued[call++].result = statement.integerField();
                }
            }
            if (call != m_queued.size())
                throw incomplete;
        } else {
            // The outcome is the last row set; the procedures' own row sets before it are passed over.
            QStringList columns;
            QList<QStringList> rows;
            for (bool found = statement.firstResultWithColumns(); found; found = statement.nextResultWithColumns())
                statement.fetchAll(columns, rows);
            // fetchAll replaces its lists, so only the last result's rows remain. Each row must
            // carry its call's position from 0 and then the value: for three calls, (0, x), (1,
            // y), (2, z).
            if (rows.size() != m_queued.size())
                throw incomplete;
            for (qsizetype call = 0; call < rows.size(); ++call) {
                const QStringList& row = rows[call];
                if (row.size() < 2 || row[0].toInt() != call)
                    throw incomplete;
                bool ok = false;
                const qint32 value = row[1].toInt(&ok);
                m_queued[call].result = ok ? QVariant(value) : QVariant();
            }
        }
    } catch (const DbError&) {
        // The cursor is closed before rethrowing, so no pending results remain on the link.
        statement.closeCursor();
        throw;
    }
    statement.closeCursor();
}

// Copies call i's result into the return-value parameter, so read works as after execute; an
// invalid result becomes 0.
void ProcedureCommand::selectQueued(int i)
{
    const int r = findIndex(returnValueName);
    if (r >= 0)
        m_parameters[r].value = m_queued[i].result.isValid() ? m_queued[i].result : QVariant(qint32(0));
}

// Restores call i's values and assigned list, so that call can be run on its own with execute.
void ProcedureCommand::assignQueued(int i)
{
    const Queued& queued = m_queued[i];
    for (qsizetype n = 0; n < queued.assigned.size(); ++n)
        m_parameters[queued.assigned[n]].value = queued.values[n];
    m_assigned = queued.assigned;
}

void ProcedureCommand::clearQueued() noexcept { m_queued.clear(); }

QVariant ProcedureCommand::read(const QString& name) const { return find(name).value; }

// A value never set is invalid and yields 0 without error; only a set value that is no integer
// throws. Example: "12" gives 12, "abc" throws.
qint32 ProcedureCommand::readInt32(const QString& name) const
{
    const QVariant value = read(name);
    bool ok = false;
    const qint32 result = value.toInt(&ok);
    if (!ok && value.isValid())
        throw DbError(QStringLiteral("%1: Parameter '%2' holds no integer").arg(m_componentName, name));
    return result;
}

// Reads the first result with columns whole, then drains the rest so errors raised after the rows
// throw. On any throw m_rows stays empty, as close() reset it.
void ProcedureCommand::open()
{
    close();
    Statement& statement = run();
    auto rows = std::make_unique<Rows>();
    if (statement.firstResultWithColumns()) {
        statement.fetchAll(rows->columns, rows->rows);
        // An error the procedure raises after its rows comes with the results after them (SQL Server): a list
        // cut short must not pass for a whole one.
        while (statement.nextResultWithColumns()) {
        }
    }
    statement.closeCursor();
    // The rows are held here whole, so other commands of the link may run while they are walked.
    m_rows = std::move(rows);
}

int ProcedureCommand::rowCount() const { return m_rows ? int(m_rows->rows.size()) : 0; }

// True with no rows held or once current has passed the last row.
bool ProcedureCommand::eof() const { return !m_rows || m_rows->current >= m_rows->rows.size(); }

// Stops at rows.size(), so eof stays true after the end.
void ProcedureCommand::next()
{
    if (m_rows && m_rows->current < m_rows->rows.size())
        ++m_rows->current;
}

// Column names compare case-insensitively and the first match wins; a wrong name is reported
// before the end is checked, even on an empty result. A NULL field comes back as a null QString.
QString ProcedureCommand::fieldText(const QString& column) const
{
    if (!m_rows)
        throw DbError(notFound(m_componentName, QStringLiteral("Field"), column));
    qsizetype index = -1;
    for (qsizetype c = 0; c < m_rows->columns.size(); ++c)
        if (m_rows->columns[c].compare(column, Qt::CaseInsensitive) == 0) {
            index = c;
            break;
        }
    if (index < 0)
        throw DbError(notFound(m_componentName, QStringLiteral("Field"), column));
    if (eof())
        throw DbError(m_componentName + QLatin1String(": Kayıt sonuna gelindi."));
    return m_rows->rows[m_rows->current][index];
}

// NULL gives 0, but an empty non-null text throws, as it is no integer. Example: " 7 " trims to 7.
qint32 ProcedureCommand::fieldInt32(const QString& column) const
{
    const QString text = fieldText(column);
    if (text.isNull())
        return 0;
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    if (!ok)
        throw DbError(QStringLiteral("%1: Field '%2' holds no integer").arg(m_componentName, column));
    return value;
}

// ---- SqlCommand ----

SqlCommand::SqlCommand(Connection& connection, QString componentName) : Command(connection, std::move(componentName))
{
}

SqlCommand::~SqlCommand() = default;

// The text is kept in m_sql before running, even if execution fails. A new statement per call
// carries the command timeout and is freed on return with any results.
void SqlCommand::execute(const QString& sql)
{
    m_sql = sql;
    Statement statement(connection().odbc());
    statement.setTimeout(m_commandTimeout);
    statement.check(SQLExecDirectW(statement.handle(), const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS), sql);
}

} // namespace kelvra::db
