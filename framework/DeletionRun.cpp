/*
 * Runs a deletion for its window through DeletionHost. lookUpGroup resolves the typed name to one
 * ID through the group or special-code procedure on spDo. start calls PrepareRun, which checks the
 * inputs, connects and asks for confirmation, and only then calls run. run lists the records on
 * spDo and walks that listing row by row, calling the deletion procedure on spDel for each row
 * unless it is a dry run. Each exit of run after the listing was called goes through endLog, which
 * writes the summary and hands a RunSummary to the host.
 */
#include "framework/DeletionRun.h"

#include "framework/ImportRun.h"

#include <QElapsedTimer>
#include <QLocale>

namespace kelvra {

const QString DeletionRun::notFoundText = QStringLiteral("Girmiş Olduğunuz Grup/Özel Kod Sistemde Kayıtlı Değil.!");
const QString DeletionRun::ambiguousText =
    QStringLiteral("Girmiş Olduğunuz Grup/Özel Kod İle Başlayan Birden Fazla Grup/Özel Kod Bilgisi Sistemde "
                   "Kayıtlı. Lütfen Tam Adını Yazınız.");
const QString DeletionRun::stoppedText = QStringLiteral("Silme İşlemi Durduruldu. Silinen Kayıt Sayısı : %1");
const QString DeletionRun::stoppedInfo = QStringLiteral("Silme İşlemi Durduruldu.");
const QString DeletionRun::dryRunInfo = QStringLiteral("Deneme Tamamlandı.");
const QString DeletionRun::dryRunEndText = QStringLiteral("Deneme Çalıştırması: Veri Tabanına Hiçbir Şey Yazılmadı.");

QString DeletionRun::summaryText(int listed, int deleted, int failed, int handled, qint64 nanoseconds)
{
    // As the import windows write their summary's seconds and rate.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The rate is taken over handled rows: 5 rows in 300,000,000 ns give 16.67, rounded to 17. No
    // elapsed time gives a rate of 0 rather than a division by zero.
    const qint64 rate = nanoseconds > 0 ? qRound64(double(handled) * 1e9 / double(nanoseconds)) : 0;
    return QStringLiteral("Özet : Listelenen %1, Silinen %2, Hatalı %3, Süre %4 sn, %5 Kayıt/sn")
        .arg(listed)
        .arg(deleted)
        .arg(failed)
        .arg(locale.toString(double(nanoseconds) / 1e9, 'f', 1))
        .arg(rate);
}

// Only references are held, so the profile, host, connection and both commands must outlive the
// run.
DeletionRun::DeletionRun(const DeletionProfile& profile, DeletionHost& host, db::Connection& ConnDB,
                         db::ProcedureCommand& spDo, db::ProcedureCommand& spDel)
    : m_profile(profile), m_host(host), m_conn(ConnDB), m_spDo(spDo), m_spDel(spDel)
{
}

void DeletionRun::lookUpGroup()
{
    const QString name = m_host.groupName();
    // Only a lookup that finds exactly one row resolves the name; whatever else happens below (no row, several,
    // no connection, a failing procedure) leaves no ID behind.
    m_host.setGroupId(QString());
    if (name.isEmpty())
        return;
    try {
        // A failed connect is shown as a message and not rethrown; the ID was already cleared
        // above.
        m_conn.connect(m_host.connText(), m_host.userCode());
    } catch (const Error& e) {
        m_host.message(ImportRun::connectFailedText(e.message()));
        return;
    }
    // Closing first discards any earlier result before the procedure is re-prepared.
    m_spDo.close();
    const int kind = m_host.codeKind();
    if (kind == 0) {
        m_spDo.prepare(m_profile.groupProcedure);
        m_spDo.setText(QStringLiteral("@GRUPADI"), name);
    } else {
        m_spDo.prepare(m_profile.specialCodeProcedure);
        // For special codes the combo index itself is passed as the special code's number.
        m_spDo.setInt32(QStringLiteral("@OZELKODNO"), kind);
        m_spDo.setText(QStringLiteral("@OZELKOD"), name);
    }
    m_spDo.open();
    const int rows = m_spDo.rowCount();
    if (rows == 0)
        m_host.message(notFoundText);
    else if (rows > 1)
        m_host.message(ambiguousText);
    else
        m_host.setGroupId(m_spDo.fieldText(QStringLiteral("ID")));
    // Reached only when open and the reads did not throw.
    m_conn.close();
    m_spDo.close();
}

void DeletionRun::start()
{
    if (!PrepareRun())
        return;
    run();
}

// The checks run in order: user code, group ID, connect, parameter check, confirmation. The first
// that fails returns false.
bool DeletionRun::PrepareRun()
{
    if (m_host.userCode().isEmpty()) {
        m_host.message(QStringLiteral("Kullanıcı Bilgisi Boş Geçilemez.!"));
        return false;
    }
    if (m_host.groupId().isEmpty()) {
        m_host.message(QStringLiteral("Grup Adı Bilgisi Boş Geçilemez.!"));
        return false;
    }
    try {
        m_conn.connect(m_host.connText(), m_host.userCode());
    } catch (const Error& e) {
        m_host.message(ImportRun::connectFailedText(e.message()));
        return false;
    }
    // The parameters the run binds, as the import windows check theirs; a dry run calls no deletion.
    QStringList missing =
        ImportRun::missingParameters(m_conn, m_spDo.componentName(), m_profile.listProcedure,
                                     {QStringLiteral("@GRUPOZELKODNO"), QStringLiteral("@GRUPOZELKODID")});
    // In a dry run spDel is never called, so the deletion procedure's parameters are not checked.
    if (!m_host.dryRun())
        missing += ImportRun::missingParameters(m_conn, m_spDel.componentName(), m_profile.deleteProcedure,
                                                {m_profile.codeParameter, QStringLiteral("@ID")});
    if (!missing.isEmpty() && !m_host.confirm(ImportRun::missingParametersQuestion(missing)))
        return false;
    // Even with no missing parameters, the profile's confirmation still has to be answered Yes.
    return m_host.confirm(m_profile.confirmation);
}

void DeletionRun::run()
{
    QElapsedTimer timer;
    timer.start();
    // Read once, so ticking the box during the run changes nothing.
    const bool dryRun = m_host.dryRun();
    int listed = 0;
    int deleted = 0;
    int failed = 0;
    int handled = 0; // rows walked: deleted, failed, or in a dry run listed
    // After the texts the run always wrote, whichever way it ends once the listing was called.
    bool stopped = false;
    // The lambda captures the counters by reference, so the summary shows their values at the
    // moment of the call. completed stays false on every early exit.
    const auto endLog = [&](bool completed = false) {
        m_host.log(summaryText(listed, deleted, failed, handled, timer.nsecsElapsed()));
        if (dryRun)
            m_host.log(dryRunEndText);
        RunSummary summary;
        summary.read = listed;
        summary.written = deleted;
        summary.failed = failed;
        summary.completed = completed;
        summary.dryRun = dryRun;
        summary.stopped = stopped;
        m_host.runEnded(summary);
    };

    m_host.saveSettings();
    m_host.clearLog();
    m_host.log(m_profile.startText);

    try {
        m_spDo.close();
        m_spDo.prepare(m_profile.listProcedure);
        m_spDo.setInt32(QStringLiteral("@GRUPOZELKODNO"), m_host.codeKind());
        m_spDo.setText(QStringLiteral("@GRUPOZELKODID"), m_host.groupId());
        m_spDo.open();
    } catch (const Error& e) {
        m_host.log(m_profile.listFailedText + e.message());
        m_host.setInfo(QStringLiteral("Hata : ") + e.message());
        endLog();
        return;
    }
    listed = m_spDo.rowCount();
    if (listed == 0) {
        m_spDo.close();
        m_host.log(m_profile.noRowsText);
        endLog(true);
        return;
    }

    // No transaction: each deletion stands alone, so those before a failing row, or before a stop, stay done.
    m_host.progressBarRange(listed);
    while (!m_spDo.eof()) {
        // The bar steps and messages are pumped before the stop check, so a stop click made
        // meanwhile is seen at this row boundary.
        m_host.progressBarStep();
        m_host.processMessages();
        // A stop is taken before the row is touched, so that row is neither handled nor deleted.
        if (m_host.stopRequested()) {
            m_host.progressBarReset();
            m_host.setInfo(stoppedInfo);
            m_host.log(stoppedText.arg(deleted));
            stopped = true;
            endLog();
            return;
        }
        QString code;
        // Counted before the attempt, so a failing row counts: 3 deletions and then a failure give
        // handled 4, deleted 3, failed 1.
        ++handled;
        try {
            // The code is read first so that the failure line can name it; if reading it throws,
            // the line shows an empty code.
            code = m_spDo.fieldText(m_profile.codeField);
            const QString id = m_spDo.fieldText(QStringLiteral("ID"));
            if (dryRun) {
                // spDel is not touched: the deletion procedure is neither prepared nor called.
                m_host.log(m_profile.dryRunRowText + code);
            } else {
                // spDel is closed and prepared again for every row.
                m_spDel.close();
                m_spDel.prepare(m_profile.deleteProcedure);
                m_spDel.setText(m_profile.codeParameter, code);
                m_spDel.setText(QStringLiteral("@ID"), id);
                m_spDel.execute();
                ++deleted;
            }
        } catch (const Error& e) {
            // The first failing row ends the run, so failed is never more than 1.
            ++failed;
            m_host.log(m_profile.deleteFailedText + code + QLatin1Char(' ') + e.message());
            m_host.progressBarReset();
            m_host.setInfo(QStringLiteral("Hata : ") + e.message());
            endLog();
            return;
        }
        // Advances only after a row succeeded.
        m_spDo.next();
    }
    if (dryRun) {
        // The end text belongs to a run that deleted.
        m_host.setInfo(dryRunInfo);
        m_host.progressBarReset();
        endLog(true);
        return;
    }
    m_host.setInfo(m_profile.endText);
    m_host.log(m_profile.endText);
    m_host.progressBarReset();
    endLog(true);
}

} // namespace kelvra
