/*
 * Builds the code for an opening-balance (DEVIR) document and sets up an import profile in which a
 * header record is inserted once per run before the lines. addOpeningBalanceDocument stores two
 * callbacks on the profile. afterBegin runs the header procedure and keeps its return value in a
 * shared integer, and beforeColumns copies that integer into @BELGEID for each line. documentCode
 * builds the header's code from the date text and the time, stripped of the locale's separators,
 * using timeSeparator.
 */
#include "tools/OpeningBalance.h"

#include "db/Database.h"
#include "framework/Controls.h"
#include "framework/Error.h"

#include <QRegularExpression>
#include <memory>

namespace kelvra {

namespace {

// These letters are the field characters of Qt time formats: hour, minute, second, milliseconds,
// AM/PM and time zone.
bool isTimeField(QChar c)
{
    return c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('m') || c == QLatin1Char('s') ||
           c == QLatin1Char('z') || c == QLatin1Char('a') || c == QLatin1Char('A') || c == QLatin1Char('p') ||
           c == QLatin1Char('P') || c == QLatin1Char('t');
}

QString longTimeFormat(const QLocale& locale)
{
    // Qt's long time formats end in a time-zone name ("HH:mm:ss t"), which the locale's own clock text lacks.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    // For example, "HH:mm:ss t" becomes "HH:mm:ss", because the zone token and the spaces around
    // it are removed.
    return locale.timeFormat(QLocale::LongFormat).replace(zone, QString()).trimmed();
}

} // namespace

// Quoted literals and field letters are skipped, so "HH:mm:ss" yields ":". A format with no other
// character falls back to ":".
QString timeSeparator(const QLocale& locale)
{
    const QString format = longTimeFormat(locale);
    for (const QChar c : format) {
        if (!isTimeField(c) && c != QLatin1Char('\''))
            return QString(c);
    }
    return QStringLiteral(":");
}

// For a time format of HH:mm:ss, 14:03:27 gives "140327" once the separators are removed, and
// left(4) keeps "1403". The result is "DEVIR_" followed by the date text without its date
// separators, "_" and "1403".
QString documentCode(const QString& dateText, const QTime& time, const QLocale& locale)
{
    QString datePart = dateText;
    datePart.remove(dateSeparator(locale));
    QString timePart = locale.toString(time, longTimeFormat(locale));
    timePart.remove(timeSeparator(locale));
    return QStringLiteral("DEVIR_") + datePart + QLatin1Char('_') + timePart.left(4);
}

void addOpeningBalanceDocument(ImportProfile& profile, OpeningBalanceDocument document)
{
    // The document's ID lives for one run: written by the header, read by every line.
    auto belgeId = std::make_shared<qint32>(0);
    profile.procedure = QStringLiteral("SP_DEVIR_DETAY_INSERT_IMPORT;1");
    profile.beginBeforePrepare = true;
    profile.afterBegin = [document, belgeId](ImportRun& run) {
        const QString date = document.date();
        // The code uses the time and default locale at the moment the run begins.
        const QString code = documentCode(date, QTime::currentTime(), QLocale());
        db::ProcedureCommand& spDo = run.procedure();
        try {
            // The run's command object is closed and re-prepared for the header procedure.
            spDo.close();
            spDo.prepare(QStringLiteral("SP_DEVIR_MAIN_INSERT;1"));
            spDo.setText(QStringLiteral("@BELGEKODU"), code);
            spDo.setText(QStringLiteral("@BELGETARIHI"), date);
            spDo.setInt32(QStringLiteral("@ISLEMTIPI"), document.islemTipi);
            // @DEPOID is set only when depoId tests true.
            if (document.depoId)
                spDo.setInt32(QStringLiteral("@DEPOID"), document.depoId());
            spDo.setText(QStringLiteral("@ACIKLAMA"), QStringLiteral(""));
            spDo.execute();
            *belgeId = spDo.readInt32(QStringLiteral("@RETURN_VALUE"));
        } catch (const Error& e) {
            // Any Error from the header becomes a RunAbort that carries both messages, with
            // keepProgress set.
            RunAbort abort{{QStringLiteral("Hata Üst Blgi :") + e.message()}, QStringLiteral("Hata : ") + e.message()};
            abort.keepProgress = true;
            throw abort;
        }
    };
    profile.fixedParameters = {QStringLiteral("@BELGEID")};
    // Runs for each line before its column values are bound, and passes the shared header ID.
    profile.beforeColumns = [belgeId](LineContext& line) { line.spDo.setInt32(QStringLiteral("@BELGEID"), *belgeId); };
}

} // namespace kelvra
