// The stock deletion end to end, where it differs from the customer deletion: its procedures, the listing's
// stock code and its texts.

#include "support/TestSupport.h"
#include "tools/Launchers.h"
#include "tools/untStokSil.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QTimer>

using namespace kelvra;

namespace {

// Items of İÇECEK and of İÇECEK GAZLI (whose name starts with the other's); S2 and G1 carry special code 10
// "SEZON", S3 special code 9 "SEZON".
const char* const stockSql = R"(
    INSERT INTO tbl_stok (stokkodu, stokadi, stok_grup_id)
    SELECT k, 'STOK ' || k, (SELECT id FROM tbl_stok_grup WHERE grupadi = 'İÇECEK')
    FROM unnest(ARRAY['S1', 'S2', 'S3', 'S4', 'S5']) k;
    INSERT INTO tbl_stok (stokkodu, stokadi, stok_grup_id)
    VALUES ('G1', 'GAZOZ', (SELECT id FROM tbl_stok_grup WHERE grupadi = 'İÇECEK GAZLI'));
    INSERT INTO tbl_ozel_kod (tur, no, kod) VALUES ('S', 9, 'SEZON'), ('S', 10, 'SEZON');
    INSERT INTO tbl_stok_ozel_kod (stok_id, no, ozel_kod_id)
    SELECT s.id, o.no, o.id FROM tbl_stok s JOIN tbl_ozel_kod o ON o.tur = 'S' AND o.kod = 'SEZON'
    WHERE (o.no = 10 AND s.stokkodu IN ('S2', 'G1')) OR (o.no = 9 AND s.stokkodu = 'S3');
)";

// The summary line a run ends its log with, as log() reads it: the elapsed seconds as "N".
QString summary(int listed, int deleted, int failed)
{
    // Each arg fills the lowest remaining placeholder, so summary(5, 2, 1) gives "Özet :
    // Listelenen 5, Silinen 2, Hatalı 1, Süre N sn, N Kayıt/sn". That matches log() because both
    // the seconds and the rate stay as N.
    return QStringLiteral("Özet : Listelenen %1, Silinen %2, Hatalı %3, Süre N sn, N Kayıt/sn")
        .arg(listed)
        .arg(deleted)
        .arg(failed);
}

// Types text key by key; QTest::keyClicks takes Latin-1 letters only, the names here are Turkish.
void typeText(QWidget* widget, const QString& text)
{
    // The key code is the upper-case code point of the letter, so 'ç' is sent as the key of 'Ç'.
    // The event text keeps the letter as typed, and that text is what an edit inserts, so
    // lower-case input reaches the edit in lower case.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

} // namespace

// Each test runs against a new database filled by stockSql. The items are therefore S1 to S5 in
// İÇECEK and G1 in İÇECEK GAZLI, with S2 and G1 under special code 10 and S3 under code 9.
class tst_StokSil : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void launcherOpensTheWindow();
    void runDeletesTheItemsOfTheCodeAndNoOther_data();
    void runDeletesTheItemsOfTheCodeAndNoOther();
    void runsThatDeleteNothing_data();
    void runsThatDeleteNothing();
    void failureOnTheThirdItemKeepsTheRest();
    void dryRunListsTheItemsAndDeletesNothing_data();
    void dryRunListsTheItemsAndDeletesNothing();

private:
    void openWindow();
    void lookUp(int kind, const QString& name);
    // The log's texts, without time stamps; a summary's elapsed seconds read as "N" when they have their form.
    QStringList log() const;
    // Codes of all remaining items in code order, joined by commas. With nothing deleted it reads
    // "G1,S1,S2,S3,S4,S5"; after a full İÇECEK group deletion it reads "G1".
    QString items() const { return db->query("SELECT string_agg(stokkodu, ',' ORDER BY stokkodu) FROM tbl_stok"); }

    std::unique_ptr<test::TestDatabase> db;
    std::unique_ptr<test::TempFolder> folder;
    std::unique_ptr<test::ScriptedBoxes> boxes;
    // Not owned here. It is set only by openWindow and closed by cleanup when set, and init resets
    // it to null so a test that never opens a window leaves nothing to close.
    TfrmStokSil* window = nullptr;
};

// Every test starts under the Turkish locale with its own database, temporary folder and scripted
// message boxes. The database gets stockSql before any window can read it.
void tst_StokSil::init()
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    db = std::make_unique<test::TestDatabase>();
    db->query(stockSql);
    folder = std::make_unique<test::TempFolder>();
    boxes = std::make_unique<test::ScriptedBoxes>();
    window = nullptr;
}

void tst_StokSil::cleanup()
{
    if (window)
        window->close();
    // Runs the deletions queued so far, so a window closed above is gone before the boxes, folder
    // and database it worked with are reset below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes.reset();
    folder.reset();
    db.reset();
}

void tst_StokSil::openWindow()
{
    // create takes the address of the global frmStokSil, which the launcher test expects to be
    // null again once the window is deleted.
    window = ToolWindow::create<TfrmStokSil>(&frmStokSil);
    window->edtConnStr->setText(db->connectionString());
    window->edtUserCode->setText(QStringLiteral("SERVIS"));
    window->show();
    window->activateWindow();
    // Waits until the window is active before any typing. On failure QVERIFY returns from this
    // helper alone, and the calling test carries on with its failure already recorded.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void tst_StokSil::lookUp(int kind, const QString& name)
{
    // Index 0 picks the group and index 10 special code 10, as the data rows use them. The name is
    // typed with focus on the edit, then focus moves to btnStart; after that, the callers expect
    // edtGrupOzelKodID to hold the found id.
    window->cbxGrupOzelKod->setCurrentIndex(kind);
    window->edtGrupOzelKod->setFocus(Qt::TabFocusReason);
    typeText(window->edtGrupOzelKod, name);
    window->btnStart->setFocus(Qt::TabFocusReason);
}

QStringList tst_StokSil::log() const
{
    return test::withTimesAsN(test::logTexts(window->mMoLog));
}

void tst_StokSil::launcherOpensTheWindow()
{
    QString opened, start;
    // With zero delay the lambda runs inside the modal window's own event loop once the launcher
    // shows it. It reads the caption and the button text, then closes the window so
    // launcherFor(6)() can return.
    QTimer::singleShot(0, [&]() {
        if (auto* modal = qobject_cast<TfrmStokSil*>(QApplication::activeModalWidget())) {
            opened = modal->windowTitle();
            start = modal->btnStart->text();
            modal->close();
        }
    });
    launcherFor(6)();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(opened, QStringLiteral("Stok Silme"));
    QCOMPARE(start, QStringLiteral("Stok Silme İşlemine Başla"));
    // Once the queued deletion has run, the global reference must be null again.
    QCOMPARE(frmStokSil, nullptr);
}

void tst_StokSil::runDeletesTheItemsOfTheCodeAndNoOther_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("left");
    // The full name wins over İÇECEK GAZLI, which starts with it.
    QTest::newRow("group") << 0 << "içecek"
                           << "G1";
    // Special code 10 holds only S2 and G1, so four items remain. S3 carries the same SEZON text
    // under number 9 and must not be touched.
    QTest::newRow("special code 10") << 10 << "SEZON"
                                     << "S1,S3,S4,S5";
}

void tst_StokSil::runDeletesTheItemsOfTheCodeAndNoOther()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, left);
    openWindow();
    lookUp(kind, name);
    // The typed name must have resolved to an id before the run starts.
    QVERIFY(!window->edtGrupOzelKodID->text().isEmpty());
    window->btnStart->click();

    QCOMPARE(boxes->texts(), QStringList({"Seçilen Gruba Ait Stok Bilgileri Silinecektir. İşleme Başlamak İstiyor "
                                          "musunuz?"}));
    QCOMPARE(items(), left);
    // A group run lists S1 to S5, five items, and a special code 10 run lists S2 and G1, two.
    // Every listed item is deleted and none fails.
    const int listed = kind == 0 ? 5 : 2;
    QCOMPARE(log(), QStringList({"Stok Silme İşlemi Başladı", "Silme İşlemi Tamamlandı.", summary(listed, listed, 0)}));
}

void tst_StokSil::runsThatDeleteNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("groupRemoved");
    QTest::addColumn<QString>("logged");
    // TEMİZLİK resolves to a group with no items. KIRTASİYE is deleted from tbl_stok_grup after
    // the lookup, so the listing itself fails and its log line ends with the removed id in place
    // of %1.
    QTest::newRow("listing without rows") << "TEMİZLİK" << false << "Gruba Atanmış Silinecek Stok Kaydı Bulunamadı";
    QTest::newRow("listing failure") << "KIRTASİYE" << true << "Stok Listelemede Hata :Stok grubu bulunamadı: %1";
}

void tst_StokSil::runsThatDeleteNothing()
{
    QFETCH(QString, name);
    QFETCH(bool, groupRemoved);
    QFETCH(QString, logged);
    openWindow();
    lookUp(0, name);
    const QString id = window->edtGrupOzelKodID->text();
    QVERIFY(!id.isEmpty());
    if (groupRemoved)
        db->query("DELETE FROM tbl_stok_grup WHERE id = " + id);
    window->btnStart->click();

    // Only the failure text carries the group id; the empty-group text is compared as it stands.
    QCOMPARE(log(), QStringList({"Stok Silme İşlemi Başladı", logged.contains("%1") ? logged.arg(id) : logged,
                                 summary(0, 0, 0)}));
    // Neither case deletes anything, so all six items remain.
    QCOMPARE(items(), QStringLiteral("G1,S1,S2,S3,S4,S5"));
}

void tst_StokSil::failureOnTheThirdItemKeepsTheRest()
{
    // S3 stands in a stock opening-balance document, which the reference database does not let go.
    db->query("INSERT INTO tbl_devir_main (belgekodu, belgetarihi, islemtipi, depo_id) "
              "VALUES ('DEVIR_1', '2020-04-27', 1, (SELECT min(id) FROM tbl_depo));"
              "INSERT INTO tbl_devir_detay (devir_id, stok_id, bakiye) "
              "SELECT m.id, s.id, 3 FROM tbl_devir_main m, tbl_stok s WHERE s.stokkodu = 'S3'");
    openWindow();
    lookUp(0, QStringLiteral("İÇECEK"));
    window->btnStart->click();

    // Items go in code order and the run deletes nothing after the failing S3. S1 and S2 are gone
    // while S3, S4 and S5 stay, which gives summary(5, 2, 1).
    QCOMPARE(items(), QStringLiteral("G1,S3,S4,S5"));
    const QString message =
        db->failure(R"(SELECT "SP_STOK_MAIN_IMPORT_DELETE"('S3', id::varchar) FROM tbl_stok WHERE stokkodu = 'S3')");
    QVERIFY(!message.isEmpty());
    QCOMPARE(log(), QStringList({"Stok Silme İşlemi Başladı", "Hata : Stok Kodu = S3 " + message, summary(5, 2, 1)}));
    QCOMPARE(window->lblInfo->text(), "Hata : " + message);
    // The progress bar is back at zero after the failed run.
    QCOMPARE(window->pBar->value(), 0);
}

void tst_StokSil::dryRunListsTheItemsAndDeletesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("procedureGone");
    QTest::newRow("group") << 0 << "İÇECEK" << QStringList({"S1", "S2", "S3", "S4", "S5"}) << false;
    // Special code 10 lists G1 and S2, in code order.
    QTest::newRow("special code 10") << 10 << "SEZON" << QStringList({"G1", "S2"}) << false;
    // Without the deletion procedure, any preparing or calling of it would end the run in an error.
    QTest::newRow("no deletion procedure") << 0 << "İÇECEK" << QStringList({"S1", "S2", "S3", "S4", "S5"}) << true;
}

void tst_StokSil::dryRunListsTheItemsAndDeletesNothing()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, codes);
    QFETCH(bool, procedureGone);
    if (procedureGone)
        db->query(R"(DROP FUNCTION "SP_STOK_MAIN_IMPORT_DELETE")");
    openWindow();
    lookUp(kind, name);
    // chkDeneme makes the run a dry run. The confirmation still shows, each item is logged as one
    // to delete, and a closing line says nothing was written.
    window->chkDeneme->setChecked(true);
    window->btnStart->click();

    QCOMPARE(boxes->texts(), QStringList({"Seçilen Gruba Ait Stok Bilgileri Silinecektir. İşleme Başlamak İstiyor "
                                          "musunuz?"}));
    QStringList expected({"Stok Silme İşlemi Başladı"});
    // One "Silinecek" line per listed code, followed by the summary with zero deleted.
    for (const QString& code : std::as_const(codes))
        expected << "Silinecek : Stok Kodu = " + code;
    expected << summary(int(codes.size()), 0, 0)
             << QStringLiteral("Deneme Çalıştırması: Veri Tabanına Hiçbir Şey Yazılmadı.");
    QCOMPARE(log(), expected);
    QCOMPARE(items(), QStringLiteral("G1,S1,S2,S3,S4,S5"));
    // The three special code links made by stockSql are all still there.
    QCOMPARE(db->query("SELECT count(*) FROM tbl_stok_ozel_kod"), QStringLiteral("3"));
    QCOMPARE(window->lblInfo->text(), QStringLiteral("Deneme Tamamlandı."));
    QCOMPARE(window->pBar->value(), 0);
}

QTEST_MAIN(tst_StokSil)
#include "tst_stoksil.moc"
