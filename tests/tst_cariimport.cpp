// The customer import end to end: the real window, its run and the reference database.

#include "framework/TextInput.h"
#include "framework/untGeneral.h"
#include "support/TestSupport.h"
#include "tools/untCariImport.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using namespace kelvra;

// Each private slot is one Qt Test case, and each `_data` slot supplies the rows for the slot of
// the same name. Every case gets a fresh database, temporary folder and scripted message boxes
// from init, and cleanup tears them down.
class tst_CariImport : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no row sees the locale, rows or box
    // answers another row left behind.
    void init();
    void cleanup();

    void importsTurkishFileWithTheDefaultLayout_data();
    void importsTurkishFileWithTheDefaultLayout();
    void failingLineRollsBackTheWholeRun();
    void refusedStartLeavesEverythingUntouched_data();
    void refusedStartLeavesEverythingUntouched();
    void limitsAreNormalised_data();
    void limitsAreNormalised();
    void checkedItemTheProcedureLacksFailsTheFirstLine();
    void duringARunTheWindowCanStopIt_data();
    void duringARunTheWindowCanStopIt();
    void dryRunFromTheWindowWritesNothing();
    void unwritableSettingsOrLayoutFileEndsTheStart_data();
    void unwritableSettingsOrLayoutFileEndsTheStart();

private:
    // Fills the connection string, user code and data file path, so the start button passes every
    // precondition unless a test breaks one on purpose.
    TfrmCariImport* openWindow();
    QStringList log() const;
    // Renders the whole customer table as one comparable string: rows are ordered by code and each
    // row is code|name|tax|discount, with a missing tax number or discount as an empty field. With
    // no rows the aggregate has no value, and the unwritable-file test expects an empty QString
    // then.
    QString customers() const
    {
        return db->query("SELECT string_agg(carikodu || '|' || cariadi || '|' || coalesce(vergino, '') || '|' || "
                         "coalesce(indirim::text, ''), ',' ORDER BY carikodu) FROM tbl_cari");
    }
    // Matches on the parameter name in column 1 and sets the check box in column 0. Every matching
    // item changes; a name with no item changes nothing and reports nothing.
    void setItemChecked(const QString& parameter, bool checked);

    std::unique_ptr<test::TestDatabase> db;
    std::unique_ptr<test::TempFolder> folder;
    std::unique_ptr<test::ScriptedBoxes> boxes;
    // Raw pointer that cleanup closes; the stop test clears it once the window has deleted itself,
    // so cleanup does not touch a dead object.
    TfrmCariImport* window = nullptr;
};

void tst_CariImport::init()
{
    // Reset on every init because limitsAreNormalised switches the default locale per row.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    db = std::make_unique<test::TestDatabase>();
    folder = std::make_unique<test::TempFolder>();
    boxes = std::make_unique<test::ScriptedBoxes>();
    window = nullptr;
}

void tst_CariImport::cleanup()
{
    if (window)
        window->close();
    // Delivers queued deletions while the database, folder and boxes still exist; they are then
    // released in the reverse order of their creation.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes.reset();
    folder.reset();
    db.reset();
}

TfrmCariImport* tst_CariImport::openWindow()
{
    window = ToolWindow::create<TfrmCariImport>(&frmCariImport);
    window->edtConnStr->setText(db->connectionString());
    window->edtUserCode->setText(QStringLiteral("SERVIS"));
    window->edtFileName->setText(folder->file(QStringLiteral("cari.txt")));
    return window;
}

QStringList tst_CariImport::log() const
{
    return test::runLogTexts(window->mMoLog);
}

void tst_CariImport::setItemChecked(const QString& parameter, bool checked)
{
    // Walks only top-level items of the field list.
    for (int i = 0; i < window->lstFields->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = window->lstFields->topLevelItem(i);
        if (item->text(1) == parameter)
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

void tst_CariImport::importsTurkishFileWithTheDefaultLayout_data()
{
    QTest::addColumn<QByteArray>("file");
    // One text that covers Turkish letters, a blank line, a quoted name holding the field
    // separator, and a decimal comma ("12,5"). All three rows carry this same text in different
    // encodings.
    const QString text = QStringLiteral("C001;DEMİR TİCARET;1234567890;5\r\n"
                                        "C002;ÇAĞLAR GIDA ŞTİ.;9876543210;0\r\n"
                                        "\r\n"
                                        "C003;\"ÖZGÜR; IŞIK\";;12,5\r\n");
    QTest::newRow("windows-1254") << encodeLegacy(text);
    // EF BB BF is the UTF-8 byte order mark; it must not end up in the first customer code.
    QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("UTF-8 without byte order mark") << text.toUtf8();
}

void tst_CariImport::importsTurkishFileWithTheDefaultLayout()
{
    QFETCH(QByteArray, file);
    folder->write(QStringLiteral("cari.txt"), file);
    openWindow();
    window->btnStart->click();

    // Exactly one box appears, the confirmation, so a clean run raises no other box.
    QCOMPARE(boxes->texts(), QStringList({"Cari Aktarımına Başlamak İstiyor musunuz?"}));
    // Three customers for four lines: the blank line is skipped. The quotes are dropped with the
    // inner "; " kept, and "12,5" is stored as 12.50.
    QCOMPARE(customers(), QStringLiteral("C001|DEMİR TİCARET|1234567890|5.00,C002|ÇAĞLAR GIDA ŞTİ.|9876543210|0.00,"
                                         "C003|ÖZGÜR; IŞIK||12.50"));
    QCOMPARE(log(), QStringList({"Cari Aktarımı Başladı", "Aktarım Tamamlandı."}));
    QCOMPARE(window->lblInfo->text(), QStringLiteral("Aktarım Tamamlandı."));
    // The progress bar is back at zero once the run has finished.
    QCOMPARE(window->pBar->value(), 0);
    // The user code reached the server as the connection's application name only.
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("USERCODE")), QStringLiteral("SERVIS"));
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("CARIFILENAME")), folder->file(QStringLiteral("cari.txt")));
    // The layout file is created next to the data file even though the test wrote none.
    QVERIFY(QFile::exists(folder->file(QStringLiteral("CARILIST.FMT"))));
}

void tst_CariImport::failingLineRollsBackTheWholeRun()
{
    // The second line has no customer name: the procedure refuses it and the first line goes as well.
    folder->write(QStringLiteral("cari.txt"), "C001;DEMIR;1;5\r\nC002;;2;0\r\nC003;ÜÇ;3;0\r\n");
    openWindow();
    window->btnStart->click();

    // Zero rows: C001 was accepted before C002 failed, yet the whole run was rolled back.
    QCOMPARE(db->query("SELECT count(*) FROM tbl_cari"), QStringLiteral("0"));
    const QStringList lines = log();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Cari Aktarımı Başladı"));
    // "Hata : " is 7 characters, so size > 7 demands a non-empty error text after the prefix.
    QVERIFY2(lines[1].startsWith(QLatin1String("Hata : ")) && lines[1].size() > 7, qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("Satır : C002;;2;0"));
    QCOMPARE(window->lblInfo->text(), lines[1]);
    QCOMPARE(window->pBar->value(), 0);
    // No transaction is left open on the window's connection after the failure.
    QCOMPARE(window->ConnDB.transactionLevel(), 0);
}

void tst_CariImport::refusedStartLeavesEverythingUntouched_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    QTest::newRow("mandatory item unchecked")
        << "mandatory" << "Cari Kodu ve Cari Adı Alanları İşaretlenmesi Zorunlu Alanlardır.!";
    QTest::newRow("missing file") << "file" << "Dosya Bulunamadı.!";
    QTest::newRow("empty user code") << "user" << "Kullanıcı Bilgisi Boş Geçilemez.!";
    // The driver's error text follows this prefix, which is why the check uses startsWith.
    QTest::newRow("failed connection") << "connection" << "Veri Tabanına Bağlanılamadı.! Hata : ";
    QTest::newRow("answered No") << "no" << "Cari Aktarımına Başlamak İstiyor musunuz?";
}

void tst_CariImport::refusedStartLeavesEverythingUntouched()
{
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    folder->write(QStringLiteral("cari.txt"), "C001;DEMIR;1;5\r\n");
    openWindow();
    window->mMoLog->setPlainText(QStringLiteral("önceki kayıt"));
    // Each row breaks exactly one precondition and leaves the others valid, so the named message
    // must be the only box.
    if (refusal == QLatin1String("mandatory"))
        setItemChecked(QStringLiteral("@CARIADI"), false);
    else if (refusal == QLatin1String("file"))
        window->edtFileName->setText(folder->file(QStringLiteral("yok.txt")));
    else if (refusal == QLatin1String("user"))
        window->edtUserCode->clear();
    else if (refusal == QLatin1String("connection"))
        window->edtConnStr->setText(QString(db->connectionString())
                                        .replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1")));
    else
        boxes->answers = {false};
    window->btnStart->click();

    QCOMPARE(boxes->shown.size(), 1);
    QVERIFY2(boxes->last().startsWith(message), qPrintable(boxes->last()));
    // The earlier log text survives, so the log is cleared only after every check has passed and
    // the start is confirmed.
    QCOMPARE(window->mMoLog->toPlainText(), QStringLiteral("önceki kayıt"));
    // No settings file and no layout file are written when the start is refused.
    QVERIFY(!QFile::exists(settingsPath()));
    QVERIFY(!QFile::exists(folder->file(QStringLiteral("CARILIST.FMT"))));
    QCOMPARE(db->query("SELECT count(*) FROM tbl_cari"), QStringLiteral("0"));
}

void tst_CariImport::limitsAreNormalised_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
}

void tst_CariImport::limitsAreNormalised()
{
    QFETCH(QLocale, locale);
    // Both locales must give the same stored values, because the separators come from the window's
    // fields and not from the locale.
    QLocale::setDefault(locale);
    // Checked in place, the credit limit sits between the tax number and the discount.
    folder->write(QStringLiteral("cari.txt"), "C001;DEMIR;123;10.000,50;7,5\r\n");
    openWindow();
    // Decimal separator ',' and grouping separator '.', so "10.000,50" becomes 10000.50.
    window->edtOndalik->setText(QStringLiteral(","));
    window->edtBasamak->setText(QStringLiteral("."));
    // Turns on the credit limit item, which the default layout leaves unchecked.
    setItemChecked(QStringLiteral("@KREDILIMITI"), true);
    window->btnStart->click();

    QCOMPARE(log().last(), QStringLiteral("Aktarım Tamamlandı."));
    // The discount is passed exactly as read; only the limit was normalised.
    QCOMPARE(db->query("SELECT kredi_limiti || '|' || indirim FROM tbl_cari WHERE carikodu = 'C001'"),
             QStringLiteral("10000.50|7.50"));
}

void tst_CariImport::checkedItemTheProcedureLacksFailsTheFirstLine()
{
    // A layout prepared beforehand that checks a parameter the stored procedure does not have, so
    // the call fails on the very first line.
    folder->write(QStringLiteral("CARILIST.FMT"), encodeLegacy(QStringLiteral("CARİ KODU~@CARIKODU&1\r\n"
                                                                               "CARİ ADI~@CARIADI&1\r\n"
                                                                               "YOK~@YOKALAN&1\r\n")));
    folder->write(QStringLiteral("cari.txt"), "C001;DEMIR;x\r\nC002;ÇELİK;y\r\n");
    openWindow();
    window->btnStart->click();

    // Only C001 is reported, so a real run stops at its first failing line and C002 is never
    // tried.
    QCOMPARE(log(), QStringList({"Cari Aktarımı Başladı", "Hata : spDo: Parameter '@YOKALAN' not found",
                                 "Satır : C001;DEMIR;x"}));
    QCOMPARE(db->query("SELECT count(*) FROM tbl_cari"), QStringLiteral("0"));
}

void tst_CariImport::duringARunTheWindowCanStopIt_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("stop button") << "stop" << true;
    QTest::newRow("closing, answered Yes") << "close yes" << true;
    QTest::newRow("closing, answered No") << "close no" << false;
}

void tst_CariImport::duringARunTheWindowCanStopIt()
{
    QFETCH(QString, action);
    QFETCH(bool, stopped);
    QByteArray file;
    for (int i = 0; i < 2000; ++i)
        file += QStringLiteral("C%1;AD;;0\r\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
    folder->write(QStringLiteral("cari.txt"), file);
    QPointer<TfrmCariImport> w = openWindow();
    w->show();
    // The window must be shown and active so that closing it mid-run goes through its close
    // handling.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(!w->btnStop->isEnabled());
    QVERIFY(w->btnPreview->isVisible() && !w->btnStop->isVisible());
    // The first answer confirms the start. The second answers the later box, which is Yes only for
    // the "close yes" row.
    boxes->answers = {true, action == "close yes"};

    // While the run pumps messages, past its 300th line.
    bool acted = false, stopShown = false;
    // A zero-interval timer fires only while the event loop runs, and inside btnStart->click()
    // that happens only when the run pumps messages.
    QTimer during;
    during.setInterval(0);
    connect(&during, &QTimer::timeout, [&]() {
        // Acts once, and only after the progress bar has reached 300.
        if (acted || w->pBar->value() < 300)
            return;
        acted = true;
        // Records mid-run that Stop is shown and enabled and Preview is hidden.
        stopShown = w->btnStop->isVisible() && w->btnStop->isEnabled() && !w->btnPreview->isVisible();
        if (action == "stop")
            w->btnStop->click();
        else
            w->close();
    });
    during.start();
    w->btnStart->click();
    // click() has returned, so the run has ended by now.
    during.stop();
    QVERIFY(acted);
    QVERIFY(stopShown);

    if (stopped) {
        QCOMPARE(db->query("SELECT count(*) FROM tbl_cari"), QStringLiteral("0"));
        QCOMPARE(log().last(), QStringLiteral("Aktarım Durduruldu. Veri Tabanına Hiçbir Şey Yazılmadı."));
        QCOMPARE(w->lblInfo->text(), QStringLiteral("Aktarım Durduruldu."));
    } else {
        // Closing answered No lets the run finish: all 2000 rows are written.
        QCOMPARE(db->query("SELECT count(*) FROM tbl_cari"), QStringLiteral("2000"));
        QCOMPARE(log().last(), QStringLiteral("Aktarım Tamamlandı."));
    }
    if (action == "stop") {
        // The Stop button restores the idle buttons and leaves the window open; cleanup closes it.
        QVERIFY(!w->btnStop->isEnabled() && !w->btnStop->isVisible() && w->btnPreview->isVisible());
        return;
    }
    QCOMPARE(boxes->texts().last(), QStringLiteral("Çalışan Aktarım Durdurulsun mu?"));
    // Either way the window closes once the run has ended: the close the run's end queued, then its deletion.
    QCoreApplication::sendPostedEvents();
    // The QPointer may already be null if the window was deleted while the posted events were
    // sent.
    QVERIFY(!w || !w->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    // The window is gone, so cleanup must not close it.
    window = nullptr;
}

void tst_CariImport::dryRunFromTheWindowWritesNothing()
{
    // C002 and C004 lack a name, so both fail while C001 and C003 are valid.
    folder->write(QStringLiteral("cari.txt"), "C001;DEMIR;1;5\r\nC002;;2;0\r\nC003;ÜÇ;3;0\r\nC004;;4;0\r\n");
    openWindow();
    // Turns the dry run on.
    window->chkDeneme->setChecked(true);
    window->btnStart->click();

    QCOMPARE(db->query("SELECT count(*) FROM tbl_cari"), QStringLiteral("0"));
    const QStringList lines = log();
    // Six lines: the start, an error and a line for C002, an error and a line for C004, and the
    // dry-run notice. A dry run goes on past errors, unlike the real run.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[2], QStringLiteral("Satır : C002;;2;0"));
    QCOMPARE(lines[4], QStringLiteral("Satır : C004;;4;0"));
    QCOMPARE(lines[5], QStringLiteral("Deneme Çalıştırması: Veri Tabanına Hiçbir Şey Yazılmadı."));
    QCOMPARE(window->lblInfo->text(), QStringLiteral("Deneme Tamamlandı."));
    const QStringList all = test::logTexts(window->mMoLog);
    // The summary sits second to last in the full log, which is not part of the run lines: 4 read,
    // 0 written, 2 failed.
    QVERIFY2(all[all.size() - 2].startsWith(u"Özet : Okunan 4, Yazılan 0, Atlanan 0 (Boş 0, Uzun 0), Hatalı 2, "),
             qPrintable(all.join('\n')));
    // The box is the run's, not the settings file's.
    QVERIFY(!QString::fromLatin1(folder->read(QStringLiteral("Kelvra.ini"))).contains(QLatin1String("DENEME")));
}

void tst_CariImport::unwritableSettingsOrLayoutFileEndsTheStart_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::newRow("settings file") << "Kelvra.ini";
    QTest::newRow("layout file") << "CARILIST.FMT";
}

void tst_CariImport::unwritableSettingsOrLayoutFileEndsTheStart()
{
    QFETCH(QString, blocked);
    // A folder of the file's name: it cannot be written as a file.
    QVERIFY(QDir(folder->path()).mkdir(blocked));
    // A single-field line is enough, since the start must end before any line is read.
    folder->write(QStringLiteral("cari.txt"), "C001;DEMİR\r\n");
    openWindow();
    window->mMoLog->setPlainText(QStringLiteral("önceki çalıştırmanın kaydı"));
    boxes->shown.clear(); // what opening the window said of the folder is not this test's
    window->btnStart->click();

    // The confirmed start ends in the error box naming the file; the log is not touched and nothing is written.
    QCOMPARE(boxes->shown.size(), 2);
    QCOMPARE(boxes->shown[0].text, QStringLiteral("Cari Aktarımına Başlamak İstiyor musunuz?"));
    QCOMPARE(boxes->shown[1].kind, QStringLiteral("error"));
    QVERIFY2(boxes->shown[1].text.contains(blocked), qPrintable(boxes->shown[1].text));
    QCOMPARE(window->mMoLog->toPlainText(), QStringLiteral("önceki çalıştırmanın kaydı"));
    // The failed start leaves the table empty.
    QCOMPARE(customers(), QString());
    // The settings are written before the layout: a blocked layout file leaves them saved.
    if (blocked == QLatin1String("CARILIST.FMT"))
        QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("USERCODE")), QStringLiteral("SERVIS"));
}

// Generates main() to run every private slot. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(tst_CariImport)
#include "tst_cariimport.moc"
