// The customer and stock opening-balance windows end to end: the real windows, their runs and the reference
// database.

#include "framework/Controls.h"
#include "framework/TextInput.h"
#include "framework/untGeneral.h"
#include "support/TestSupport.h"
#include "tools/OpeningBalance.h"
#include "tools/PickList.h"
#include "tools/untCariDevirImport.h"
#include "tools/untStokDevirImport.h"

#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using namespace kelvra;

// Drives the real customer and stock opening-balance windows against a fresh reference database.
// Each test writes an input file into a temporary folder, opens a window, fills its fields and
// clicks its buttons. Scripted message boxes record what was shown and supply the answers.
class tst_DevirImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void documentCodeFromDateAndTime_data();
    void documentCodeFromDateAndTime();
    void dateEditStartsWithToday_data();
    void dateEditStartsWithToday();

    void customerDocumentLandsWithItsCode_data();
    void customerDocumentLandsWithItsCode();
    void stockDocumentForTheChosenWarehouse();
    void emptyFileStillWritesTheDocument_data();
    void emptyFileStillWritesTheDocument();
    void failingLineLeavesNoPartOfTheDocument_data();
    void failingLineLeavesNoPartOfTheDocument();
    void headerFailureLogsOnlyTheHeaderLine_data();
    void headerFailureLogsOnlyTheHeaderLine();
    void refusedStartWritesNothing_data();
    void refusedStartWritesNothing();
    void stockIdentifierRule_data();
    void stockIdentifierRule();

    void warehousesFromTheListProcedure();
    void warehouseButtonIsIgnoredDuringARun();

private:
    ToolWindow* open(const QString& kind);
    // The cast relies on open creating the stock window for any kind other than "cari".
    TfrmStokDevirImport* openStock() { return static_cast<TfrmStokDevirImport*>(open(QStringLiteral("stok"))); }
    QStringList log() const;
    // Finds field items by the parameter name in column 1 and sets the check box in column 0.
    void setItemChecked(const QString& parameter, bool checked);
    // The codes a run started at before and ended at after can give its document, in the date the window shows.
    QStringList documentCodes(const QTime& before, const QTime& after) const;
    // One entry per document in id order: type, warehouse code or "-", and whether its date is
    // today. The result is an empty string when there is no document.
    QString documents() const
    {
        return db->query("SELECT coalesce(string_agg(islemtipi || '|' || coalesce(d.depokodu, '-') || '|' || "
                         "(belgetarihi = current_date), ',' ORDER BY m.id), '') "
                         "FROM tbl_devir_main m LEFT JOIN tbl_depo d ON d.id = m.depo_id");
    }
    // One entry per line in id order: customer or stock code, barcode, balance and unit price,
    // with blanks for a missing barcode or price.
    QString lines() const
    {
        return db->query("SELECT coalesce(string_agg(coalesce(c.carikodu, s.stokkodu) || '|' || "
                         "coalesce(l.barkod, '') || '|' || l.bakiye || '|' || coalesce(l.birim_fiyati::text, ''), ',' "
                         "ORDER BY l.id), '') FROM tbl_devir_detay l LEFT JOIN tbl_cari c ON c.id = l.cari_id "
                         "LEFT JOIN tbl_stok s ON s.id = l.stok_id");
    }

    std::unique_ptr<test::TestDatabase> db;
    // Holds the input file, the layout files and the settings file that the tests read back.
    std::unique_ptr<test::TempFolder> folder;
    // Records the texts of the message boxes shown and answers them from its answers list.
    std::unique_ptr<test::ScriptedBoxes> boxes;
    // A QPointer, so cleanup sees null once the window has been deleted.
    QPointer<ToolWindow> window;
};

void tst_DevirImport::init()
{
    // Every test starts in a Turkish locale; data rows that need another locale set it themselves.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    db = std::make_unique<test::TestDatabase>();
    // The customer code "K'1.5" holds an apostrophe and a point, the grouping and decimal marks of
    // the first customer data row. It is found only if codes are left as written, and the barcode
    // "B'2.5" does the same for stock. Each quote is doubled inside the SQL literals.
    db->query(
        "INSERT INTO tbl_cari (carikodu, cariadi) VALUES ('C001', 'DEMİR'), ('C002', 'ÇELİK'), "
        "('K''1.5', 'ÖZ'); "
        "INSERT INTO tbl_stok (stokkodu, stokadi) VALUES ('S001', 'UN'), ('S002', 'ŞEKER'); "
        "INSERT INTO tbl_stok_barkod (stok_id, barkod) SELECT id, 'B''2.5' FROM tbl_stok WHERE stokkodu = 'S002'");
    folder = std::make_unique<test::TempFolder>();
    boxes = std::make_unique<test::ScriptedBoxes>();
}

void tst_DevirImport::cleanup()
{
    // Tests that close the window themselves leave the pointer null.
    if (window)
        window->close();
    // Deletes scheduled through deleteLater happen only when posted events are processed.
    // Processing them here removes the window before the database goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes.reset();
    folder.reset();
    // The database goes last, after everything that may still use it.
    db.reset();
}

ToolWindow* tst_DevirImport::open(const QString& kind)
{
    // The window is created through its kind's global pointer, which is cleared when the window is
    // deleted, as warehousesFromTheListProcedure checks.
    if (kind == QLatin1String("cari"))
        window = ToolWindow::create<TfrmCariDevirImport>(&frmCariDevirImport);
    else
        window = ToolWindow::create<TfrmStokDevirImport>(&frmStokDevirImport);
    window->edtConnStr->setText(db->connectionString());
    window->edtUserCode->setText(QStringLiteral("SERVIS"));
    // Every test writes its input under this one file name in the temporary folder.
    window->edtFileName->setText(folder->file(QStringLiteral("devir.txt")));
    return window;
}

QStringList tst_DevirImport::log() const
{
    // Only the texts of the run log's entries are returned.
    return test::runLogTexts(window->mMoLog);
}

void tst_DevirImport::setItemChecked(const QString& parameter, bool checked)
{
    for (int i = 0; i < window->lstFields->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = window->lstFields->topLevelItem(i);
        if (item->text(1) == parameter)
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList tst_DevirImport::documentCodes(const QTime& before, const QTime& after) const
{
    const QDate shown = window->findChild<DateEdit*>(QStringLiteral("edtTarih"))->date();
    // The dots of the shown date drop out, so 27.04.2020 gives "DEVIR_27042020_".
    const QString prefix = "DEVIR_" + shown.toString(QStringLiteral("ddMMyyyy")) + "_";
    // The minute can change between the two readings, so either code is accepted.
    return {prefix + before.toString(QStringLiteral("HHmm")), prefix + after.toString(QStringLiteral("HHmm"))};
}

void tst_DevirImport::documentCodeFromDateAndTime_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("code");
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // 27.04.2020 at 14:35:07 gives 27042020 and 1435; the seconds are not part of the code.
    QTest::newRow("Turkish") << turkish << "27.04.2020" << QTime(14, 35, 7) << "DEVIR_27042020_1435";
    // Hours and minutes keep their leading zero: 09:05 gives 0905.
    QTest::newRow("Turkish, morning") << turkish << "01.02.2021" << QTime(9, 5, 0) << "DEVIR_01022021_0905";
    // Only the locale's own separator goes; whatever else the date edit shows stays in the code.
    QTest::newRow("foreign separator stays") << turkish << "27/04/2020" << QTime(14, 35, 7) << "DEVIR_27/04/2020_1435";
    // A long time format without leading zero: the first four characters are what they are.
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << "04/27/2020" << QTime(14, 35, 7)
                                << "DEVIR_04272020_2350";
}

void tst_DevirImport::documentCodeFromDateAndTime()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, date);
    QFETCH(QTime, time);
    QFETCH(QString, code);
    // documentCode takes the date as the edit shows it, the time, and the locale whose separator
    // it drops.
    QCOMPARE(documentCode(date, time, locale), code);
}

void tst_DevirImport::dateEditStartsWithToday_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("format");
    QTest::newRow("customer, Turkish") << "cari" << QLocale(QLocale::Turkish, QLocale::Turkey) << "dd.MM.yyyy";
    QTest::newRow("stock, Turkish") << "stok" << QLocale(QLocale::Turkish, QLocale::Turkey) << "dd.MM.yyyy";
    QTest::newRow("customer, US English") << "cari" << QLocale(QLocale::English, QLocale::UnitedStates) << "MM/dd/yyyy";
    QTest::newRow("customer, German") << "cari" << QLocale(QLocale::German, QLocale::Germany) << "dd.MM.yyyy";
    // A session without a locale: its date has blanks between the fields, which no date edit mask uses.
    QTest::newRow("stock, no locale") << "stok" << QLocale::c() << "dd.MM.yyyy";
}

void tst_DevirImport::dateEditStartsWithToday()
{
    QFETCH(QString, kind);
    QFETCH(QLocale, locale);
    QFETCH(QString, format);
    // Set before opening, so the window formats its date with this locale.
    QLocale::setDefault(locale);
    // A settings file holding a date under any key does not change what the window starts with.
    WriteSetting(QStringLiteral("IMPORT"), QStringLiteral("TARIH"), QStringLiteral("01.01.2001"));
    open(kind);
    auto* edtTarih = window->findChild<DateEdit*>(QStringLiteral("edtTarih"));
    QVERIFY(edtTarih);
    // The date edit offers a calendar popup.
    QVERIFY(edtTarih->calendarPopup());
    // The window starts on today in the locale's own order: month first for US English, day first
    // for Turkish and German.
    QCOMPARE(edtTarih->text(), QDate::currentDate().toString(format));
    // Two-digit day and month, a four-digit year and two separators make ten characters in every
    // row.
    QCOMPARE(edtTarih->text().size(), 10);
}

void tst_DevirImport::customerDocumentLandsWithItsCode_data()
{
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QByteArray>("file");
    // The balances would not read as numbers unnormalised; the customer code "K'1.5" would not be found if it
    // were normalised.
    QTest::newRow("apostrophe grouping, point decimal") << "."
                                                        << "'" << QByteArray("C001;1'234.5\r\nK'1.5;-7.25\r\n");
    // The same numbers written with "_" grouping and a "," decimal mark must give the same lines.
    QTest::newRow("underscore grouping, comma decimal") << ","
                                                        << "_" << QByteArray("C001;1_234,5\r\nK'1.5;-7,25\r\n");
}

void tst_DevirImport::customerDocumentLandsWithItsCode()
{
    QFETCH(QString, decimal);
    QFETCH(QString, grouping);
    QFETCH(QByteArray, file);
    folder->write(QStringLiteral("devir.txt"), file);
    open(QStringLiteral("cari"));
    window->edtOndalik->setText(decimal);
    window->edtBasamak->setText(grouping);
    // The click runs the whole import before returning, so the times read around it bracket the
    // moment the document code was made.
    const QTime before = QTime::currentTime();
    window->btnStart->click();
    const QTime after = QTime::currentTime();

    // The only box shown is the start question.
    QCOMPARE(boxes->texts(), QStringList({"Cari Bakiye Aktarımına Başlamak İstiyor musunuz?"}));
    QCOMPARE(log(), QStringList({"Cari Bakiye Aktarımı Başladı", "Aktarım Tamamlandı."}));
    // A customer document of today, without warehouse, with an empty (not a missing) description.
    QCOMPARE(documents(), QStringLiteral("0|-|true"));
    // Customer lines carry neither barcode nor price.
    QCOMPARE(lines(), QStringLiteral("C001||1234.5000|,K'1.5||-7.2500|"));
    const QString code = db->query("SELECT belgekodu FROM tbl_devir_main");
    QVERIFY2(documentCodes(before, after).contains(code), qPrintable(code));
    QCOMPARE(window->lblInfo->text(), QStringLiteral("Aktarım Tamamlandı."));
    // The bar is back at 0 after a completed run.
    QCOMPARE(window->pBar->value(), 0);
    // No transaction is left open after the run.
    QCOMPARE(window->ConnDB.transactionLevel(), 0);
    // The file name is kept under CARIDEVIRFILENAME in the IMPORT section.
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("CARIDEVIRFILENAME")),
             folder->file(QStringLiteral("devir.txt")));
    // The date is kept in no setting.
    const QString shown = window->findChild<DateEdit*>(QStringLiteral("edtTarih"))->text();
    // The settings file is read as Latin-1 and must not contain the shown date.
    QVERIFY(!QString::fromLatin1(folder->read(QStringLiteral("Kelvra.ini"))).contains(shown));
    // The field layout is saved to the folder as well.
    QVERIFY(QFile::exists(folder->file(QStringLiteral("CARIDEVIRLIST.FMT"))));
}

void tst_DevirImport::stockDocumentForTheChosenWarehouse()
{
    // Code, barcode, balance, price: the second line names its item by barcode only.
    folder->write(QStringLiteral("devir.txt"), "S001;;1'234.5;1'000.25\r\n;B'2.5;-3;7.5\r\n");
    TfrmStokDevirImport* w = openStock();
    w->edtOndalik->setText(QStringLiteral("."));
    w->edtBasamak->setText(QStringLiteral("'"));
    // Both optional fields are checked, so barcode and price are read from the file.
    setItemChecked(QStringLiteral("@BARKOD"), true);
    setItemChecked(QStringLiteral("@BIRIMFIYATI"), true);
    w->btnDepo->click();
    // The seeded data has three active warehouses.
    QCOMPARE(w->cbxDepo->count(), 3);
    // Index 2 is the third entry, whose code is "03".
    w->cbxDepo->setCurrentIndex(2);
    const QTime before = QTime::currentTime();
    w->btnStart->click();
    const QTime after = QTime::currentTime();

    QCOMPARE(boxes->texts(), QStringList({"Stok Bakiye Aktarımına Başlamak İstiyor musunuz?"}));
    QCOMPARE(log(), QStringList({"Stok Bakiye Aktarımı Başladı", "Aktarım Tamamlandı."}));
    // Type 1 marks a stock document, against 0 for a customer one, and it carries the chosen
    // warehouse "03".
    QCOMPARE(documents(), QStringLiteral("1|03|true"));
    // The second line finds S002 through its barcode; "-3" and "7.5" are stored with four
    // decimals.
    QCOMPARE(lines(), QStringLiteral("S001||1234.5000|1000.2500,S002|B'2.5|-3.0000|7.5000"));
    const QString code = db->query("SELECT belgekodu FROM tbl_devir_main");
    QVERIFY2(documentCodes(before, after).contains(code), qPrintable(code));
}

void tst_DevirImport::emptyFileStillWritesTheDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("document");
    QTest::newRow("customer") << "cari"
                              << "Cari Bakiye Aktarımı Başladı"
                              << "0|-|true";
    // The first warehouse of the list is the one selected after loading.
    QTest::newRow("stock") << "stok"
                           << "Stok Bakiye Aktarımı Başladı"
                           << "1|01|true";
}

void tst_DevirImport::emptyFileStillWritesTheDocument()
{
    QFETCH(QString, kind);
    QFETCH(QString, startText);
    QFETCH(QString, document);
    folder->write(QStringLiteral("devir.txt"), "");
    open(kind);
    // A stock run needs a warehouse, so the list is loaded first.
    if (auto* stock = qobject_cast<TfrmStokDevirImport*>(window.data()))
        stock->btnDepo->click();
    const QTime before = QTime::currentTime();
    window->btnStart->click();
    const QTime after = QTime::currentTime();

    QCOMPARE(log(), QStringList({startText, "Aktarım Tamamlandı."}));
    QCOMPARE(documents(), document);
    const QString code = db->query("SELECT belgekodu FROM tbl_devir_main");
    QVERIFY2(documentCodes(before, after).contains(code), qPrintable(code));
    // The empty file produced a header but no lines.
    QCOMPARE(lines(), QString());
    QCOMPARE(window->lblInfo->text(), QStringLiteral("Aktarım Tamamlandı."));
    QCOMPARE(window->pBar->value(), 0);
    QCOMPARE(window->ConnDB.transactionLevel(), 0);
}

void tst_DevirImport::failingLineLeavesNoPartOfTheDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("failing");
    // C999 is not in tbl_cari, so the third line fails after two successful ones.
    QTest::newRow("customer") << "cari" << QByteArray("C001;5\r\nC002;6\r\nC999;7\r\nC001;8\r\n") << "C999;7";
    // S999 is not in tbl_stok, so the third line fails.
    QTest::newRow("stock") << "stok" << QByteArray("S001;5\r\nS002;6\r\nS999;7\r\n") << "S999;7";
}

void tst_DevirImport::failingLineLeavesNoPartOfTheDocument()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, file);
    QFETCH(QString, failing);
    folder->write(QStringLiteral("devir.txt"), file);
    open(kind);
    if (auto* stock = qobject_cast<TfrmStokDevirImport*>(window.data()))
        stock->btnDepo->click();
    window->btnStart->click();

    // The lines written before the failure are undone together with the document header.
    QCOMPARE(documents(), QString());
    QCOMPARE(lines(), QString());
    const QStringList logged = log();
    // The log holds the start line, the error line, and the failing line as read from the file.
    QCOMPARE(logged.size(), 3);
    // "Hata : " is 7 characters long, so the length check demands a message after it.
    QVERIFY2(logged[1].startsWith(QLatin1String("Hata : ")) && logged[1].size() > 7, qPrintable(logged[1]));
    QCOMPARE(logged[2], "Satır : " + failing);
    // The label shows the same error line as the log.
    QCOMPARE(window->lblInfo->text(), logged[1]);
    QCOMPARE(window->pBar->value(), 0);
    // The run's transaction is closed after the failure.
    QCOMPARE(window->ConnDB.transactionLevel(), 0);
}

void tst_DevirImport::headerFailureLogsOnlyTheHeaderLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("startText");
    QTest::newRow("customer") << "cari" << QByteArray("C001;5\r\nC002;6\r\n") << "Cari Bakiye Aktarımı Başladı";
    QTest::newRow("stock") << "stok" << QByteArray("S001;5\r\nS002;6\r\n") << "Stok Bakiye Aktarımı Başladı";
}

void tst_DevirImport::headerFailureLogsOnlyTheHeaderLine()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, file);
    QFETCH(QString, startText);
    // The header reaches the server whole before it is refused: its message names the code and the warehouse.
    db->query("CREATE FUNCTION kapali() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'Dönem kapalı: % %', NEW.belgekodu, coalesce(NEW.depo_id::text, '-'); END $$; "
              "CREATE TRIGGER kapali BEFORE INSERT ON tbl_devir_main FOR EACH ROW EXECUTE FUNCTION kapali()");
    folder->write(QStringLiteral("devir.txt"), file);
    open(kind);
    // Customer documents carry no warehouse, which the trigger prints as "-".
    QString warehouse = QStringLiteral("-");
    if (auto* stock = qobject_cast<TfrmStokDevirImport*>(window.data())) {
        stock->btnDepo->click();
        // Index 1 selects warehouse "02". The trigger prints depo_id, so that warehouse's id is
        // what the message will contain.
        stock->cbxDepo->setCurrentIndex(1);
        warehouse = db->query("SELECT id FROM tbl_depo WHERE depokodu = '02'");
    }
    const QTime before = QTime::currentTime();
    window->btnStart->click();
    const QTime after = QTime::currentTime();

    const QStringList logged = log();
    // Only the start line and the header error appear; no line-text entry follows.
    QCOMPARE(logged.size(), 2);
    QCOMPARE(logged[0], startText);
    const QString prefix = QStringLiteral("Hata Üst Blgi :");
    // The message follows the colon directly.
    const QString message = logged[1].mid(prefix.size());
    QVERIFY2(logged[1].startsWith(prefix), qPrintable(logged[1]));
    QStringList expected;
    // Either candidate code may appear in the message.
    for (const QString& code : documentCodes(before, after))
        expected << QStringLiteral("Dönem kapalı: %1 %2").arg(code, warehouse);
    QVERIFY2(expected.contains(message), qPrintable(message));
    // The run's closing report is all that follows.
    QCOMPARE(test::logTexts(window->mMoLog).size(), 3);
    // The label uses the general error prefix, not the header one.
    QCOMPARE(window->lblInfo->text(), "Hata : " + message);
    // The bar stays where the run put it before the header.
    QCOMPARE(window->pBar->value(), 1);
    QCOMPARE(window->ConnDB.transactionLevel(), 0);
    // No part of the document remains.
    QCOMPARE(documents(), QString());
    QCOMPARE(lines(), QString());
}

void tst_DevirImport::refusedStartWritesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    const QString cariMandatory = QStringLiteral("Bakiye ve Cari Kodu Alanları İşaretlenmesi Zorunlu Alanlardır.!");
    const QString stokMandatory =
        QStringLiteral("Bakiye, Stok Kodu ve/veya Barkod Alanları İşaretlenmesi Zorunlu Alanlardır.!");
    const QString symbols = QStringLiteral("Ondalık ve Basamak Simgeleri Boş Geçilemez.!");
    QTest::newRow("customer: balance unchecked") << "cari"
                                                 << "@BAKIYE" << cariMandatory;
    QTest::newRow("customer: customer code unchecked") << "cari"
                                                       << "@KALEMKODU" << cariMandatory;
    QTest::newRow("customer: decimal symbol blank") << "cari"
                                                    << "decimal" << symbols;
    QTest::newRow("customer: grouping symbol a tab") << "cari"
                                                     << "grouping" << symbols;
    QTest::newRow("customer: answered No") << "cari"
                                           << "no"
                                           << "Cari Bakiye Aktarımına Başlamak İstiyor musunuz?";
    QTest::newRow("stock: balance unchecked") << "stok"
                                              << "@BAKIYE" << stokMandatory;
    QTest::newRow("stock: no warehouse loaded") << "stok"
                                                << "nodepo"
                                                << "Depo Seçimi Yapılmamış.!";
    QTest::newRow("stock: decimal symbol blank") << "stok"
                                                 << "decimal" << symbols;
    QTest::newRow("stock: answered No") << "stok"
                                        << "no"
                                        << "Stok Bakiye Aktarımına Başlamak İstiyor musunuz?";
}

void tst_DevirImport::refusedStartWritesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    folder->write(QStringLiteral("devir.txt"), "C001;5\r\n");
    open(kind);
    // For the "nodepo" row the warehouse list is never loaded, so the stock window has none to
    // use.
    if (auto* stock = qobject_cast<TfrmStokDevirImport*>(window.data()); stock && refusal != QLatin1String("nodepo"))
        stock->btnDepo->click();
    // Text already in the log must survive a refused start.
    window->mMoLog->setPlainText(QStringLiteral("önceki kayıt"));
    if (refusal.startsWith(QLatin1Char('@')))
        setItemChecked(refusal, false);
    else if (refusal == QLatin1String("decimal"))
        window->edtOndalik->setText(QStringLiteral("  "));
    else if (refusal == QLatin1String("grouping"))
        window->edtBasamak->setText(QStringLiteral("\t"));
    else if (refusal == QLatin1String("no"))
        boxes->answers = {false};
    window->btnStart->click();

    // Exactly one box is shown: the refusal text, or the question that was answered No.
    QCOMPARE(boxes->texts(), QStringList({message}));
    QCOMPARE(window->mMoLog->toPlainText(), QStringLiteral("önceki kayıt"));
    // A refused start writes no settings file at all.
    QVERIFY(!QFile::exists(settingsPath()));
    QCOMPARE(documents(), QString());
    // The warehouse check comes after connecting, and the link stays connected.
    if (refusal == QLatin1String("nodepo") || refusal == QLatin1String("no"))
        QVERIFY(window->ConnDB.isOpen());
}

void tst_DevirImport::stockIdentifierRule_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("firstBox");
    const QString refused =
        QStringLiteral("Bakiye, Stok Kodu ve/veya Barkod Alanları İşaretlenmesi Zorunlu Alanlardır.!");
    const QString confirmed = QStringLiteral("Stok Bakiye Aktarımına Başlamak İstiyor musunuz?");
    // Each layout line gives a caption, a parameter after "~" and a check state after "&"; here
    // both identifiers are unchecked.
    QTest::newRow("stock code and barcode both unchecked")
        << QByteArray("STOK KODU~@KALEMKODU&0\r\nBARKOD~@BARKOD&0\r\nBAKIYE~@BAKIYE&1\r\n") << refused;
    QTest::newRow("barcode alone") << QByteArray("STOK KODU~@KALEMKODU&0\r\nBARKOD~@BARKOD&1\r\nBAKIYE~@BAKIYE&1\r\n")
                                   << confirmed;
    // With the barcode item absent, a checked stock code alone satisfies the rule.
    QTest::newRow("stock code alone") << QByteArray("STOK KODU~@KALEMKODU&1\r\nBAKIYE~@BAKIYE&1\r\n") << confirmed;
    // Items missing from the layout do not count as unchecked, so the start goes on to the
    // question.
    QTest::newRow("layout without identifier items") << QByteArray("BAKIYE~@BAKIYE&1\r\n") << confirmed;
    QTest::newRow("layout without balance item") << QByteArray("STOK KODU~@KALEMKODU&1\r\n") << confirmed;
}

void tst_DevirImport::stockIdentifierRule()
{
    QFETCH(QByteArray, layout);
    QFETCH(QString, firstBox);
    // The layout is written before the window opens, so the window loads it instead of its own.
    folder->write(QStringLiteral("STOKDEVIRLIST.FMT"), layout);
    folder->write(QStringLiteral("devir.txt"), "S001;5\r\n");
    TfrmStokDevirImport* w = openStock();
    w->btnDepo->click();
    // Answering No stops the run at the question, which leaves the first box as the one compared.
    boxes->answers = {false};
    w->btnStart->click();
    // value(0) gives an empty string when no box was shown.
    QCOMPARE(boxes->texts().value(0), firstBox);
}

void tst_DevirImport::warehousesFromTheListProcedure()
{
    TfrmStokDevirImport* w = openStock();
    // The list stays empty until the button loads it.
    QCOMPARE(w->cbxDepo->count(), 0);
    QCOMPARE(w->btnDepo->toolTip(), QStringLiteral("Depo Bilgilerini Getir"));
    QCOMPARE(w->btnDepo->focusPolicy(), Qt::NoFocus);

    // A failing connection leaves the list as it was.
    w->edtConnStr->setText(QString(db->connectionString())
                               .replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1")));
    w->btnDepo->click();
    // One box reports the connection error, and the list stays unchanged.
    QCOMPARE(boxes->shown.size(), 1);
    QVERIFY(boxes->last().startsWith(QStringLiteral("Veri Tabanına Bağlanılamadı.! Hata : ")));
    QCOMPARE(w->cbxDepo->count(), 0);

    w->edtConnStr->setText(db->connectionString());
    w->btnDepo->click();
    QStringList names;
    QStringList ids;
    QList<QPointer<TID>> first;
    for (int i = 0; i < w->cbxDepo->count(); ++i) {
        names << w->cbxDepo->itemText(i);
        // Each entry's fID is compared against the table's ids below.
        ids << QString::number(w->cbxDepo->entryID(i)->fID);
        first << w->cbxDepo->entryID(i);
    }
    // The seeded warehouse names in id order, matching the ids compared next.
    QCOMPARE(names, QStringList({"MERKEZ DEPO", "MAĞAZA", "İADE DEPO"}));
    QCOMPARE(ids.join(','), db->query("SELECT string_agg(id::text, ',' ORDER BY id) FROM tbl_depo"));
    // The first entry is selected after loading.
    QCOMPARE(w->cbxDepo->currentIndex(), 0);
    // The lookup connects, reads and closes the link again.
    QVERIFY(!w->ConnDB.isOpen());

    // A second load replaces the entries, frees their IDs and selects the first again.
    w->cbxDepo->setCurrentIndex(2);
    // With warehouse 01 inactive, a reload holds two entries.
    db->query("UPDATE tbl_depo SET aktif = false WHERE depokodu = '01'");
    w->btnDepo->click();
    QCOMPARE(w->cbxDepo->count(), 2);
    // The selection returns to index 0, now MAĞAZA, rather than staying on the third entry chosen
    // before.
    QCOMPARE(w->cbxDepo->currentText(), QStringLiteral("MAĞAZA"));
    // Every ID object from the earlier load has been deleted, so each QPointer is null.
    for (const QPointer<TID>& id : first)
        QVERIFY(id.isNull());

    // A list without rows leaves the box empty; the start is then refused.
    db->query("UPDATE tbl_depo SET aktif = false");
    w->btnDepo->click();
    QCOMPARE(w->cbxDepo->count(), 0);
    // With no entries there is no current index.
    QCOMPARE(w->cbxDepo->currentIndex(), -1);
    folder->write(QStringLiteral("devir.txt"), "S001;5\r\n");
    w->btnStart->click();
    // The start is refused with the no-warehouse box.
    QCOMPARE(boxes->last(), QStringLiteral("Depo Seçimi Yapılmamış.!"));

    // Closing the window frees the IDs of its entries.
    db->query("UPDATE tbl_depo SET aktif = true");
    w->btnDepo->click();
    const QPointer<TID> kept = w->cbxDepo->entryID(0);
    QVERIFY(kept);
    w->close();
    // The window is deleted through a posted event. Processing it deletes the entries' IDs and
    // clears the global window pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(kept.isNull());
    QCOMPARE(frmStokDevirImport, nullptr);
}

void tst_DevirImport::warehouseButtonIsIgnoredDuringARun()
{
    folder->write(QStringLiteral("devir.txt"), "S001;5\r\nS002;6\r\n");
    TfrmStokDevirImport* w = openStock();
    w->btnDepo->click();
    // Loaded again now, the list would hold two entries.
    db->query("UPDATE tbl_depo SET aktif = false WHERE depokodu = '02'");
    // The bar moves before each line is written: the first line is under way when the button is clicked.
    connect(w->pBar, &QProgressBar::valueChanged, w, [w](int value) {
        // The click lands while the run is under way, between setting the bar and writing the
        // first line.
        if (value == 2)
            w->btnDepo->click();
    });
    w->btnStart->click();

    QCOMPARE(log(), QStringList({"Stok Bakiye Aktarımı Başladı", "Aktarım Tamamlandı."}));
    QCOMPARE(lines(), QStringLiteral("S001||5.0000|,S002||6.0000|"));
    // The list still has three entries, so the click during the run did not reload it; a reload
    // would have given two.
    QCOMPARE(w->cbxDepo->count(), 3);
    // Only the start question was shown; the ignored click opened no box.
    QCOMPARE(boxes->texts(), QStringList({"Stok Bakiye Aktarımına Başlamak İstiyor musunuz?"}));
}

// The windows need a widget application, which QTEST_MAIN creates.
QTEST_MAIN(tst_DevirImport)
#include "tst_devirimport.moc"
