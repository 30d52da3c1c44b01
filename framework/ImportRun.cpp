#include "framework/ImportRun.h"

#include "framework/TextInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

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

bool ImportRun::confirmMissingParameters()
{
    QStringList bound;
    for (const QString& name : m_order.names)
        if (!name.isEmpty())
            bound << name;
    bound << m_profile.fixedParameters;
    // Fetched on a command of its own, so that nothing of spDo changes before the run prepares it.
    db::ProcedureCommand probe(m_conn, m_spDo.componentName());
    probe.prepare(m_profile.procedure);
    QStringList missing;
    for (const QString& name : std::as_const(bound))
        if (!probe.hasParameter(name) && !missing.contains(name, Qt::CaseInsensitive))
            missing << name;
    if (missing.isEmpty())
        return true;
    return m_host.confirm(QStringLiteral("Yordamda Bulunmayan Parametreler : ") + missing.join(QStringLiteral(", ")) +
                          QStringLiteral("\nYine de Devam Edilsin mi?"));
}

void ImportRun::run()
{
    m_timer.start();
    m_runTime = QDateTime::currentDateTime();
    m_dryRun = m_host.dryRun();
    m_linesStarted = m_endLogged = m_stopped = false;
    m_read = m_executed = m_empty = m_tooLong = 0;
    m_rejected.clear();
    m_host.saveSettings();
    m_host.clearLog();
    m_host.log(m_profile.startText);
    m_input = readTextFile(m_host.fileName());
    if (m_profile.progress == ProgressStyle::Bar)
        m_host.progressBarStart(int(m_input.lineCount()));

    try {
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
    } catch (...) {
        // An error outside the per-line handling: nothing of the run stays open, holding its locks, while the
        // error box shows.
        rollbackQuietly();
        if (m_linesStarted)
            endLog(0);
        throw;
    }
}

void ImportRun::prepareProcedure() { m_spDo.prepare(m_profile.procedure); }

void ImportRun::runLines()
{
    const int n = int(m_input.lineCount());
    const bool bar = m_profile.progress == ProgressStyle::Bar;
    // A dry run goes through every line, each on its own, whatever the tool's mode.
    const bool eachLineAtomic = m_profile.mode == TransactionMode::SkipFailingLines || m_dryRun;
    m_linesStarted = true;
    QStringList fields;
    for (int k = 0; k < n; ++k) {
        if (bar) {
            m_host.progressBarStep();
            if (k % 100 == 0)
                m_host.processMessages();
        } else if (k % 50 == 0) {
            m_host.setLineCounter(QStringLiteral("%1 / %2").arg(k).arg(n));
            m_host.processMessages();
        }
        if (m_host.stopRequested()) {
            stopRun();
            return;
        }
        ++m_read;
        const QString line = m_input.line(k).toString();
        splitFields(line, fields);
        // A line without fields would send the procedure nothing from the file: it is skipped, not executed.
        if (fields.isEmpty()) {
            ++m_empty;
            continue;
        }
        try {
            if (eachLineAtomic)
                m_conn.setSavepoint(lineSavepoint);
            const bool executed = runLine(k, line, fields);
            if (eachLineAtomic)
                m_conn.releaseSavepoint(lineSavepoint);
            ++(executed ? m_executed : m_tooLong);
        } catch (const Error& e) {
            m_rejected.append({k, e.message()});
            m_host.log(QStringLiteral("Hata : ") + e.message());
            m_host.log(QStringLiteral("Satır : ") + line);
            if (eachLineAtomic) {
                // The failing line leaves none of its writes behind; the lines before it stay.
                try {
                    m_conn.rollbackToSavepoint(lineSavepoint);
                    continue;
                } catch (const Error& lost) {
                    // The transaction cannot go on (the connection dropped, or the server will not go back to
                    // the line's start): nothing of the run is committed, and the run must not look finished.
                    m_host.log(QStringLiteral("Hata : ") + lost.message());
                    failRun(lost.message());
                    endLog(0);
                    return;
                }
            }
            beforeRollback(QStringLiteral("Hata : ") + e.message());
            failRun(e.message());
            endLog(0);
            return;
        }
    }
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

bool ImportRun::runLine(int k, const QString& text, QStringList& fields)
{
    LineContext line{*this, k, text, fields, m_spDo};
    m_spDo.close();
    if (m_profile.beforeColumns)
        m_profile.beforeColumns(line);
    const qsizetype columns = std::min<qsizetype>(fields.size(), ParameterOrder::slotCount);
    for (qsizetype i = 0; i < columns; ++i) {
        const QString& parameter = m_order.names[i];
        if (parameter.isEmpty())
            continue;
        QString value = columnText(m_profile, parameter, fields[i], m_host.groupingSymbol(), m_host.decimalSymbol());
        if (m_profile.columnValue)
            m_profile.columnValue(line, parameter, value);
        m_spDo.setText(parameter, value);
    }
    if (m_profile.skipLine) {
        const QString skipped = m_profile.skipLine(line);
        if (!skipped.isEmpty()) {
            // Nothing the skipped line assigned may reach the procedure with a later, shorter line.
            m_spDo.discardAssigned();
            m_host.log(skipped);
            return false;
        }
    }
    if (m_profile.beforeExecute)
        m_profile.beforeExecute(line);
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
