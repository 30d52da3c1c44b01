// The stock weight, origin and PLU update windows end to end, the definitions of these and of the opening-balance
// and stock price windows, the long command time-out of the update windows and the launcher buttons of the stock and
// opening-balance windows.

#include "framework/FieldLayout.h"
#include "framework/untGeneral.h"
#include "support/TestSupport.h"
#include "tools/Launchers.h"
#include "tools/PickList.h"
#include "tools/untCariDevirImport.h"
#include "tools/untStokDevirImport.h"
#include "tools/untStokFiyatImport.h"
#include "tools/untStokGramajImport.h"
#include "tools/untStokMenseiImport.h"
#include "tools/untStokPluImport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>

using namespace kelvra;

namespace {

// Creates one of the windows as the main window does.
ToolWindow* createTool(const QString& name)
{
    // Each name maps to a window class and the address of its global reference pointer. An unknown
    // name ends the whole test program through qFatal instead of returning.
    if (name == QLatin1String("caridevir"))
        return ToolWindow::create<TfrmCariDevirImport>(&frmCariDevirImport);
    if (name == QLatin1String("stokdevir"))
        return ToolWindow::create<TfrmStokDevirImport>(&frmStokDevirImport);
    if (name == QLatin1String("fiyat"))
        return ToolWindow::create<TfrmStokFiyatImport>(&frmStokFiyatImport);
    if (name == QLatin1String("gramaj"))
        return ToolWindow::create<TfrmStokGramajImport>(&frmStokGramajImport);
    if (name == QLatin1String("mensei"))
        return ToolWindow::create<TfrmStokMenseiImport>(&frmStokMenseiImport);
    if (name == QLatin1String("plu"))
        return ToolWindow::create<TfrmStokPluImport>(&frmStokPluImport);
    qFatal("no window %s", qPrintable(name));
}

// The names of the window's tab stops, in tab order from edtConnStr once round; the inner parts Qt builds into a
// control (the text field of a date edit) are left out.
QStringList tabChain(const ToolWindow* window)
{
    // Walks the focus chain from edtConnStr until it comes back to it, so each widget is visited
    // once. For the stock weights window the kept names start with edtConnStr, edtFileName,
    // edtUserCode and then the shared tail.
    QStringList chain;
    QWidget* at = window->edtConnStr;
    do {
        const QString name = at->objectName();
        // Only enabled widgets that take tab focus and have a name are kept; names starting with
        // qt_ are Qt's own inner parts.
        if ((at->focusPolicy() & Qt::TabFocus) && at->isEnabled() && !name.isEmpty() && !name.startsWith(u"qt_"))
            chain << name;
        at = at->nextInFocusChain();
    } while (at != window->edtConnStr);
    return chain;
}

// One row per update tool. It holds the settings key under IMPORT that stores the list file path,
// the confirmation box text, the first log line of a run, and a query reading every column the
// tool changes.
struct Update
{
    QString fileKey;
    QString confirmation;
    QString startText;
    QString contents; // SQL: what the tool changes, as one text
};

const Update& update(const QString& name)
{
    // Built once, on the first call. Only gramaj, mensei and plu have entries, and each query
    // turns nulls into empty text, so an untouched item reads "S003||" for weights.
    static const QMap<QString, Update> updates = {
        {QStringLiteral("gramaj"),
         {"STOKGRAMAJFILENAME", "Gramajları Güncelleme Yapmak İstiyor musunuz?", "Stok Gramaj Aktarımı Başladı",
          "SELECT string_agg(stokkodu || '|' || coalesce(gramaj::text, '') || '|' || coalesce(gramaj_tipi::text, ''), "
          "',' ORDER BY stokkodu) FROM tbl_stok"}},
        {QStringLiteral("mensei"),
         {"STOKMENSEIFILENAME", "Menşei Güncelleme Yapmak İstiyor musunuz?", "Stok Menşei Aktarımı Başladı",
          "SELECT string_agg(stokkodu || '|' || coalesce(mensei, ''), ',' ORDER BY stokkodu) FROM tbl_stok"}},
        {QStringLiteral("plu"),
         {"STOKPLUFILENAME", "PluNoları Güncelleme Yapmak İstiyor musunuz?", "Stok Plu Aktarımı Başladı",
          "SELECT string_agg(stokkodu || '|' || coalesce(pluno::text, ''), ',' ORDER BY stokkodu) FROM tbl_stok"}},
    };
    return *updates.constFind(name);
}

} // namespace

// Each test gets a fresh temporary folder and scripted boxes. The database is made by open on its
// first call, so the tests that only create a window run without one.
class tst_StokUpdates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowsCarryTheirDefinitions_data();
    void windowsCarryTheirDefinitions();
    void failingLineIsSkipped_data();
    void failingLineIsSkipped();
    void refusedStartWritesNothing_data();
    void refusedStartWritesNothing();
    void commandTimeOutIsSetAtCreation_data();
    void commandTimeOutIsSetAtCreation();
    void weightNoteStandsAboveTheBar();
    void launcherButtonsOpenTheirWindows_data();
    void launcherButtonsOpenTheirWindows();

private:
    ToolWindow* open(const QString& name);
    QStringList log() const;
    void setItemChecked(const QString& parameter, bool checked);

    std::unique_ptr<test::TestDatabase> db;
    std::unique_ptr<test::TempFolder> folder;
    std::unique_ptr<test::ScriptedBoxes> boxes;
    // QPointer turns null once the window is deleted, so cleanup skips a window that is already
    // gone.
    QPointer<ToolWindow> window;
};

void tst_StokUpdates::init()
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    folder = std::make_unique<test::TempFolder>();
    boxes = std::make_unique<test::ScriptedBoxes>();
}

void tst_StokUpdates::cleanup()
{
    if (window)
        window->close();
    // Runs the queued deletions so a closed window is destroyed before its boxes, folder and
    // database are reset below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes.reset();
    folder.reset();
    db.reset();
}

ToolWindow* tst_StokUpdates::open(const QString& name)
{
    if (!db) {
        db = std::make_unique<test::TestDatabase>();
        // Three items get barcodes made by prefixing B, so S001 has BS001. The list files in these
        // tests name items by these barcodes, and BS999 matches none.
        db->query("INSERT INTO tbl_stok (stokkodu, stokadi) VALUES ('S001', 'UN'), ('S002', 'ŞEKER'), ('S003', 'TUZ'); "
                  "INSERT INTO tbl_stok_barkod (stok_id, barkod) SELECT id, 'B' || stokkodu FROM tbl_stok");
    }
    window = createTool(name);
    window->edtConnStr->setText(db->connectionString());
    window->edtUserCode->setText(QStringLiteral("SERVIS"));
    // The path is set whether or not the test has written the file yet. failingLineIsSkipped
    // writes it before open, windowsCarryTheirDefinitions after.
    window->edtFileName->setText(folder->file(QStringLiteral("liste.txt")));
    return window;
}

QStringList tst_StokUpdates::log() const
{
    return test::runLogTexts(window->mMoLog);
}

void tst_StokUpdates::setItemChecked(const QString& parameter, bool checked)
{
    // Column 1 holds the parameter name, such as "@BARKOD", and column 0 the check box. Every item
    // with that parameter is changed, and no match changes nothing.
    for (int i = 0; i < window->lstFields->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = window->lstFields->topLevelItem(i);
        if (item->text(1) == parameter)
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

void tst_StokUpdates::windowsCarryTheirDefinitions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("startCaption");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<FieldLayout>("defaults");
    QTest::addColumn<QString>("fileKey");
    QTest::addColumn<QString>("layoutFile");
    // The extra controls of the row between the file name and the user code, from top to bottom, each as
    // "name=label".
    QTest::addColumn<QStringList>("extras");
    // The button that loads the window's pick list, right of it; no tab stop.
    QTest::addColumn<QString>("pickButton");
    QTest::addColumn<QStringList>("tabOrder");

    // tail ends every expected chain. The two number symbol edits stand between the user code and
    // tail only in the windows whose symbols column is true.
    const QStringList tail = {"btnUp", "btnDown", "lstFields", "btnStart", "btnClose", "mMoLog"};
    const QStringList symbols = {"edtOndalik", "edtBasamak"};
    QTest::newRow("customer opening balance")
        << "caridevir"
        << "Cari Bakiye Aktarımı" << QSize(299, 395) << "Cari Bakiye Aktarımına Başla" << true
        << FieldLayout{{"CARİ KODU", "@KALEMKODU", true}, {"BAKIYE", "@BAKIYE", true}} << "CARIDEVIRFILENAME"
        << "CARIDEVIRLIST.FMT" << QStringList{"edtTarih=Devir Tarihi"} << ""
        << QStringList{"edtConnStr", "edtFileName", "edtTarih", "edtUserCode"} + symbols + tail;
    QTest::newRow("stock opening balance")
        << "stokdevir"
        << "Stok Bakiye Aktarımı" << QSize(299, 425) << "Stok Bakiye Aktarımına Başla" << true
        << FieldLayout{{"STOK KODU", "@KALEMKODU", true},
                       {"BARKOD", "@BARKOD", false},
                       {"BAKIYE", "@BAKIYE", true},
                       {"KDV HARİÇ ALIŞ FİYATI", "@BIRIMFIYATI", false}}
        << "STOKDEVIRFILENAME"
        << "STOKDEVIRLIST.FMT" << QStringList{"edtTarih=Devir Tarihi", "cbxDepo=Depo Adı"} << "btnDepo"
        << QStringList{"edtConnStr", "edtFileName", "edtTarih", "cbxDepo", "edtUserCode"} + symbols + tail;
    QTest::newRow("stock prices")
        << "fiyat"
        << "Stok Fiyat Aktarımı" << QSize(299, 402) << "Stok Fiyat Aktarımına Başla" << true
        << FieldLayout{{"STOK KODU", "@STOKKODU", true}, {"BARKOD", "@BARKOD", false}, {"FIYAT", "@FIYAT", true}}
        << "STOKFIYATFILENAME"
        << "STOKFIYATLIST.FMT" << QStringList{"cbxFiyatTip=Fiyat Tipi"} << "btnFiyatTip"
        << QStringList{"edtConnStr", "edtFileName", "cbxFiyatTip", "edtUserCode"} + symbols + tail;
    QTest::newRow("stock weights") << "gramaj"
                                   << "Stok Gramaj Güncelleme" << QSize(299, 366) << "Gramaj Güncelle" << false
                                   << FieldLayout{{"BARKOD", "@BARKOD", true},
                                                  {"GRAMAJ", "@GRAMAJ", true},
                                                  {"GRAMAJTIPI", "@GRAMAJTIPI", true}}
                                   << "STOKGRAMAJFILENAME"
                                   << "STOKGRAMAJLIST.FMT" << QStringList() << ""
                                   << QStringList{"edtConnStr", "edtFileName", "edtUserCode"} + tail;
    QTest::newRow("stock origins") << "mensei"
                                   << "Stok Menşei Güncelleme" << QSize(299, 366) << "Menşei Güncelle" << false
                                   << FieldLayout{{"BARKOD", "@BARKOD", true}, {"MENSEI", "@MENSEI", true}}
                                   << "STOKMENSEIFILENAME"
                                   << "STOKMENSEILIST.FMT" << QStringList() << ""
                                   << QStringList{"edtConnStr", "edtFileName", "edtUserCode"} + tail;
    QTest::newRow("stock PLU numbers") << "plu"
                                       << "Stok Plu Güncelleme" << QSize(299, 343) << "PluNo Güncelle" << false
                                       << FieldLayout{{"BARKOD", "@BARKOD", false}, {"PLUNO", "@PLUNO", true}}
                                       << "STOKPLUFILENAME"
                                       << "STOKPLULIST.FMT" << QStringList() << ""
                                       << QStringList{"edtConnStr", "edtFileName", "edtUserCode"} + tail;
}

void tst_StokUpdates::windowsCarryTheirDefinitions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, startCaption);
    QFETCH(bool, symbols);
    QFETCH(FieldLayout, defaults);
    QFETCH(QString, fileKey);
    QFETCH(QString, layoutFile);
    QFETCH(QStringList, extras);
    QFETCH(QString, pickButton);
    QFETCH(QStringList, tabOrder);

    // No layout file: the window shows its defaults.
    open(name);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->size(), size);
    QCOMPARE(window->btnStart->text(), startCaption);
    QCOMPARE(window->btnClose->text(), QStringLiteral("Kapat"));
    QVERIFY(window->btnUp->text().isEmpty() && window->btnDown->text().isEmpty());
    QVERIFY(!window->btnUp->icon().isNull() && !window->btnDown->icon().isNull());
    // Where symbols is false, both the members and any child of those names must be absent, so the
    // edits are not merely hidden; the same holds for their labels.
    QCOMPARE(window->edtOndalik != nullptr, symbols);
    QCOMPARE(window->edtBasamak != nullptr, symbols);
    QCOMPARE(window->findChild<QWidget*>(QStringLiteral("edtOndalik")) != nullptr, symbols);
    QCOMPARE(window->findChild<QWidget*>(QStringLiteral("edtBasamak")) != nullptr, symbols);
    QCOMPARE(window->sLabel6 != nullptr, symbols);
    QCOMPARE(window->sLabel7 != nullptr, symbols);
    QCOMPARE(window->fieldLayout(), defaults);

    // The extra rows stand one below the other between the file name and the user code, each with its label.
    QWidget* above = window->edtFileName;
    QWidget* list = nullptr;
    for (const QString& extra : extras) {
        const QString controlName = extra.section(QLatin1Char('='), 0, 0);
        QWidget* control = window->findChild<QWidget*>(controlName);
        QVERIFY2(control, qPrintable(controlName));
        QLabel* label = nullptr;
        // The label is found through its buddy; if several point at the control, the last one
        // found is taken.
        for (QLabel* candidate : window->findChildren<QLabel*>())
            if (candidate->buddy() == control)
                label = candidate;
        QVERIFY2(label, qPrintable(controlName));
        QCOMPARE(label->text(), extra.section(QLatin1Char('='), 1));
        QVERIFY(control->geometry().top() > above->geometry().bottom());
        QVERIFY(control->geometry().bottom() < window->edtUserCode->geometry().top());
        above = control;
        list = control;
    }
    const QStringList chain = tabChain(window);
    // Only the leading part of the chain, as long as tabOrder, is compared; stops after it are not
    // checked.
    QCOMPARE(chain.mid(0, tabOrder.size()), tabOrder);
    if (!pickButton.isEmpty()) {
        auto* button = window->findChild<QToolButton*>(pickButton);
        QVERIFY(button);
        QVERIFY(!chain.contains(pickButton));
        // The last extra row is the pick list; its button stands right of it, on its row.
        QVERIFY(qobject_cast<PickList*>(list));
        QVERIFY(button->geometry().left() >= list->geometry().right());
        QVERIFY(button->geometry().top() <= list->geometry().bottom() &&
                button->geometry().bottom() >= list->geometry().top());
    }

    // A run start writes the list as it stands under the window's layout file name, and the file key.
    folder->write(QStringLiteral("liste.txt"), "");
    // With all items checked, the required-field checks let the run start, and the saved layout
    // can be compared with the defaults all checked.
    for (int i = 0; i < window->lstFields->topLevelItemCount(); ++i)
        window->lstFields->topLevelItem(i)->setCheckState(0, Qt::Checked);
    // The windows with a pick list get it loaded before the run starts.
    if (auto* stock = qobject_cast<TfrmStokDevirImport*>(window.data()))
        stock->btnDepo->click();
    if (auto* prices = qobject_cast<TfrmStokFiyatImport*>(window.data()))
        prices->btnFiyatTip->click();
    window->btnStart->click();
    // The only box is the confirmation, which the scripted boxes answer so the run goes on.
    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(log().value(1), QStringLiteral("Aktarım Tamamlandı."));
    // The run writes exactly one layout file into the folder, named for this window, such as
    // STOKPLULIST.FMT for the PLU window.
    QCOMPARE(QDir(folder->path()).entryList({QStringLiteral("*.FMT")}, QDir::Files), QStringList({layoutFile}));
    FieldLayout allChecked = defaults;
    for (LayoutItem& item : allChecked)
        item.checked = true;
    QCOMPARE(readLayoutFile(folder->file(layoutFile)), allChecked);
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), fileKey), folder->file(QStringLiteral("liste.txt")));
    // The ONDALIK setting is written only by windows with number symbols.
    QCOMPARE(!ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("ONDALIK")).isEmpty(), symbols);

    // The next window reads its list from that file.
    FieldLayout reversed = defaults;
    // Every default layout has at least two items, so the reversed one differs from it. A new
    // window showing the reversed layout proves the order came from the file.
    std::reverse(reversed.begin(), reversed.end());
    writeLayoutFile(folder->file(layoutFile), reversed);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = createTool(name);
    QCOMPARE(window->fieldLayout(), reversed);
}

void tst_StokUpdates::failingLineIsSkipped_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("contents");
    // The second line of each file is refused by the procedure.
    QTest::newRow("weight") << "gramaj" << QByteArray() << "BS001;250;0\r\nBS999;1;1\r\nBS002;1,5;1\r\n"
                            << "S001|250.0000|0,S002|1.5000|1,S003||";
    // A weight type of 2 is refused, so S002 keeps a null weight and type while the lines around
    // it go through.
    QTest::newRow("weight type out of range") << "gramaj" << QByteArray() << "BS001;250;0\r\nBS002;1;2\r\nBS003;3;1\r\n"
                                              << "S001|250.0000|0,S002||,S003|3.0000|1";
    QTest::newRow("origin") << "mensei" << QByteArray() << "BS001;TÜRKİYE\r\nBS999;ÇİN\r\nBS002;İTALYA\r\n"
                            << "S001|TÜRKİYE,S002|İTALYA,S003|";
    // This layout reads the origin before the barcode. S002 stays empty because the third line
    // names BS003.
    QTest::newRow("origin before barcode") << "mensei" << QByteArray("MENSEI~@MENSEI&1\r\nBARKOD~@BARKOD&1\r\n")
                                           << "TÜRKİYE;BS001\r\nÇİN;BS999\r\nİTALYA;BS003\r\n"
                                           << "S001|TÜRKİYE,S002|,S003|İTALYA";
    // BS002 asks for PLU 101, which the first line has just given S001, so it is refused.
    QTest::newRow("PLU number taken") << "plu" << QByteArray("BARKOD~@BARKOD&1\r\nPLUNO~@PLUNO&1\r\n")
                                      << "BS001;101\r\nBS002;101\r\nBS003;103\r\n"
                                      << "S001|101,S002|,S003|103";
}

void tst_StokUpdates::failingLineIsSkipped()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, layout);
    QFETCH(QString, file);
    QFETCH(QString, contents);
    if (!layout.isEmpty())
        folder->write(update(tool).fileKey == "STOKMENSEIFILENAME" ? "STOKMENSEILIST.FMT" : "STOKPLULIST.FMT", layout);
    folder->write(QStringLiteral("liste.txt"), file.toUtf8());
    open(tool);
    window->btnStart->click();

    QCOMPARE(boxes->texts(), QStringList({update(tool).confirmation}));
    QCOMPARE(db->query(update(tool).contents), contents);
    const QStringList logged = log();
    // Four lines: the start text, the error, the failing line as read, and the closing line; the
    // accepted lines log nothing.
    QCOMPARE(logged.size(), 4);
    QCOMPARE(logged[0], update(tool).startText);
    QVERIFY2(logged[1].startsWith(QLatin1String("Hata : ")) && logged[1].size() > 7, qPrintable(logged[1]));
    // Splitting on CRLF, index 1 is the refused second line of the file, e.g. "BS999;1;1" in the
    // weight row.
    QCOMPARE(logged[2], "Satır : " + file.split(QStringLiteral("\r\n"))[1]);
    QCOMPARE(logged[3], QStringLiteral("Aktarım Tamamlandı."));
    QCOMPARE(window->lblInfo->text(), QStringLiteral("Aktarım Tamamlandı."));
    QCOMPARE(window->pBar->value(), 0);
    // The refused line leaves no transaction open on the window's connection.
    QCOMPARE(window->ConnDB.transactionLevel(), 0);
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), update(tool).fileKey), folder->file(QStringLiteral("liste.txt")));
    // These windows have no number symbols and keep none.
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("ONDALIK")), QString());
}

void tst_StokUpdates::refusedStartWritesNothing_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("unchecked");
    QTest::addColumn<QString>("firstBox");
    const QString gramaj = QStringLiteral("Gramaj, Gramaj Tipi ve Barkod Alanları İşaretlenmesi Zorunlu Alanlardır.!");
    const QString mensei = QStringLiteral("Menşei ve Barkod Alanları İşaretlenmesi Zorunlu Alanlardır.!");
    const QString plu = QStringLiteral("Plu, Stok Kodu ve/veya Barkod Alanları İşaretlenmesi Zorunlu Alanlardır.!");
    QTest::newRow("weight: barcode") << "gramaj" << QByteArray() << "@BARKOD" << gramaj;
    QTest::newRow("weight: weight") << "gramaj" << QByteArray() << "@GRAMAJ" << gramaj;
    QTest::newRow("weight: weight type") << "gramaj" << QByteArray() << "@GRAMAJTIPI" << gramaj;
    QTest::newRow("origin: origin") << "mensei" << QByteArray() << "@MENSEI" << mensei;
    QTest::newRow("origin: barcode") << "mensei" << QByteArray() << "@BARKOD" << mensei;
    // With a layout that checks the barcode, unchecking the PLU number still brings up the PLU
    // warning.
    QTest::newRow("PLU: PLU number") << "plu" << QByteArray("BARKOD~@BARKOD&1\r\nPLUNO~@PLUNO&1\r\n") << "@PLUNO"
                                     << plu;
    // The default layout names no item by a checked stock code or barcode.
    QTest::newRow("PLU: default layout") << "plu" << QByteArray() << "" << plu;
    // A checked stock code satisfies the rule even with the barcode unchecked, so the confirmation
    // comes first.
    QTest::newRow("PLU: stock code checked")
        << "plu" << QByteArray("STOK KODU~@STOKKODU&1\r\nBARKOD~@BARKOD&0\r\nPLUNO~@PLUNO&1\r\n") << ""
        << update("plu").confirmation;
    // A layout holding the PLU number alone also passes on to the confirmation.
    QTest::newRow("PLU: layout without identifier items")
        << "plu" << QByteArray("PLUNO~@PLUNO&1\r\n") << "" << update("plu").confirmation;
    // Nothing is unchecked: the confirmation shows, and the scripted No refuses it.
    QTest::newRow("weight: answered No") << "gramaj" << QByteArray() << "" << update("gramaj").confirmation;
}

void tst_StokUpdates::refusedStartWritesNothing()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, layout);
    QFETCH(QString, unchecked);
    QFETCH(QString, firstBox);
    // Only PLU rows carry a layout, so it always goes to the PLU window's file.
    if (!layout.isEmpty())
        folder->write(QStringLiteral("STOKPLULIST.FMT"), layout);
    folder->write(QStringLiteral("liste.txt"), "BS001;1;1\r\n");
    open(tool);
    const QString before = db->query(update(tool).contents);
    if (!unchecked.isEmpty())
        setItemChecked(unchecked, false);
    // The first box gets No, whether it is the required-field warning or the confirmation, so the
    // run never starts.
    boxes->answers = {false};
    window->btnStart->click();

    QCOMPARE(boxes->texts(), QStringList({firstBox}));
    // No settings file exists afterwards, so a refused start saves no setting such as the file
    // path.
    QVERIFY(!QFile::exists(settingsPath()));
    // The columns the tool changes read the same as before.
    QCOMPARE(db->query(update(tool).contents), before);
}

void tst_StokUpdates::commandTimeOutIsSetAtCreation_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("unreadableLayout");
    const QStringList tools = {"fiyat", "gramaj", "mensei", "plu"};
    for (const QString& tool : tools) {
        // Each of the four tools gets one row with a readable layout and one where it cannot be
        // read, eight rows in all.
        QTest::addRow("%s", qPrintable(tool)) << tool << false;
        QTest::addRow("%s, layout file unreadable", qPrintable(tool)) << tool << true;
    }
}

void tst_StokUpdates::commandTimeOutIsSetAtCreation()
{
    QFETCH(QString, tool);
    QFETCH(bool, unreadableLayout);
    const QMap<QString, QString> layoutFiles = {{"fiyat", "STOKFIYATLIST.FMT"},
                                                {"gramaj", "STOKGRAMAJLIST.FMT"},
                                                {"mensei", "STOKMENSEILIST.FMT"},
                                                {"plu", "STOKPLULIST.FMT"}};
    // A folder in the place of the layout file: the settings load fails while the window is created.
    if (unreadableLayout)
        QVERIFY(QDir(folder->path()).mkdir(layoutFiles[tool]));
    window = createTool(tool);
    // The failed load shows exactly one box, and the window is still created.
    QCOMPARE(boxes->shown.size(), unreadableLayout ? 1 : 0);
    // The time-out holds this value even when the settings load failed during creation.
    QCOMPARE(window->spDo.commandTimeout(), 600000);
}

void tst_StokUpdates::weightNoteStandsAboveTheBar()
{
    // No database is opened; the window is only shown to check its note's text, font and place.
    auto* w = ToolWindow::create<TfrmStokGramajImport>(&frmStokGramajImport);
    window = w;
    w->show();
    QCOMPARE(w->sLabel1->text(), QStringLiteral(" NOT :  GRAMAJ TIPI 0 = GRAMAJLI 1 = ADETLİ ÜRÜN"));
    QVERIFY(w->sLabel1->font().bold());
    QVERIFY(w->sLabel1->isVisible());
    const QRect note = w->sLabel1->geometry();
    // The note must sit below the start button and the log, above the progress bar, and inside the
    // window's width.
    QVERIFY(note.bottom() < w->pBar->geometry().top());
    QVERIFY(note.top() > w->btnStart->geometry().bottom());
    QVERIFY(note.top() > w->mMoLog->geometry().bottom());
    QVERIFY(note.right() < w->width());
}

void tst_StokUpdates::launcherButtonsOpenTheirWindows_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    // The number is the launcher button's. The class name carries the kelvra namespace, as the
    // meta-object reports it.
    QTest::newRow("sBitBtn2") << 2 << "kelvra::TfrmStokDevirImport"
                              << "Stok Bakiye Aktarımı";
    QTest::newRow("sBitBtn4") << 4 << "kelvra::TfrmCariDevirImport"
                              << "Cari Bakiye Aktarımı";
    QTest::newRow("sBitBtn7") << 7 << "kelvra::TfrmStokFiyatImport"
                              << "Stok Fiyat Aktarımı";
    // The row name marks button 12 as hidden, yet its launcher still opens the PLU window.
    QTest::newRow("sBitBtn12 (hidden)") << 12 << "kelvra::TfrmStokPluImport"
                                        << "Stok Plu Güncelleme";
    QTest::newRow("sBitBtn15") << 15 << "kelvra::TfrmStokGramajImport"
                               << "Stok Gramaj Güncelleme";
    QTest::newRow("sBitBtn16") << 16 << "kelvra::TfrmStokMenseiImport"
                               << "Stok Menşei Güncelleme";
}

void tst_StokUpdates::launcherButtonsOpenTheirWindows()
{
    QFETCH(int, button);
    QFETCH(QString, className);
    QFETCH(QString, caption);
    const Launcher launch = launcherFor(button);
    // launcherFor must give a callable that tests true for each of these numbers.
    QVERIFY(launch);
    QString seenClass, seenCaption;
    bool referenceSet = false;
    // Runs inside the modal loop the launcher starts. It records the class and caption, checks
    // that one of the six global references points at this window, and closes it so launch()
    // returns.
    QTimer::singleShot(0, [&]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seenClass = QString::fromLatin1(modal->metaObject()->className());
        seenCaption = modal->windowTitle();
        const QList<QWidget*> references = {frmStokDevirImport, frmCariDevirImport,  frmStokFiyatImport,
                                            frmStokPluImport,   frmStokGramajImport, frmStokMenseiImport};
        referenceSet = references.contains(modal);
        modal->close();
    });
    launch();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(seenClass, className);
    QCOMPARE(seenCaption, caption);
    QVERIFY(referenceSet);
    // After the queued deletions all six global references must be null again.
    QVERIFY(!frmStokDevirImport && !frmCariDevirImport && !frmStokFiyatImport && !frmStokPluImport &&
            !frmStokGramajImport && !frmStokMenseiImport);
}

QTEST_MAIN(tst_StokUpdates)
#include "tst_stokupdates.moc"
