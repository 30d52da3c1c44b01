// The credit card, chart of accounts, customer plate, supplier code and stock name windows end to end: the real
// windows, their runs and the reference database.

#include "app/untMain.h"
#include "framework/FieldLayout.h"
#include "framework/TextInput.h"
#include "framework/untGeneral.h"
#include "support/TestSupport.h"
#include "tools/untCariPlakaImport.h"
#include "tools/untHesapPlaniImport.h"
#include "tools/untKrediKartImport.h"
#include "tools/untStokFirmaKod.h"
#include "tools/untStokisim.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace kelvra;

namespace {

// What a test needs to know of a window: how it opens, its keys and files, its texts and what it writes.
struct Tool
{
    // Factory for the window under test. Each lambda passes the address of that window's global
    // pointer. The launcher test expects that pointer to equal the open window and to be null once
    // the window is closed and deleted.
    std::function<ToolWindow*()> open;
    // Key in the IMPORT settings group where a successful run stores the input file path.
    // goodFileLands compares that setting with the temp folder's girdi.txt.
    QString fileKey;
    // Name of the layout file in the temp folder. Tests write it before opening the window to
    // replace the default field list. goodFileLands expects a successful run to save it back with
    // the layout the window showed.
    QString layoutFile;
    // Text of the single message box a good run shows. It is also the box the refused-start rows
    // answer with No.
    QString confirmation;
    // First log entry of every run that gets past the confirmation. It is followed by either
    // endText or the two failure lines.
    QString startText;
    // Last log entry of a successful run. After that run the window's lblInfo shows the same text.
    QString endText;
    // Each query returns one text, rows joined by ',' and fields by '|'. Every aggregate is
    // ordered, so the text can be compared literally with the expected strings in the data rows.
    QString contents; // SQL: the rows the tool writes, as one text
};

// Returns the entry for one of the five keys used in the data rows, so those rows only need to
// name the window.
const Tool& tool(const QString& name)
{
    // Built on the first call and shared by every test. The windows, settings keys, file names,
    // texts and queries stay fixed for the whole run.
    static const QMap<QString, Tool> tools = {
        {QStringLiteral("kredikart"),
         {[]() -> ToolWindow* { return ToolWindow::create<TfrmKrediKartImport>(&frmKrediKartImport); },
          "KKARTDEVIRFILENAME", "KKARTDEVIRLIST.FMT", "Kredi Kart Aktarımına Başlamak İstiyor musunuz?",
          "Kredi Kart Aktarımı Başladı", "Aktarım Tamamlandı.",
          "SELECT coalesce(string_agg(b.bankakodu || '|' || k.kartno || '|' || coalesce(k.kart_sahibi, '') || '|' || "
          "k.kart_limiti || '|' || coalesce(k.faiz_orani::text, ''), ',' ORDER BY k.kartno), '') "
          "FROM tbl_banka_kredi_kart k JOIN tbl_banka b ON b.id = k.banka_id"}},
        {QStringLiteral("hesapplani"),
         {[]() -> ToolWindow* { return ToolWindow::create<TfrmHesapPlaniImport>(&frmHesapPlaniImport); },
          "HESAPPLANIFILENAME", "HESAPPLANILIST.FMT", "Hesap Planı Aktarımına Başlamak İstiyor musunuz?",
          "Hesap Planı Aktarımı Başladı", "Aktarım Tamamlandı.",
          "SELECT string_agg(hesapkodu || '|' || aciklama, ',' ORDER BY hesapkodu) FROM tbl_muhasebe_hesap_plani"}},
        {QStringLiteral("cariplaka"),
         {[]() -> ToolWindow* { return ToolWindow::create<TfrmCariPlakaImport>(&frmCariPlakaImport); },
          "CARIPLAKAFILENAME", "CARIPLAKALIST.FMT", "Cari Plaka Aktarımına Başlamak İstiyor musunuz?",
          "Cari Plaka Aktarımı Başladı", "Aktarım Tamamlandı.",
          "SELECT coalesce(string_agg(c.carikodu || '|' || p.plakano || '|' || coalesce(p.keyno, '') || '|' || "
          "coalesce(p.kartno, ''), ',' ORDER BY p.plakano), '') "
          "FROM tbl_akaryakit_cari_plaka p JOIN tbl_cari c ON c.id = p.cari_id"}},
        {QStringLiteral("firmakod"),
         {[]() -> ToolWindow* { return ToolWindow::create<TfrmStokFirmaKod>(&frmStokFirmaKod); },
          "FIRMAREFRESHFILENAME", "FIRMAREFRESHLIST.FMT", "Stok Aktarımına Başlamak İstiyor musunuz?",
          "Firma Kodları Güncelleme Başladı", "Güncelleme Tamamlandı.",
          "SELECT coalesce(string_agg(s.stokkodu || '|' || c.carikodu || '|' || f.firma_stok_kodu, ',' "
          "ORDER BY s.stokkodu, c.carikodu), '') "
          "FROM tbl_stok_firma_kodu f JOIN tbl_stok s ON s.id = f.stok_id JOIN tbl_cari c ON c.id = f.cari_id"}},
        {QStringLiteral("stokisim"),
         {[]() -> ToolWindow* { return ToolWindow::create<TfrmStokisim>(&frmStokisim); }, "STOKREFRESHFILENAME",
          "STOKREFRESHLIST.FMT", "Stok Aktarımına Başlamak İstiyor musunuz?", "Stok İsim Güncelleme Başladı",
          "Güncelleme Tamamlandı.",
          "SELECT string_agg(s.stokkodu || '|' || s.stokadi || '|' || coalesce(s.gramaj::text, '') || '|' || "
          "coalesce((SELECT string_agg(barkod, ' ' ORDER BY barkod) FROM tbl_stok_barkod b WHERE b.stok_id = s.id), "
          "''), ',' ORDER BY s.stokkodu) FROM tbl_stok s"}},
    };
    // Returns a reference into the static map, so callers can hold a const Tool& for the whole
    // test.
    return tools.find(name).value();
}

// Produces the bytes of a layout file from items given in code. The bytes are written to the
// tool's layout file before the window opens, so the window starts from that layout rather than
// its defaults.
QByteArray layoutFile(const FieldLayout& layout)
{
    QStringList lines;
    // Each item becomes one line through formatLayoutLine, kept in the given order.
    for (const LayoutItem& item : layout)
        lines << formatLayoutLine(item);
    // Lines are joined with CRLF and the last one is also terminated. The text goes through
    // encodeLegacy, the same encoding the tests use for the input files.
    return encodeLegacy(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

// QtTest runs init before and cleanup after each test function and each data row. Every row
// therefore gets a fresh temp folder, fresh scripted boxes and, through openWindow, a freshly
// seeded database.
class tst_LineImports : public QObject
{
    Q_OBJECT

private slots:
    // Restores the Turkish default locale. cardLimitAloneIsNormalised and plateWindowOpensOnToday
    // change it, and later rows must not inherit their choice.
    void init();
    // Closes the row's window, lets it be deleted, then drops boxes, folder and database in that
    // order.
    void cleanup();

    void windowsCarryTheirControls_data();
    void windowsCarryTheirControls();
    void launcherButtonsOpenTheirWindows_data();
    void launcherButtonsOpenTheirWindows();
    void goodFileLands_data();
    void goodFileLands();
    void failingLineRollsBackTheRun_data();
    void failingLineRollsBackTheRun();
    void refusedStartWritesNothing_data();
    void refusedStartWritesNothing();
    void cardLimitAloneIsNormalised_data();
    void cardLimitAloneIsNormalised();
    void lineCounterShowsLinesSent_data();
    void lineCounterShowsLinesSent();
    void supplierCodeIsReadAtEachLine();
    void plateWindowOpensOnToday_data();
    void plateWindowOpensOnToday();

private:
    // Opens a window ready to run against the test database: connection, user code SERVIS, the
    // input file girdi.txt and, for the supplier window, supplier T001.
    ToolWindow* openWindow(const QString& name);
    // The run log as a list of entries, so a whole run can be compared in one QCOMPARE.
    QStringList log() const;
    // Checks or unchecks the layout rows whose parameter column matches. It changes nothing if no
    // row has that parameter.
    void setItemChecked(const QString& parameter, bool checked);

    // Created only by openWindow. Tests that open a window through tool(name).open() directly, or
    // only through the launcher, never touch a database.
    std::unique_ptr<test::TestDatabase> db;
    // Temp folder holding girdi.txt and the layout files. plateWindowOpensOnToday also reads the
    // settings file Kelvra.ini from it.
    std::unique_ptr<test::TempFolder> folder;
    // Records every message box text shown (texts, shown, last). Its answers list scripts the
    // replies; refusedStartWritesNothing sets it to {false} to answer No.
    std::unique_ptr<test::ScriptedBoxes> boxes;
    // QPointer so the member becomes null once the window is deleted. Cleanup then skips a window
    // that is already gone.
    QPointer<ToolWindow> window;
};

void tst_LineImports::init()
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    folder = std::make_unique<test::TempFolder>();
    boxes = std::make_unique<test::ScriptedBoxes>();
    // Clears any pointer left from the previous row, so cleanup only closes a window this row
    // opened.
    window = nullptr;
}

void tst_LineImports::cleanup()
{
    // Tests that open a window keep it open to the end, so it has to be closed here.
    if (window)
        window->close();
    // Flushes pending deleteLater calls. A closed window is deleted while the database and folder
    // it was pointed at still exist. The launcher test shows that a closed window is gone after
    // this flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes.reset();
    folder.reset();
    // Resetting the database here gives every row the same seed rows. Nothing from an earlier row
    // survives into the next.
    db.reset();
}

ToolWindow* tst_LineImports::openWindow(const QString& name)
{
    // The database is built and seeded once per test row. A second openWindow in the same row, as
    // in plateWindowOpensOnToday, keeps the rows already written.
    if (!db) {
        db = std::make_unique<test::TestDatabase>();
        // Customers and stock items the plate, supplier code and stock name files refer to.
        db->query("INSERT INTO tbl_cari (carikodu, cariadi) VALUES ('C001', 'AKARYAKIT MÜŞTERİ'), "
                  "('T001', 'TEDARİKÇİ A'), ('T002', 'TEDARİKÇİ B'); "
                  "INSERT INTO tbl_stok (stokkodu, stokadi) VALUES ('S001', 'ESKİ AD 1'), ('S002', 'ESKİ AD 2'); "
                  "INSERT INTO tbl_stok_barkod (stok_id, barkod) SELECT id, '8690000000017' FROM tbl_stok "
                  "WHERE stokkodu = 'S001'");
    }
    // Each call creates a new window through the tool's factory.
    window = tool(name).open();
    window->edtConnStr->setText(db->connectionString());
    // goodFileLands expects this value to be saved under IMPORT/USERCODE after a successful run.
    window->edtUserCode->setText(QStringLiteral("SERVIS"));
    // Tests write girdi.txt before calling this. The path points at the temp folder whether or not
    // the file exists yet.
    window->edtFileName->setText(folder->file(QStringLiteral("girdi.txt")));
    // The supplier window needs a supplier code to start. T001 is the supplier goodFileLands
    // expects in its stored rows. failingLineRollsBackTheRun and refusedStartWritesNothing
    // overwrite it afterwards.
    if (auto* firmaKod = qobject_cast<TfrmStokFirmaKod*>(window.data()))
        firmaKod->edtCariKodu->setText(QStringLiteral("T001"));
    return window;
}

QStringList tst_LineImports::log() const
{
    // Reads the window's mMoLog through the test support helper, one string per logged entry.
    return test::runLogTexts(window->mMoLog);
}

void tst_LineImports::setItemChecked(const QString& parameter, bool checked)
{
    // Scans every top-level row. Several rows with the same parameter would all be changed.
    for (int i = 0; i < window->lstFields->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = window->lstFields->topLevelItem(i);
        // Column 1 holds the parameter (for example @KARTNO), and column 0 carries the check box
        // that selects the field.
        if (item->text(1) == parameter)
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

// One row per window, describing what a freshly opened window with no layout file must show.
void tst_LineImports::windowsCarryTheirControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("startCaption");
    // Whether the window has the decimal and grouping symbol edits, edtOndalik and edtBasamak.
    QTest::addColumn<bool>("symbols");
    // Whether the window shows a text line counter (lblBar) instead of a progress bar (pBar).
    QTest::addColumn<bool>("lineCounter");
    // Layout the window shows when no layout file exists, in order, with the checked state of each
    // item.
    QTest::addColumn<FieldLayout>("defaults");
    // An extra control and the control just before it in the tab order.
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("before");

    // The credit card window is the only one with symbol edits and a progress bar. Only bank code
    // and card number are checked by default.
    QTest::newRow("credit cards")
        << "kredikart"
        << "Kredi Kartları Aktarımı" << QSize(299, 486) << "Kredi Kart Aktarımına Başla" << true << false
        << FieldLayout{{"BANKA KODU", "@BANKAKODU", true},        {"KART NO", "@KARTNO", true},
                       {"KART SAHİBİ", "@KARTSAHIBI", false},     {"KART TİPİ", "@KREDITIPADI", false},
                       {"KART LİMİTİ", "@KARTLIMITI", false},     {"HES.KES.GÜNÜ", "@HESAPKESIMGUNU", false},
                       {"ÖDEME GÜNÜ", "@ODEMEGUNU", false},       {"FAİZ ORANI", "@FAIZORANI", false},
                       {"MUHASEBE KODU", "@MUHASEBEKODU", false}, {"AÇIKLAMA", "@ACIKLAMA", false}}
        << ""
        << "";
    // The chart of accounts has two items, both checked, and a counter label instead of a progress
    // bar.
    QTest::newRow("chart of accounts") << "hesapplani"
                                       << "Hesap Planı Aktarımı" << QSize(299, 343) << "Hesap Plani Aktarımına Başla"
                                       << false << true
                                       << FieldLayout{{"MUHASEBE KODU", "@MUHASEBEKODU", true},
                                                      {"ACIKLAMA", "@ACIKLAMA", true}}
                                       << ""
                                       << "";
    // The plate window adds edtTarih after edtFileName in the tab order. All four items are
    // checked.
    QTest::newRow("customer plates") << "cariplaka"
                                     << "Cari Plaka Aktarımı" << QSize(299, 378) << "Cari Plaka Aktarımına Başla"
                                     << false << true
                                     << FieldLayout{{"CARİ KODU", "@CARIKODU", true},
                                                    {"PLAKANO", "@PLAKANO", true},
                                                    {"KEYNO", "@KEYNO", true},
                                                    {"KARTNO", "@KARTNO", true}}
                                     << "edtTarih"
                                     << "edtFileName";
    // The supplier window adds edtCariKodu after edtUserCode. The barcode item is present but
    // unchecked.
    QTest::newRow("supplier codes") << "firmakod"
                                    << "Stok Firma Kod Güncellemesi" << QSize(299, 336) << "Güncellemeye Başla" << false
                                    << false
                                    << FieldLayout{{"STOK KODU", "@STOKKODU", true},
                                                   {"BARKOD", "@BARKOD", false},
                                                   {"FİRMA KODU", "@FIRMASTOKKODU", true}}
                                    << "edtCariKodu"
                                    << "edtUserCode";
    // The stock name window has no extra control. Barcode and weight are unchecked by default.
    QTest::newRow("stock names") << "stokisim"
                                 << "Stok İsim Güncelleme" << QSize(299, 331) << "Güncellemeye Başla" << false << false
                                 << FieldLayout{{"STOK KODU", "@STOKKODU", true},
                                                {"BARKOD", "@BARKOD", false},
                                                {"STOK ADI", "@STOKADI", true},
                                                {"GRAMAJ", "@GRAMAJ", false}}
                                 << ""
                                 << "";
}

void tst_LineImports::windowsCarryTheirControls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, startCaption);
    QFETCH(bool, symbols);
    QFETCH(bool, lineCounter);
    QFETCH(FieldLayout, defaults);
    QFETCH(QString, extra);
    QFETCH(QString, before);

    // No layout file: the window shows its defaults.
    window = tool(name).open();
    // The window is opened through its factory directly, not through openWindow, so no edit has
    // been filled yet.
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->size(), size);
    QCOMPARE(window->btnStart->text(), startCaption);
    QCOMPARE(window->btnClose->text(), QStringLiteral("Kapat"));
    QVERIFY(window->btnUp->text().isEmpty() && window->btnDown->text().isEmpty());
    // Each symbol edit is checked as a member, and edtOndalik also by object name. A window
    // without symbols must have neither.
    QCOMPARE(window->edtOndalik != nullptr, symbols);
    QCOMPARE(window->edtBasamak != nullptr, symbols);
    QCOMPARE(window->findChild<QWidget*>(QStringLiteral("edtOndalik")) != nullptr, symbols);
    // Together these two lines require exactly one of pBar and lblBar to exist in every window.
    QCOMPARE(window->pBar == nullptr, lineCounter);
    QCOMPARE(window->lblBar != nullptr, lineCounter);
    // The counter starts with no text before any run.
    if (lineCounter)
        QCOMPARE(window->lblBar->text(), QString());
    // The temp folder is fresh, so there is no layout file and the window must show its defaults.
    QCOMPARE(window->fieldLayout(), defaults);
    // Rows with an empty extra skip the tab-order and position checks.
    if (!extra.isEmpty()) {
        QWidget* control = window->findChild<QWidget*>(extra);
        QVERIFY(control);
        // The extra control must come straight after its neighbour in the focus chain.
        QCOMPARE(window->findChild<QWidget*>(before)->nextInFocusChain(), control);
        // Between its neighbours in the window, left of nothing it could hide.
        QVERIFY(control->geometry().top() > window->findChild<QWidget*>(before)->geometry().top());
        // Its bottom edge must lie above the top of lblInfo.
        QVERIFY(control->geometry().bottom() < window->lblInfo->geometry().top());
    }
    // A fresh supplier window starts with an empty supplier code. T001 only comes from openWindow.
    if (auto* firmaKod = qobject_cast<TfrmStokFirmaKod*>(window.data()))
        QCOMPARE(firmaKod->edtCariKodu->text(), QString());
}

// Maps each launcher button number to the object name and title of the window it must open.
void tst_LineImports::launcherButtonsOpenTheirWindows_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("sBitBtn8") << 8 << "frmStokisim"
                              << "Stok İsim Güncelleme";
    QTest::newRow("sBitBtn9") << 9 << "frmKrediKartImport"
                              << "Kredi Kartları Aktarımı";
    QTest::newRow("sBitBtn10") << 10 << "frmStokFirmaKod"
                               << "Stok Firma Kod Güncellemesi";
    QTest::newRow("sBitBtn13") << 13 << "frmCariPlakaImport"
                               << "Cari Plaka Aktarımı";
    QTest::newRow("sBitBtn14") << 14 << "frmHesapPlaniImport"
                               << "Hesap Planı Aktarımı";
}

// Clicks a button on the main window and inspects the window that opens modally from that click.
void tst_LineImports::launcherButtonsOpenTheirWindows()
{
    QFETCH(int, button);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    // Reads the global pointer at call time. It is called once while the window is open and once
    // after it has been deleted.
    auto reference = [button]() -> QWidget* {
        switch (button) {
        case 8:
            return frmStokisim;
        case 9:
            return frmKrediKartImport;
        case 10:
            return frmStokFirmaKod;
        case 13:
            return frmCariPlakaImport;
        case 14:
            return frmHesapPlaniImport;
        }
        return nullptr;
    };

    TfrmMain main;
    main.edtPassword->setText(QStringLiteral("40516273"));
    QString seenName, seenCaption;
    // Set inside the timer only when the global pointer equals the modal window.
    bool referenceSet = false;
    QPointer<QWidget> seen;
    // Queued before the click with a zero delay, so it fires inside the modal window's event loop.
    // If no modal widget is active the lambda returns without recording, and the comparisons below
    // fail.
    QTimer::singleShot(0, [&]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seenName = modal->objectName();
        seenCaption = modal->windowTitle();
        referenceSet = reference() == modal;
        seen = modal;
        // Closing the modal window ends its loop, which lets mouseClick return.
        modal->close();
    });
    // The call returns only after the timer has closed the window it opened.
    QTest::mouseClick(main.button(button), Qt::LeftButton);
    // Processes the deferred deletion of the closed window. Without it, seen would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(seenName, window);
    QCOMPARE(seenCaption, caption);
    QVERIFY(referenceSet);
    // A null QPointer shows that closing the window also deleted it.
    QVERIFY(!seen);
    // The global pointer must be cleared once its window is gone.
    QCOMPARE(reference(), nullptr);
}

// Each row runs a correct file and compares the tool's contents query with the expected text.
void tst_LineImports::goodFileLands_data()
{
    QTest::addColumn<QString>("name");
    // An empty value means no layout file is written, so the window keeps its default layout.
    QTest::addColumn<QByteArray>("layout"); // a layout file to start from; empty: the default layout
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("contents");

    // Spaces, dashes and quotes around card numbers are removed ("4543 6000 1234 5678" becomes
    // "4543600012345678"). Unbound fields come out as an empty holder, a limit of 0.00 and an
    // empty rate.
    QTest::newRow("credit cards") << "kredikart" << QByteArray()
                                  << "0046;4543 6000 1234 5678\r\n0062;\"5400-1234-5678-9012\"\r\n"
                                  << "0046|4543600012345678||0.00|,0062|5400123456789012||0.00|";
    // The expected text contains the file's accounts together with accounts already in the
    // database, ordered as text. The description "1.500,00 TL ÜSTÜ" is stored unchanged.
    QTest::newRow("chart of accounts") << "hesapplani" << QByteArray()
                                       << "120.01;YURT İÇİ ALICILAR\r\n100;KASA (TL)\r\n600.01;1.500,00 TL ÜSTÜ\r\n"
                                       << "100|KASA (TL),102|BANKALAR,120|ALICILAR,120.01|YURT İÇİ ALICILAR,"
                                          "153|TİCARİ MALLAR,320|SATICILAR,600|YURT İÇİ SATIŞLAR,"
                                          "600.01|1.500,00 TL ÜSTÜ";
    // Plate numbers are upper-cased with spaces and dashes removed: "34 abc 123" becomes
    // "34ABC123" and "06-XYZ-06" becomes "06XYZ06". Ordering by plate puts 06XYZ06 first.
    QTest::newRow("customer plates") << "cariplaka" << QByteArray()
                                     << "C001;34 abc 123;K1;KART1\r\nC001;06-XYZ-06;K2;KART2\r\n"
                                     << "C001|06XYZ06|K2|KART2,C001|34ABC123|K1|KART1";
    // With KEYNO unchecked, the three fields of the line go to the checked items in order: C001,
    // plate 35DEF35 and card KART9. The key number stays empty.
    QTest::newRow("customer plates, key and card unchecked") << "cariplaka"
                                                             << layoutFile({{"CARİ KODU", "@CARIKODU", true},
                                                                            {"PLAKANO", "@PLAKANO", true},
                                                                            {"KEYNO", "@KEYNO", false},
                                                                            {"KARTNO", "@KARTNO", true}})
                                                             << "C001;35 DEF 35;KART9\r\n"
                                                             << "C001|35DEF35||KART9";
    // With the default layout the file's fields are stock code and supplier's own code, while the
    // supplier comes from the edit (T001).
    QTest::newRow("supplier codes") << "firmakod" << QByteArray() << "S001;F-100\r\nS002;F-200\r\n"
                                    << "S001|T001|F-100,S002|T001|F-200";
    // Only barcode and code are checked. The seeded barcode 8690000000017 belongs to S001, so the
    // code lands on S001.
    QTest::newRow("supplier codes by barcode")
        << "firmakod"
        << layoutFile(
               {{"STOK KODU", "@STOKKODU", false}, {"BARKOD", "@BARKOD", true}, {"FİRMA KODU", "@FIRMASTOKKODU", true}})
        << "8690000000017;F-017\r\n"
        << "S001|T001|F-017";
    // The line's customer column T002 is used instead of T001 from the edit.
    QTest::newRow("supplier codes, a checked customer column wins over the edit")
        << "firmakod"
        << layoutFile({{"CARİ KODU", "@CARIKODU", true},
                       {"STOK KODU", "@STOKKODU", true},
                       {"FİRMA KODU", "@FIRMASTOKKODU", true}})
        << "T002;S001;F-1\r\n"
        << "S001|T002|F-1";
    // Only S001 is renamed. S002 keeps its seeded name, and S001 keeps its seeded barcode with an
    // empty weight.
    QTest::newRow("stock names") << "stokisim" << QByteArray() << "S001;YENİ AD\r\n"
                                 << "S001|YENİ AD||8690000000017,S002|ESKİ AD 2||";
    // S002 gets the new name and the barcode 8690000000024. The weight "1.500" is stored as
    // 1.5000, read with a dot as decimal separator even though ONDALIK is ',' in the settings.
    QTest::newRow("stock names with barcode and weight as written")
        << "stokisim"
        << layoutFile({{"STOK KODU", "@STOKKODU", true},
                       {"BARKOD", "@BARKOD", true},
                       {"STOK ADI", "@STOKADI", true},
                       {"GRAMAJ", "@GRAMAJ", true}})
        << "S002;8690000000024;İKİNCİ;1.500\r\n"
        << "S001|ESKİ AD 1||8690000000017,S002|İKİNCİ|1.5000|8690000000024";
}

// Runs one correct file and checks the log, the stored rows, the cleared progress display, the
// closed transaction and the saved settings and layout.
void tst_LineImports::goodFileLands()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, layout);
    QFETCH(QString, file);
    QFETCH(QString, contents);
    const Tool& t = tool(name);
    // The layout file has to exist before openWindow, because the window reads it when it opens.
    if (!layout.isEmpty())
        folder->write(t.layoutFile, layout);
    // Number symbols saved by other tools: the windows without symbols leave them as they are.
    WriteSetting(QStringLiteral("IMPORT"), QStringLiteral("ONDALIK"), QStringLiteral(","));
    WriteSetting(QStringLiteral("IMPORT"), QStringLiteral("BASAMAK"), QStringLiteral("_"));
    // The input is written in the same legacy encoding the layout files use, so non-ASCII letters
    // such as İ must reach the database unchanged.
    folder->write(QStringLiteral("girdi.txt"), encodeLegacy(file));
    openWindow(name);
    // Captured before the run and compared with the layout file the run saves.
    const FieldLayout shown = window->fieldLayout();
    window->btnStart->click();

    // No answer is scripted, and the run goes ahead, so the confirmation is the only message box
    // shown.
    QCOMPARE(boxes->texts(), QStringList{t.confirmation});
    // A successful run logs exactly the start and end texts.
    QCOMPARE(log(), QStringList({t.startText, t.endText}));
    QCOMPARE(db->query(t.contents), contents);
    QCOMPARE(window->lblInfo->text(), t.endText);
    // After the run the progress bar is back at 0, or the counter label is empty, depending on
    // which one the window has.
    if (window->pBar)
        QCOMPARE(window->pBar->value(), 0);
    else
        QCOMPARE(window->lblBar->text(), QString());
    // The run leaves no transaction open on its connection.
    QCOMPARE(window->ConnDB.transactionLevel(), 0);
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), t.fileKey), folder->file(QStringLiteral("girdi.txt")));
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("USERCODE")), QStringLiteral("SERVIS"));
    // The run writes the symbol settings back unchanged, including for the windows that have no
    // symbol edits.
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("ONDALIK")), QStringLiteral(","));
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("BASAMAK")), QStringLiteral("_"));
    // A successful run saves the layout file even when none existed before, and its content equals
    // the layout shown at start.
    QVERIFY(QFile::exists(folder->file(t.layoutFile)));
    QCOMPARE(readLayoutFile(folder->file(t.layoutFile)), shown);
}

// Each row holds a file whose second or only line is refused by the database side, with the two
// log entries expected after the start text.
void tst_LineImports::failingLineRollsBackTheRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("layout");
    // Supplier code typed into the supplier window after openWindow. It is ignored for the other
    // windows.
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("failure"); // the log lines after the start text

    // The first card is valid and the second names bank 9999, which is not found. The third line
    // is never reached, and the first one must not stay stored either.
    QTest::newRow("credit cards: unknown bank")
        << "kredikart" << QByteArray() << ""
        << "0046;4543600012345678\r\n9999;4543600012345679\r\n0062;5400123456789012\r\n"
        << QStringList{"Hata : Banka bulunamadı: 9999", "Satır : 9999;4543600012345679"};
    // The second line has an empty description, so the account is refused.
    QTest::newRow("chart of accounts: no description")
        << "hesapplani" << QByteArray() << ""
        << "700;GELİRLER\r\n701;\r\n"
        << QStringList{"Hata : Hesap açıklaması boş olamaz.", "Satır : 701;"};
    // C999 does not exist among the seeded customers.
    QTest::newRow("customer plates: unknown customer")
        << "cariplaka" << QByteArray() << ""
        << "C001;34ABC1;;\r\nC999;34ABC2;;\r\n"
        << QStringList{"Hata : Cari bulunamadı: C999", "Satır : C999;34ABC2;;"};
    // S999 is not among the seeded stock items.
    QTest::newRow("supplier codes: unknown stock") << "firmakod" << QByteArray() << "T001"
                                                   << "S001;F-1\r\nS999;F-2\r\n"
                                                   << QStringList{"Hata : Stok bulunamadı: S999", "Satır : S999;F-2"};
    // The check takes a blank for a code; it is sent as typed and the procedure refuses it.
    QTest::newRow("supplier codes: a blank supplier code is sent")
        << "firmakod" << QByteArray() << " "
        << "S001;F-1\r\n"
        << QStringList{"Hata : Cari kodu boş olamaz.", "Satır : S001;F-1"};
    // With nothing checked the procedure is still called, with the supplier code alone: it finds the supplier
    // and misses the stock item.
    QTest::newRow("supplier codes: nothing checked")
        << "firmakod"
        << layoutFile({{"STOK KODU", "@STOKKODU", false},
                       {"BARKOD", "@BARKOD", false},
                       {"FİRMA KODU", "@FIRMASTOKKODU", false}})
        << "T001"
        << "S001;F-1\r\n"
        << QStringList{"Hata : Stok kodu veya barkod boş olamaz.", "Satır : S001;F-1"};
    // The first line renames S001, and the second fails on S999, so the rename must be undone.
    QTest::newRow("stock names: unknown stock") << "stokisim" << QByteArray() << ""
                                                << "S001;YENİ\r\nS999;YOK\r\n"
                                                << QStringList{"Hata : Stok bulunamadı: S999", "Satır : S999;YOK"};
    // With every item unchecked the procedure gets neither stock code nor barcode and refuses the
    // line.
    QTest::newRow("stock names: nothing checked")
        << "stokisim"
        << layoutFile({{"STOK KODU", "@STOKKODU", false},
                       {"BARKOD", "@BARKOD", false},
                       {"STOK ADI", "@STOKADI", false},
                       {"GRAMAJ", "@GRAMAJ", false}})
        << ""
        << "S001;YENİ\r\n"
        << QStringList{"Hata : Stok kodu veya barkod boş olamaz.", "Satır : S001;YENİ"};
}

// Runs a file with a failing line and checks that nothing from the run stays stored and the log
// holds exactly the failure.
void tst_LineImports::failingLineRollsBackTheRun()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, layout);
    QFETCH(QString, supplier);
    QFETCH(QString, file);
    QFETCH(QStringList, failure);
    const Tool& t = tool(name);
    if (!layout.isEmpty())
        folder->write(t.layoutFile, layout);
    folder->write(QStringLiteral("girdi.txt"), encodeLegacy(file));
    openWindow(name);
    // Replaces the T001 set by openWindow with the row's supplier, which may be blank or a single
    // space.
    if (auto* firmaKod = qobject_cast<TfrmStokFirmaKod*>(window.data()))
        firmaKod->edtCariKodu->setText(supplier);
    // Snapshot taken before the click, so the seeded and reference rows are part of the
    // comparison.
    const QString before = db->query(t.contents);
    window->btnStart->click();

    // No end text follows the failure. The log holds only the start text, the error and the
    // offending line.
    QCOMPARE(log(), QStringList{t.startText} + failure);
    // The window's info line shows the error entry from the log.
    QCOMPARE(window->lblInfo->text(), failure.first());
    // Lines sent before the failing one are undone as well, so the table text equals the snapshot.
    QCOMPARE(db->query(t.contents), before);
    if (window->pBar)
        QCOMPARE(window->pBar->value(), 0);
    else
        QCOMPARE(window->lblBar->text(), QString());
    // After the failure no transaction is left open.
    QCOMPARE(window->ConnDB.transactionLevel(), 0);
}

// Each row changes a ready window so that the start is refused, and gives the prefix of the one
// message box expected.
void tst_LineImports::refusedStartWritesNothing_data()
{
    QTest::addColumn<QString>("name");
    // Changes to the ready window, each "what:value".
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("message");

    // Two spaces count as a blank symbol.
    QTest::newRow("credit cards: blank decimal symbol")
        << "kredikart" << QStringList{"ondalik:  "} << "Ondalık ve Basamak Simgeleri Boş Geçilemez.!";
    // A tab also counts as a blank symbol.
    QTest::newRow("credit cards: grouping symbol a tab")
        << "kredikart" << QStringList{"basamak:\t"} << "Ondalık ve Basamak Simgeleri Boş Geçilemez.!";
    // Several changes in one row show the order of the checks: the missing file is reported before
    // the empty user code.
    QTest::newRow("credit cards: missing file before empty user code")
        << "kredikart" << QStringList{"file:yok.txt", "user:"} << "Dosya Bulunamadı.!";
    // The empty user code is reported before the empty symbols.
    QTest::newRow("credit cards: empty user code before empty symbols")
        << "kredikart" << QStringList{"user:", "ondalik:", "basamak:"} << "Kullanıcı Bilgisi Boş Geçilemez.!";
    // Blank symbols are reported before an unchecked mandatory item.
    QTest::newRow("credit cards: symbols before the mandatory items")
        << "kredikart" << QStringList{"ondalik:", "uncheck:@KARTNO"} << "Ondalık ve Basamak Simgeleri Boş Geçilemez.!";
    QTest::newRow("credit cards: card number unchecked")
        << "kredikart" << QStringList{"uncheck:@KARTNO"}
        << "Banka Kodu ve Kart No Alanları İşaretlenmesi Zorunlu Alanlardır.!";
    QTest::newRow("credit cards: bank code unchecked")
        << "kredikart" << QStringList{"uncheck:@BANKAKODU"}
        << "Banka Kodu ve Kart No Alanları İşaretlenmesi Zorunlu Alanlardır.!";
    // Answering No to the confirmation is the only row in this table that reaches the database
    // connection.
    QTest::newRow("credit cards: answered No")
        << "kredikart" << QStringList{"answer:no"} << "Kredi Kart Aktarımına Başlamak İstiyor musunuz?";
    QTest::newRow("chart of accounts: description unchecked")
        << "hesapplani" << QStringList{"uncheck:@ACIKLAMA"} << "Tüm Alanların İşaretlenmesi Zorunludur.!";
    QTest::newRow("chart of accounts: account code unchecked")
        << "hesapplani" << QStringList{"uncheck:@MUHASEBEKODU"} << "Tüm Alanların İşaretlenmesi Zorunludur.!";
    // The layout text uses "caption~parameter&checked" items separated by '|'. A third item
    // unchecked is enough to refuse the chart of accounts.
    QTest::newRow("chart of accounts: a third item of its own unchecked")
        << "hesapplani" << QStringList{"layout:MUHASEBE KODU~@MUHASEBEKODU&1|ACIKLAMA~@ACIKLAMA&1|NOT~@NOT&0"}
        << "Tüm Alanların İşaretlenmesi Zorunludur.!";
    QTest::newRow("chart of accounts: empty user code")
        << "hesapplani" << QStringList{"user:"} << "Kullanıcı Bilgisi Boş Geçilemez.!";
    QTest::newRow("chart of accounts: answered No")
        << "hesapplani" << QStringList{"answer:no"} << "Hesap Planı Aktarımına Başlamak İstiyor musunuz?";
    QTest::newRow("customer plates: customer code unchecked")
        << "cariplaka" << QStringList{"uncheck:@CARIKODU"} << "Cari Kodu İşaretlenmesi Zorunlu Alandır.!";
    QTest::newRow("customer plates: missing file")
        << "cariplaka" << QStringList{"file:yok.txt"} << "Dosya Bulunamadı.!";
    QTest::newRow("supplier codes: empty supplier code")
        << "firmakod" << QStringList{"supplier:"} << "Cari Kodu Bilgisi Boş Geçilemez.!";
    // The empty user code is reported before the empty supplier code.
    QTest::newRow("supplier codes: empty user code before empty supplier code")
        << "firmakod" << QStringList{"user:", "supplier:"} << "Kullanıcı Bilgisi Boş Geçilemez.!";
    // The missing file is reported before the empty supplier code.
    QTest::newRow("supplier codes: missing file before empty supplier code")
        << "firmakod" << QStringList{"file:yok.txt", "supplier:"} << "Dosya Bulunamadı.!";
    // The expected message is only a prefix, because the driver's error text follows "Hata : ".
    QTest::newRow("supplier codes: failed connection")
        << "firmakod" << QStringList{"connection:Driver={Yok Sürücü}"} << "Veri Tabanına Bağlanılamadı.! Hata : ";
    QTest::newRow("stock names: missing file") << "stokisim" << QStringList{"file:yok.txt"} << "Dosya Bulunamadı.!";
    QTest::newRow("stock names: answered No")
        << "stokisim" << QStringList{"answer:no"} << "Stok Aktarımına Başlamak İstiyor musunuz?";
}

// Checks that a refused start shows one message and changes nothing: log, settings file, layout
// file and stored rows.
void tst_LineImports::refusedStartWritesNothing()
{
    QFETCH(QString, name);
    QFETCH(QStringList, changes);
    QFETCH(QString, message);
    const Tool& t = tool(name);
    // The file only has to exist, because no row reaches the point where lines are read.
    folder->write(QStringLiteral("girdi.txt"), "0046;4543600012345678\r\n");
    for (const QString& change : changes) {
        // A layout change must be written before the window opens. mid(7) drops "layout:" and each
        // '|' becomes a line break.
        if (change.startsWith(QLatin1String("layout:")))
            folder->write(t.layoutFile, encodeLegacy(change.mid(7).replace(QLatin1Char('|'), QStringLiteral("\r\n"))));
    }
    openWindow(name);
    // Read at opening, then removed: a save at the refused start would show as a new file.
    if (QFile::exists(folder->file(t.layoutFile)))
        QVERIFY(QFile::remove(folder->file(t.layoutFile)));
    // Filling the log beforehand shows whether a refused start clears it or adds to it.
    window->mMoLog->setPlainText(QStringLiteral("önceki kayıt"));
    bool connects = false;
    for (const QString& change : changes) {
        const QString what = change.section(QLatin1Char(':'), 0, 0);
        // Everything after the first colon is the value, so a connection string may contain
        // colons.
        const QString value = change.section(QLatin1Char(':'), 1);
        if (what == QLatin1String("ondalik"))
            window->edtOndalik->setText(value);
        else if (what == QLatin1String("basamak"))
            window->edtBasamak->setText(value);
        else if (what == QLatin1String("file"))
            window->edtFileName->setText(folder->file(value));
        else if (what == QLatin1String("user"))
            window->edtUserCode->setText(value);
        else if (what == QLatin1String("supplier"))
            qobject_cast<TfrmStokFirmaKod*>(window.data())->edtCariKodu->setText(value);
        else if (what == QLatin1String("uncheck"))
            setItemChecked(value, false);
        else if (what == QLatin1String("connection"))
            window->edtConnStr->setText(value);
        else if (what == QLatin1String("answer")) {
            // The confirmation is answered No. Only this change lets the run open its connection
            // first.
            boxes->answers = {false};
            connects = true;
        }
    }
    const QString before = db->query(t.contents);
    window->btnStart->click();

    // Exactly one message box per refused start.
    QCOMPARE(boxes->shown.size(), 1);
    // A prefix is compared, and on failure the whole shown text is printed.
    QVERIFY2(boxes->last().startsWith(message), qPrintable(boxes->last()));
    QCOMPARE(window->mMoLog->toPlainText(), QStringLiteral("önceki kayıt"));
    // A refused start saves no settings, so the settings file never appears.
    QVERIFY(!QFile::exists(settingsPath()));
    // The layout file removed after opening must not have been written again.
    QVERIFY(!QFile::exists(folder->file(t.layoutFile)));
    // The stored rows stay as they were before the click.
    QCOMPARE(db->query(t.contents), before);
    // Only the confirmation comes after connecting.
    QCOMPARE(window->ConnDB.isOpen(), connects);
}

// Each row gives the locale, the window's symbols and the number written into both the limit and
// the rate columns.
void tst_LineImports::cardLimitAloneIsNormalised_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("number");

    // Read as written, 1.500 and 1,500 are one and a half; with the grouping symbol removed, fifteen hundred.
    QTest::newRow("Turkish locale, dot grouping") << QLocale(QLocale::Turkish, QLocale::Turkey) << "."
                                                  << ","
                                                  << "1.500";
    // English locale with a comma as grouping symbol: "1,500" must become a limit of 1500.
    QTest::newRow("English locale, comma grouping") << QLocale(QLocale::English, QLocale::UnitedStates) << ","
                                                    << "."
                                                    << "1,500";
    // The symbols in the window decide, not the locale: dot grouping under an English locale still
    // gives 1500 for "1.500".
    QTest::newRow("English locale, dot grouping and decimal comma")
        << QLocale(QLocale::English, QLocale::UnitedStates) << "."
        << ","
        << "1.500";
}

// Runs one card line whose limit and rate carry the same text and checks that only the limit loses
// its grouping symbol.
void tst_LineImports::cardLimitAloneIsNormalised()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, grouping);
    QFETCH(QString, decimal);
    QFETCH(QString, number);
    // Changes the default locale for this row only, because init sets it back to Turkish before
    // the next one.
    QLocale::setDefault(locale);
    // A technician's layout, kept under KKARTDEVIRLIST.FMT, that binds the limit and the interest rate.
    folder->write(QStringLiteral("KKARTDEVIRLIST.FMT"), layoutFile({{"BANKA KODU", "@BANKAKODU", true},
                                                                    {"KART NO", "@KARTNO", true},
                                                                    {"KART LİMİTİ", "@KARTLIMITI", true},
                                                                    {"FAİZ ORANI", "@FAIZORANI", true}}));
    // The number goes into both the limit and the interest rate, so the two treatments can be
    // compared on one line.
    folder->write(QStringLiteral("girdi.txt"), ("0046;4543600012345678;" + number + ";" + number + "\r\n").toLatin1());
    openWindow(QStringLiteral("kredikart"));
    // Symbols are set after opening, so they replace whatever the window loaded.
    window->edtBasamak->setText(grouping);
    window->edtOndalik->setText(decimal);
    window->btnStart->click();

    QCOMPARE(log().last(), QStringLiteral("Aktarım Tamamlandı."));
    // For "1.500" with '.' as grouping, the limit becomes 1500.00 while the rate stays 1.5000.
    // Every row expects the same pair.
    QCOMPARE(db->query("SELECT kart_limiti || '|' || faiz_orani FROM tbl_banka_kredi_kart"),
             QStringLiteral("1500.00|1.5000"));
}

// Each row runs a generated file and lists the counter texts seen each time the run processes
// messages.
void tst_LineImports::lineCounterShowsLinesSent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("failing"); // the line (from 0) that the procedure refuses; -1 for none
    QTest::addColumn<QStringList>("counter");

    const QStringList three{"0 / 120", "50 / 120", "100 / 120"};
    QTest::newRow("chart of accounts, 120 lines") << "hesapplani" << 120 << -1 << three;
    QTest::newRow("chart of accounts, line 75 fails")
        << "hesapplani" << 120 << 75 << QStringList{"0 / 120", "50 / 120"};
    // An empty file shows no counter at all.
    QTest::newRow("chart of accounts, empty file") << "hesapplani" << 0 << -1 << QStringList{};
    QTest::newRow("customer plates, 120 lines") << "cariplaka" << 120 << -1 << three;
    QTest::newRow("customer plates, line 110 fails")
        << "cariplaka" << 120 << 110 << QStringList{"0 / 120", "50 / 120", "100 / 120"};
    QTest::newRow("customer plates, 50 lines") << "cariplaka" << 50 << -1 << QStringList{"0 / 50"};
}

void tst_LineImports::lineCounterShowsLinesSent()
{
    QFETCH(QString, name);
    QFETCH(int, lines);
    QFETCH(int, failing);
    QFETCH(QStringList, counter);
    QString file;
    // Chart lines are 700.000 to 700.119, and the failing line has an empty description. Plate
    // lines use C001, and the failing line uses the unknown C999.
    for (int k = 0; k < lines; ++k) {
        const bool fails = k == failing;
        // arg(k, 3, 10, '0') pads to three digits: k = 7 gives "700.007".
        file += name == QLatin1String("hesapplani") ? QStringLiteral("700.%1;%2\r\n")
                                                          .arg(k, 3, 10, QLatin1Char('0'))
                                                          .arg(fails ? QString() : QStringLiteral("GELİR %1").arg(k))
                                                    : QStringLiteral("%1;34 PL %2;;\r\n")
                                                          .arg(fails ? QStringLiteral("C999") : QStringLiteral("C001"))
                                                          .arg(k);
    }
    folder->write(QStringLiteral("girdi.txt"), encodeLegacy(file));
    openWindow(name);
    const QString before = db->query(tool(name).contents);
    QStringList shown;
    // Called each time the run processes messages, recording the counter text at that moment.
    test::MessagePumps pumps([&](int) { shown << window->lblBar->text(); });
    window->btnStart->click();
    const QStringList logged = log();

    QCOMPARE(shown, counter);
    // The counter is emptied once the run ends, whether it succeeded or failed.
    QCOMPARE(window->lblBar->text(), QString());
    if (failing < 0) {
        QCOMPARE(logged.last(), QStringLiteral("Aktarım Tamamlandı."));
        // The chart count is limited to codes starting "700." so accounts already in the database
        // are not counted.
        QCOMPARE(
            db->query("SELECT count(*) FROM " + QString(name == QLatin1String("hesapplani")
                                                            ? "tbl_muhasebe_hesap_plani WHERE hesapkodu LIKE '700.%'"
                                                            : "tbl_akaryakit_cari_plaka")),
            QString::number(lines));
    } else {
        // A failed run logs three entries: start, error and offending line.
        QCOMPARE(logged.size(), 3);
        QVERIFY2(logged[1].startsWith(QLatin1String("Hata : ")), qPrintable(logged[1]));
        QCOMPARE(window->lblInfo->text(), logged[1]);
        // On failure the earlier lines are undone, so the stored rows equal the snapshot.
        QCOMPARE(db->query(tool(name).contents), before);
    }
}

// Changes the supplier edit during a run and checks that lines after the change are stored under
// the new supplier.
void tst_LineImports::supplierCodeIsReadAtEachLine()
{
    // An empty girdi.txt exists when the window opens. The 150 lines are written afterwards.
    folder->write(QStringLiteral("girdi.txt"), QByteArray());
    openWindow(QStringLiteral("firmakod"));
    QString file;
    // Stock codes and supplier codes P001/F001 to P150/F150, zero-padded to match the stock rows
    // inserted below.
    for (int k = 1; k <= 150; ++k)
        file += QStringLiteral("P%1;F%1\r\n").arg(k, 3, 10, QLatin1Char('0'));
    folder->write(QStringLiteral("girdi.txt"), file.toLatin1());
    // Stock items P001 to P150 are created so every line finds its item.
    db->query("INSERT INTO tbl_stok (stokkodu, stokadi) "
              "SELECT 'P' || lpad(k::text, 3, '0'), 'ÜRÜN ' || k FROM generate_series(1, 150) k");
    // The technician types the other supplier while the run processes messages before its 101st line.
    test::MessagePumps pumps([&](int call) {
        // Only the pump with index 1 changes the edit, to T002.
        if (call == 1)
            static_cast<TfrmStokFirmaKod*>(window.data())->edtCariKodu->setText(QStringLiteral("T002"));
    });
    window->btnStart->click();

    QCOMPARE(log().last(), QStringLiteral("Güncelleme Tamamlandı."));
    // Groups the stored codes by supplier with the first and last stock code and the count. The
    // first 100 lines land under T001 and the last 50 under T002.
    QCOMPARE(
        db->query(
            "SELECT string_agg(c.carikodu || ':' || first || '-' || last || '=' || n, ',' ORDER BY c.carikodu) FROM ("
            "SELECT f.cari_id, min(s.stokkodu) AS first, max(s.stokkodu) AS last, count(*) AS n "
            "FROM tbl_stok_firma_kodu f JOIN tbl_stok s ON s.id = f.stok_id GROUP BY f.cari_id) g "
            "JOIN tbl_cari c ON c.id = g.cari_id"),
        QStringLiteral("T001:P001-P100=100,T002:P101-P150=50"));
}

// Each row gives a locale and the date format the plate window's date edit is expected to show in
// it.
void tst_LineImports::plateWindowOpensOnToday_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("format");
    QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey) << "dd.MM.yyyy";
    QTest::newRow("American English") << QLocale(QLocale::English, QLocale::UnitedStates) << "MM/dd/yyyy";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "dd.MM.yyyy";
}

// Checks that the plate window opens on today's date, and still does after a run with another
// date.
void tst_LineImports::plateWindowOpensOnToday()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, format);
    QLocale::setDefault(locale);
    // Today's date formatted with the row's pattern, for example 03.02.2001 under dd.MM.yyyy for 3
    // February 2001.
    const QString today = QDate::currentDate().toString(format);

    folder->write(QStringLiteral("girdi.txt"), "C001;34 ABC 1;;\r\n");
    auto* plates = static_cast<TfrmCariPlakaImport*>(openWindow(QStringLiteral("cariplaka")));
    QCOMPARE(plates->edtTarih->text(), today);
    QVERIFY(plates->edtTarih->calendarPopup());
    // A date other than today is chosen before the run.
    plates->edtTarih->setDate(QDate(2001, 2, 3));
    plates->btnStart->click();
    QCOMPARE(log().last(), QStringLiteral("Aktarım Tamamlandı."));
    // The date is kept in no setting: the next window starts on today again.
    QVERIFY(!folder->read(QStringLiteral("Kelvra.ini")).contains("2001"));
    plates->close();
    // Deletes the closed window before a second one is opened in the same test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The database already exists, so openWindow only opens a new window.
    plates = static_cast<TfrmCariPlakaImport*>(openWindow(QStringLiteral("cariplaka")));
    QCOMPARE(plates->edtTarih->text(), today);
}

// Creates the application object and runs every slot above in order, with its data rows.
QTEST_MAIN(tst_LineImports)
#include "tst_lineimports.moc"
