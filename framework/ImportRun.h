#pragma once

// The import run: the pre-run checks and the per-line procedure calls of every list tool, as one engine that the
// tool windows configure. It knows nothing of widgets; it talks to its window through RunHost.

#include "db/Database.h"
#include "framework/FieldLayout.h"
#include "framework/TextInput.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>

namespace kelvra {

// The figures of a run that went through its lines, as its summary line gives them.
struct RunSummary
{
    int read = 0;
    int written = 0;
    int empty = 0;
    int tooLong = 0; // skipped by the tool's own check
    int failed = 0;
    bool completed = false; // went through every line and committed (a dry run: and rolled back as it should)
    bool dryRun = false;
    bool stopped = false;
};

// What the run needs of its window. Texts are read at each use, so a change made while the run pumps messages
// applies from the next line on.
class RunHost
{
public:
    virtual ~RunHost() = default;
    virtual QString connText() const = 0;        // edtConnStr
    virtual QString userCode() const = 0;        // edtUserCode
    virtual QString fileName() const = 0;        // edtFileName
    virtual QString decimalSymbol() const = 0;   // edtOndalik
    virtual QString groupingSymbol() const = 0;  // edtBasamak
    virtual FieldLayout fieldLayout() const = 0; // lstFields
    virtual void saveSettings() = 0;             // SaveSettings: the keys, then the layout file
    virtual void clearLog() = 0;
    virtual void log(const QString& text) = 0;   // AddLog
    virtual void setInfo(const QString& text) = 0; // lblInfo
    virtual void progressBarStart(int lines) = 0;  // pBar: position 1, then maximum = lines
    virtual void progressBarStep() = 0;            // pBar: one more
    virtual void progressBarReset() = 0;           // pBar: position 0
    virtual void setLineCounter(const QString& text) = 0; // lblBar
    virtual void processMessages() = 0;
    virtual void message(const QString& text) = 0;   // a plain message box
    virtual bool confirm(const QString& text) = 0;   // the Yes/No box "Vardel"
    // Read at each line boundary, after messages were pumped: true ends the run there, rolled back whole.
    virtual bool stopRequested() const { return false; }
    // Read once at the run's start: the run goes through every line and rolls everything back at the end.
    virtual bool dryRun() const { return false; }
    // Once at the end of a run that went through lines, after its summary line.
    virtual void runEnded(const RunSummary& summary) { Q_UNUSED(summary); }
};

enum class TransactionMode { AllOrNothing, SkipFailingLines };
enum class ProgressStyle { Bar, LineCounter };

// A failure that ends the run with log lines of its own (the opening-balance header, for instance): the
// transaction is rolled back, the lines are logged and info goes to lblInfo.
struct RunAbort
{
    QStringList logLines;
    QString info;
    // The progress bar stays where it stands (the opening-balance header fails before the first line).
    bool keepProgress = false;
};

class ImportRun;

// One line of the run, as the tool's steps see it.
struct LineContext
{
    ImportRun& run;
    int index;             // 0-based
    const QString& line;   // as read
    const QStringList& fields;
    db::ProcedureCommand& spDo;
    // What the tool's steps keep of this line for its afterExecute step. The run sends the calls of many lines
    // in one trip, so a line's afterExecute comes after later lines were bound; this travels with the line.
    QVariant data = {};
};

// What a tool supplies: its texts, rule, procedure, variant and the steps where it differs from the standard run.
struct ImportProfile
{
    QString confirmation;  // "Cari Aktarımına Başlamak İstiyor musunuz?"
    MandatoryRule mandatory;
    QString startText;     // "Cari Aktarımı Başladı"
    QString procedure;     // "SP_CARI_MAIN_INSERT_FRANCHISE;1"
    QString endText = QStringLiteral("Aktarım Tamamlandı.");
    TransactionMode mode = TransactionMode::AllOrNothing;
    ProgressStyle progress = ProgressStyle::Bar;
    bool beginBeforePrepare = false;
    bool hasInputFile = true;
    // One trip to the server per line. Otherwise the calls of the lines between two message pumps go to the
    // server in one trip, which only a tool whose per-line steps do nothing with the database but assign and
    // read spDo's parameters allows; a failing trip is rolled back and its lines run again one at a time.
    bool lineByLine = false;
    // "Ondalık ve Basamak Simgeleri Boş Geçilemez.!" after the user-code check.
    bool checkSymbols = false;
    // Which bound parameters get number normalisation; none when empty.
    std::function<bool(const QString& parameter)> numeric;
    // The parameters the tool's own steps bind on every line besides the layout's, for the check of the
    // procedure's parameter list before the confirmation.
    QStringList fixedParameters;
    // The tool's own rule for the value a column gives its parameter, after normalisation and before
    // columnValue. It must be pure (no database, no run state, nothing of the window), as the preview applies it
    // too; empty for none.
    std::function<void(const QString& parameter, QString& value)> columnRule;

    // Checks of a tool; each returns the message that refuses the run, or an empty text.
    std::function<QString()> checkAfterUserCode;
    std::function<QString()> checkAfterConnect;

    // Steps of a tool inside the run; each may throw kelvra::Error (a line failure inside the per-line steps) or
    // RunAbort (afterBegin only).
    std::function<void(ImportRun&)> afterBegin;              // once, after the transaction began
    std::function<void(LineContext&)> beforeColumns;         // fixed parameters and line defaults
    std::function<void(LineContext&, const QString& parameter, QString& value)> columnValue; // after columnRule
    std::function<QString(LineContext&)> skipLine;           // after binding: a log text skips the line
    std::function<void(LineContext&)> beforeExecute;
    std::function<void(LineContext&)> afterExecute;          // reading "@RETURN_VALUE"
    std::function<void(ImportRun&, bool committing)> beforeEnd; // before the commit, and before a rollback
};

// The value a column of the file gives its parameter before the run's columnValue step: number normalisation
// where the profile's numeric says so (grouping removed, decimal made the locale's decimal point), then the
// profile's columnRule. The run and the preview both take it from here.
QString columnText(const ImportProfile& profile, const QString& parameter, QString field, const QString& grouping,
                   const QString& decimal);

class ImportRun
{
public:
    ImportRun(const ImportProfile& profile, RunHost& host, db::Connection& ConnDB, db::ProcedureCommand& spDo);

    // btnStartClick: the checks, then on Yes the run.
    void start();
    // The checks, in their order; true when the technician confirmed and the link is connected.
    bool PrepareRun();
    // The run itself, after PrepareRun.
    void run();

    const ParameterOrder& parameterOrder() const { return m_order; }
    RunHost& host() { return m_host; }
    db::Connection& connection() { return m_conn; }
    db::ProcedureCommand& procedure() { return m_spDo; }
    const TextFile& input() const { return m_input; }

    static QString connectFailedText(const QString& message);
    // Of the names, those the procedure lacks on the server, asked on a command of its own so that nothing of the
    // window's commands changes before the run; and the question that names them, whether to go on all the same.
    static QStringList missingParameters(db::Connection& conn, const QString& component, const QString& procedure,
                                         const QStringList& names);
    static QString missingParametersQuestion(const QStringList& missing);
    // The last log line of a run that went through lines.
    static QString summaryText(int read, int written, int empty, int tooLong, int failed, qint64 nanoseconds);
    // Names of the files of a run's rejected lines, beside the input file: "<base>_HATALI_<time>[_n].<ext>" and
    // the same followed by "_HATALAR.txt" for the list of errors; n from 2 on when a name is taken.
    static QString rejectFileName(const QString& inputPath, const QDateTime& runTime, int n);
    static QString errorListFileName(const QString& rejectPath);
    // Refuses a run whose decimal and grouping symbols are the same text.
    static QString sameSymbolsMessage();

private:
    void prepareProcedure();
    // The parameters the run binds that the procedure lacks; asks whether to go on when there are some.
    bool confirmMissingParameters();
    void runLines();
    // Executes line k; a failure is thrown as kelvra::Error. False when the tool's skipLine step skipped it.
    bool runLine(int k, const QString& line, QStringList& fields);
    // The tool's steps up to the execution of a line; the skipLine step's log text when it skipped the line.
    QString bindLine(LineContext& line);
    // Line k on its own, with its savepoint when each line stands alone; false when the run ended there.
    bool runSingleLine(int k, const QString& line, QStringList& fields);
    // A failed line logged and, as the mode says, rolled back alone or with the whole run; false when the run
    // ended there.
    bool lineFailed(int k, const QString& line, const Error& e);
    // The lines bound since the last trip: their calls go to the server in one trip, then the lines are
    // reported in file order as a run of one trip per line would report them; false when the run ended there.
    bool sendPending();
    // A line of a failed trip, run alone with the values it was bound with.
    struct Pending;
    bool replayLine(const Pending& p);
    void afterExecute(const Pending& p);
    void finish();
    void finishDryRun();
    void stopRun();
    // beforeEnd before a rollback; an error of it still ends the run rolled back, then goes on up.
    void beforeRollback(const QString& info);
    void resetProgress();
    // The end of the log of a run that went through lines: the rejected lines' files, then the summary.
    void endLog(int written, bool completed = false);
    void writeRejects();
    void rollbackQuietly() noexcept;
    // The end of a failed run: rolled back, the progress emptied, the error in lblInfo.
    void failRun(const QString& message);

    const ImportProfile& m_profile;
    RunHost& m_host;
    db::Connection& m_conn;
    db::ProcedureCommand& m_spDo;
    ParameterOrder m_order;
    TextFile m_input;

    struct Rejected
    {
        qsizetype line;
        QString message;
    };
    bool m_dryRun = false;
    bool m_endLogged = false;
    bool m_stopped = false;
    int m_read = 0, m_executed = 0, m_empty = 0, m_tooLong = 0;
    QList<Rejected> m_rejected;

    // A line read since the last trip, waiting for it to be reported.
    struct Pending
    {
        enum class Kind { NotRead, Empty, Skipped, Call };
        int line = 0;
        Kind kind = Kind::NotRead;
        QString skipped;   // the skipLine step's log text
        int call = -1;     // its call in spDo's queue
        QVariant data;
        QStringList fields; // kept only for a tool step that reads them after the trip
    };
    QList<Pending> m_pending;
    bool m_batched = false;
    int m_trips = 0;
    bool m_eachLineAtomic = false;
    QElapsedTimer m_timer;
    QDateTime m_runTime;
};

} // namespace kelvra
