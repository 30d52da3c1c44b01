#include "framework/ImportRun.h"

#include "framework/TextInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <utility>

namespace kelvra {

namespace {

// Leading and trailing blanks and control characters removed.
QString trimmedOfControls(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    return text.sliced(b, e - b);
}

const QString lineSavepoint = QStringLiteral("kelvra_line");
const QString batchSavepoint = QStringLiteral("kelvra_batch");

// Creates a file that does not exist yet; false when the name is taken. Never replaces a file.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path))
            return false;
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    }
    return true;
}

} // namespace

QString columnText(const ImportProfile& profile, const QString& parameter, QString field, const QString& grouping,
                   const QString& decimal)
{
    if (profile.numeric && profile.numeric(parameter))
        field = normaliseNumber(std::move(field), grouping, decimal, QLocale().decimalPoint());
    if (profile.columnRule)
        profile.columnRule(parameter, field);
    return field;
}

ImportRun::ImportRun(const ImportProfile& profile, RunHost& host, db::Connection& ConnDB, db::ProcedureCommand& spDo)
    : m_profile(profile), m_host(host), m_conn(ConnDB), m_spDo(spDo)
{
}

QString ImportRun::sameSymbolsMessage() { return QStringLiteral("Ondalık ve Basamak Simgeleri Aynı Olamaz.!"); }

QString ImportRun::connectFailedText(const QString& message)
{
    return QStringLiteral("Veri Tabanına Bağlanılamadı.! Hata : ") + message;
}

QString ImportRun::summaryText(int read, int written, int empty, int tooLong, int failed, qint64 nanoseconds)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const double seconds = double(nanoseconds) / 1e9;
    const qint64 rate = nanoseconds > 0 ? qRound64(double(read) * 1e9 / double(nanoseconds)) : 0;
    return QStringLiteral("Özet : Okunan %1, Yazılan %2, Atlanan %3 (Boş %4, Uzun %5), Hatalı %6, Süre %7 sn, "
                          "%8 Satır/sn")
        .arg(read)
        .arg(written)
        .arg(empty + tooLong)
        .arg(empty)
        .arg(tooLong)
        .arg(failed)
        .arg(locale.toString(seconds, 'f', 1), locale.toString(rate));
}

QString ImportRun::rejectFileName(const QString& inputPath, const QDateTime& runTime, int n)
{
    const QFileInfo input(inputPath);
    QString name = input.completeBaseName() + QStringLiteral("_HATALI_") +
                   runTime.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (n > 1)
        name += QLatin1Char('_') + QString::number(n);
    if (!input.suffix().isEmpty())
        name += QLatin1Char('.') + input.suffix();
    return input.dir().filePath(name);
}

QString ImportRun::errorListFileName(const QString& rejectPath)
{
    const QFileInfo reject(rejectPath);
    return reject.dir().filePath(reject.completeBaseName() + QStringLiteral("_HATALAR.txt"));
}

void ImportRun::start()
{
    if (!PrepareRun())
        return;
    run();
}

bool ImportRun::PrepareRun()
{
    if (m_profile.hasInputFile && !QFileInfo(m_host.fileName()).isFile()) {
        m_host.message(QStringLiteral("Dosya Bulunamadı.!"));
        return false;
    }
    if (m_host.userCode().isEmpty()) {
        m_host.message(QStringLiteral("Kullanıcı Bilgisi Boş Geçilemez.!"));
        return false;
    }
    if (m_profile.checkSymbols && (trimmedOfControls(m_host.decimalSymbol()).isEmpty() ||
                                   trimmedOfControls(m_host.groupingSymbol()).isEmpty())) {
        m_host.message(QStringLiteral("Ondalık ve Basamak Simgeleri Boş Geçilemez.!"));
        return false;
    }
    // With one symbol for both, normalisation would drop every separator and make 1,5 into 15 without a word.
    if (m_profile.numeric && !m_host.decimalSymbol().isEmpty() &&
        m_host.decimalSymbol() == m_host.groupingSymbol()) {
        m_host.message(sameSymbolsMessage());
        return false;
    }
    if (m_profile.checkAfterUserCode) {
        const QString refused = m_profile.checkAfterUserCode();
        if (!refused.isEmpty()) {
            m_host.message(refused);
            return false;
        }
    }
    const QString refused = buildParameterOrder(m_host.fieldLayout(), m_profile.mandatory, m_order);
    if (!refused.isEmpty()) {
        m_host.message(refused);
        return false;
    }
    try {
        m_conn.connect(m_host.connText(), m_host.userCode());
    } catch (const Error& e) {
        m_host.message(connectFailedText(e.message()));
        return false;
    }
    if (m_profile.checkAfterConnect) {
        const QString refusedAfterConnect = m_profile.checkAfterConnect();
        if (!refusedAfterConnect.isEmpty()) {
            m_host.message(refusedAfterConnect);
            return false;
        }
    }
    if (!confirmMissingParameters())
        return false;
    return m_host.confirm(m_profile.confirmation);
}

QStringList ImportRun::missingParameters(db::Connection& conn, const QString& component, const QString& procedure,
                                         const QStringList& names)
{
    db::ProcedureCommand probe(conn, component);
    probe.prepare(procedure);
    QStringList missing;
    for (const QString& name : names)
        if (!probe.hasParameter(name) && !missing.contains(name, Qt::CaseInsensitive))
            missing << name;
    return missing;
}

QString ImportRun::missingParametersQuestion(const QStringList& missing)
{
    return QStringLiteral("Yordamda Bulunmayan Parametreler : ") + missing.join(QStringLiteral(", ")) +
           QStringLiteral("\nYine de Devam Edilsin mi?");
}

bool ImportRun::confirmMissingParameters()
{
    QStringList bound;
    for (const QString& name : m_order.names)
        if (!name.isEmpty())
            bound << name;
    bound << m_profile.fixedParameters;
    const QStringList missing = missingParameters(m_conn, m_spDo.componentName(), m_profile.procedure, bound);
    return missing.isEmpty() || m_host.confirm(missingParametersQuestion(missing));
}

void ImportRun::run()
{
    m_timer.start();
    m_runTime = QDateTime::currentDateTime();
    m_dryRun = m_host.dryRun();
    m_endLogged = m_stopped = false;
    m_read = m_executed = m_empty = m_tooLong = 0;
    m_rejected.clear();
    m_host.saveSettings();
    m_host.clearLog();
    m_host.log(m_profile.startText);

    try {
        m_input = readTextFile(m_host.fileName());
        // The text ends at a NUL, as the product always read it; what follows is not lost without a word.
        if (m_input.cutAtNul)
            m_host.log(QStringLiteral("Uyarı : Dosyada NUL Karakteri Var, Sonrası Okunmadı."));
        if (m_profile.progress == ProgressStyle::Bar)
            m_host.progressBarStart(int(m_input.lineCount()));
        if (m_profile.beginBeforePrepare) {
            m_conn.beginTransaction();
            if (m_profile.afterBegin)
                m_profile.afterBegin(*this);
            prepareProcedure();
        } else {
            prepareProcedure();
            m_conn.beginTransaction();
            if (m_profile.afterBegin)
                m_profile.afterBegin(*this);
        }
        runLines();
    } catch (const RunAbort& abort) {
        rollbackQuietly();
        for (const QString& line : abort.logLines)
            m_host.log(line);
        if (!abort.keepProgress && m_profile.progress == ProgressStyle::Bar)
            m_host.progressBarReset();
        else if (!abort.keepProgress)
            m_host.setLineCounter(QString());
        m_host.setInfo(abort.info);
        endLog(0);
    } catch (const Error& e) {
        // An error outside the per-line handling: nothing of the run stays open, holding its locks, while the
        // error box shows, and the status line no longer shows the last run's outcome as if it were this one's.
        rollbackQuietly();
        if (!m_endLogged)
            m_host.setInfo(QStringLiteral("Hata : ") + e.message());
        endLog(0);
        throw;
    } catch (...) {
        rollbackQuietly();
        endLog(0);
        throw;
    }
}

void ImportRun::prepareProcedure()
{
    m_spDo.prepare(m_profile.procedure);
    if (!m_profile.lineByLine)
        m_spDo.fetchParameterTypes();
}

void ImportRun::runLines()
{
    const int n = int(m_input.lineCount());
    const bool bar = m_profile.progress == ProgressStyle::Bar;
    // A dry run goes through every line, each on its own, whatever the tool's mode.
    m_eachLineAtomic = m_profile.mode == TransactionMode::SkipFailingLines || m_dryRun;
    // An afterExecute step that fails a line would come after the trip ran the lines behind it, which a run
    // whose lines each stand alone must not keep: such a run goes one trip per line.
    m_batched = !m_profile.lineByLine && !(m_profile.afterExecute && m_eachLineAtomic);
    m_pending.clear();
    m_trips = 0;
    m_spDo.clearQueued();
    QStringList fields;
    for (int k = 0; k < n; ++k) {
        const bool pump = bar ? k % 100 == 0 : k % 50 == 0;
        // The lines bound since the last pump go to the server before the next: what the technician changes
        // while messages are pumped applies from the following line on, and a server that went away in the
        // meantime is met by the lines after it.
        if (pump && !sendPending())
            return;
        if (m_batched) {
            Pending pending;
            pending.line = k;
            m_pending.append(pending);
        }
        // The bar moves as a line is bound, before its trip, as a window may act on each step.
        if (bar) {
            m_host.progressBarStep();
            if (pump)
                m_host.processMessages();
        } else if (pump) {
            m_host.setLineCounter(QStringLiteral("%1 / %2").arg(k).arg(n));
            m_host.processMessages();
        }
        if (m_host.stopRequested()) {
            // The lines before the stop are reported first, a failure among them ending the run as it would have.
            if (sendPending())
                stopRun();
            return;
        }
        const QString line = m_input.line(k).toString();
        splitFields(line, fields);
        if (!m_batched) {
            ++m_read;
            // A line without fields would send the procedure nothing from the file: it is skipped, not executed.
            if (fields.isEmpty()) {
                ++m_empty;
                continue;
            }
            if (!runSingleLine(k, line, fields))
                return;
            continue;
        }
        Pending& pending = m_pending.last();
        if (fields.isEmpty()) {
            pending.kind = Pending::Kind::Empty;
            continue;
        }
        try {
            LineContext context{*this, k, line, fields, m_spDo};
            m_spDo.close();
            pending.skipped = bindLine(context);
            if (pending.skipped.isEmpty()) {
                m_spDo.queue();
                pending.call = m_spDo.queuedCount() - 1;
                pending.data = context.data;
                // The line's fields, for a tool step that reads them after the trip.
                if (m_profile.afterExecute)
                    pending.fields = fields;
                pending.kind = Pending::Kind::Call;
            } else {
                pending.kind = Pending::Kind::Skipped;
            }
        } catch (const Error&) {
            // A step failed before anything of the line was sent: the lines before it are sent and reported,
            // then the line runs on its own, its steps failing again as they did.
            pending.kind = Pending::Kind::NotRead;
            if (!sendPending())
                return;
            ++m_read;
            if (!runSingleLine(k, line, fields))
                return;
        }
    }
    if (!sendPending())
        return;
    // The boundary after the last line: a stop asked for during it still writes nothing.
    if (m_host.stopRequested()) {
        stopRun();
        return;
    }
    if (m_dryRun)
        finishDryRun();
    else
        finish();
}

bool ImportRun::runSingleLine(int k, const QString& line, QStringList& fields)
{
    try {
        if (m_eachLineAtomic)
            m_conn.setSavepoint(lineSavepoint);
        const bool executed = runLine(k, line, fields);
        if (m_eachLineAtomic)
            m_conn.releaseSavepoint(lineSavepoint);
        ++(executed ? m_executed : m_tooLong);
        return true;
    } catch (const Error& e) {
        return lineFailed(k, line, e);
    }
}

bool ImportRun::lineFailed(int k, const QString& line, const Error& e)
{
    m_rejected.append({k, e.message()});
    m_host.log(QStringLiteral("Hata : ") + e.message());
    m_host.log(QStringLiteral("Satır : ") + line);
    if (m_eachLineAtomic) {
        // The failing line leaves none of its writes behind; the lines before it stay.
        try {
            m_conn.rollbackToSavepoint(lineSavepoint);
            return true;
        } catch (const Error& lost) {
            // The transaction cannot go on (the connection dropped, or the server will not go back to the line's
            // start): nothing of the run is committed, and the run must not look finished.
            m_host.log(QStringLiteral("Hata : ") + lost.message());
            failRun(lost.message());
            endLog(0);
            return false;
        }
    }
    beforeRollback(QStringLiteral("Hata : ") + e.message());
    failRun(e.message());
    endLog(0);
    return false;
}

bool ImportRun::sendPending()
{
    if (m_pending.isEmpty())
        return true;
    const QList<Pending> pending = std::exchange(m_pending, {});
    // A savepoint of the trip's own: a trip that failed before its savepoint was set must not go back to an
    // earlier trip's (SQL Server keeps them all until the end of the transaction).
    const QString savepoint = batchSavepoint + QString::number(++m_trips);
    bool replay = false;
    std::optional<db::DbError> unrecoverable;
    if (m_spDo.queuedCount() > 0) {
        try {
            m_spDo.executeQueued(savepoint);
        } catch (const db::DbError& e) {
            try {
                // Back to before the trip; its lines then run one at a time, each as it would have alone.
                m_conn.rollbackToSavepoint(savepoint);
                replay = true;
                // Calls that together outlast the time-out of one: the rest of the run goes one call per trip
                // rather than lose that time again at every trip.
                if (e.isTimeout())
                    m_batched = false;
            } catch (const Error&) {
                // The server cannot go back (the connection dropped): as line by line, the first line sent since
                // fails, and the run ends there.
                unrecoverable = e;
            }
        }
    }
    bool goOn = true;
    for (const Pending& p : pending) {
        if (p.kind == Pending::Kind::NotRead)
            continue;
        ++m_read;
        if (p.kind == Pending::Kind::Empty) {
            ++m_empty;
            continue;
        }
        if (p.kind == Pending::Kind::Skipped) {
            m_host.log(p.skipped);
            ++m_tooLong;
            continue;
        }
        if (replay) {
            goOn = replayLine(p);
        } else if (unrecoverable) {
            goOn = lineFailed(p.line, m_input.line(p.line).toString(), *unrecoverable);
        } else {
            m_spDo.selectQueued(p.call);
            try {
                afterExecute(p);
                ++m_executed;
            } catch (const Error& e) {
                goOn = lineFailed(p.line, m_input.line(p.line).toString(), e);
            }
        }
        if (!goOn)
            break;
    }
    m_spDo.clearQueued();
    if (replay && goOn) {
        try {
            m_conn.releaseSavepoint(savepoint);
        } catch (const Error&) {
            // A link that cannot release it fails the next line or the commit.
        }
    }
    return goOn;
}

bool ImportRun::replayLine(const Pending& p)
{
    try {
        if (m_eachLineAtomic)
            m_conn.setSavepoint(lineSavepoint);
        m_spDo.close();
        m_spDo.assignQueued(p.call);
        m_spDo.execute();
        afterExecute(p);
        if (m_eachLineAtomic)
            m_conn.releaseSavepoint(lineSavepoint);
        ++m_executed;
        return true;
    } catch (const Error& e) {
        return lineFailed(p.line, m_input.line(p.line).toString(), e);
    }
}

void ImportRun::afterExecute(const Pending& p)
{
    if (!m_profile.afterExecute)
        return;
    const QString line = m_input.line(p.line).toString();
    LineContext context{*this, p.line, line, p.fields, m_spDo, p.data};
    m_profile.afterExecute(context);
}

void ImportRun::beforeRollback(const QString& info)
{
    try {
        if (m_profile.beforeEnd)
            m_profile.beforeEnd(*this, false);
    } catch (...) {
        rollbackQuietly();
        resetProgress();
        m_host.setInfo(info);
        endLog(0);
        throw;
    }
}

void ImportRun::stopRun()
{
    const QString info = QStringLiteral("Aktarım Durduruldu.");
    beforeRollback(info);
    rollbackQuietly();
    resetProgress();
    m_host.log(QStringLiteral("Aktarım Durduruldu. Veri Tabanına Hiçbir Şey Yazılmadı."));
    m_host.setInfo(info);
    m_stopped = true;
    endLog(0);
}

void ImportRun::finishDryRun()
{
    const QString info = QStringLiteral("Deneme Tamamlandı.");
    beforeRollback(info);
    // Nothing stays either way: a link that cannot roll back is closed.
    rollbackQuietly();
    resetProgress();
    m_host.setInfo(info);
    endLog(0, true);
    m_host.log(QStringLiteral("Deneme Çalıştırması: Veri Tabanına Hiçbir Şey Yazılmadı."));
}

void ImportRun::resetProgress()
{
    if (m_profile.progress == ProgressStyle::Bar)
        m_host.progressBarReset();
    else
        m_host.setLineCounter(QString());
}

void ImportRun::endLog(int written, bool completed)
{
    if (m_endLogged)
        return;
    m_endLogged = true;
    writeRejects();
    RunSummary summary;
    summary.read = m_read;
    summary.written = written;
    summary.empty = m_empty;
    summary.tooLong = m_tooLong;
    summary.failed = int(m_rejected.size());
    summary.completed = completed;
    summary.dryRun = m_dryRun;
    summary.stopped = m_stopped;
    m_host.log(summaryText(summary.read, summary.written, summary.empty, summary.tooLong, summary.failed,
                           m_timer.nsecsElapsed()));
    m_host.runEnded(summary);
}

void ImportRun::writeRejects()
{
    if (m_rejected.isEmpty())
        return;
    QList<qsizetype> lines;
    QString errors;
    for (const Rejected& r : std::as_const(m_rejected)) {
        lines << r.line;
        errors += QStringLiteral("Satır %1 : %2\r\n").arg(r.line + 1).arg(r.message);
    }
    try {
        const QByteArray rejected = m_input.rawLines(lines);
        const QByteArray list = encodeForFile(errors);
        // Neither file replaces one of an earlier run: the first number free for both names is taken.
        for (int n = 1;; ++n) {
            const QString rejectPath = rejectFileName(m_host.fileName(), m_runTime, n);
            const QString listPath = errorListFileName(rejectPath);
            if (QFileInfo::exists(rejectPath) || QFileInfo::exists(listPath))
                continue;
            if (!writeNewFile(rejectPath, rejected))
                continue;
            if (!writeNewFile(listPath, list)) {
                QFile::remove(rejectPath);
                continue;
            }
            m_host.log(QStringLiteral("Hatalı Satırlar : ") + QDir::toNativeSeparators(rejectPath));
            m_host.log(QStringLiteral("Hata Listesi : ") + QDir::toNativeSeparators(listPath));
            return;
        }
    } catch (const Error& e) {
        // The run's outcome stands; the rejected lines are still in the log.
        m_host.log(QStringLiteral("Hata : ") + e.message());
    }
}

QString ImportRun::bindLine(LineContext& line)
{
    // A line that failed while it was bound left what it had assigned: none of it may reach this line's call.
    m_spDo.discardAssigned();
    if (m_profile.beforeColumns)
        m_profile.beforeColumns(line);
    const qsizetype columns = std::min<qsizetype>(line.fields.size(), ParameterOrder::slotCount);
    for (qsizetype i = 0; i < columns; ++i) {
        const QString& parameter = m_order.names[i];
        if (parameter.isEmpty())
            continue;
        QString value =
            columnText(m_profile, parameter, line.fields[i], m_host.groupingSymbol(), m_host.decimalSymbol());
        if (m_profile.columnValue)
            m_profile.columnValue(line, parameter, value);
        m_spDo.setText(parameter, value);
    }
    if (m_profile.skipLine) {
        const QString skipped = m_profile.skipLine(line);
        if (!skipped.isEmpty()) {
            // Nothing the skipped line assigned may reach the procedure with a later, shorter line.
            m_spDo.discardAssigned();
            return skipped;
        }
    }
    if (m_profile.beforeExecute)
        m_profile.beforeExecute(line);
    return QString();
}

bool ImportRun::runLine(int k, const QString& text, QStringList& fields)
{
    LineContext line{*this, k, text, fields, m_spDo};
    m_spDo.close();
    const QString skipped = bindLine(line);
    if (!skipped.isEmpty()) {
        m_host.log(skipped);
        return false;
    }
    m_spDo.execute();
    if (m_profile.afterExecute)
        m_profile.afterExecute(line);
    return true;
}

void ImportRun::finish()
{
    if (m_profile.beforeEnd)
        m_profile.beforeEnd(*this, true);
    try {
        m_conn.commit();
    } catch (const Error& e) {
        // A run whose commit failed wrote nothing and must not look like a success.
        m_host.log(QStringLiteral("Hata : ") + e.message());
        m_host.setInfo(QStringLiteral("Hata : ") + e.message());
        endLog(0);
        throw;
    }
    m_host.setInfo(m_profile.endText);
    m_host.log(m_profile.endText);
    resetProgress();
    endLog(m_executed, true);
}

void ImportRun::rollbackQuietly() noexcept
{
    try {
        if (m_conn.isOpen() && m_conn.transactionLevel() > 0)
            m_conn.rollback();
    } catch (...) {
        // A link that cannot even roll back is closed, so that nothing of the run stays open on the server.
        m_conn.close();
    }
}

void ImportRun::failRun(const QString& message)
{
    rollbackQuietly();
    resetProgress();
    m_host.setInfo(QStringLiteral("Hata : ") + message);
}

} // namespace kelvra
