// The input-file preview: the core that lays a file out as the run will see it, the dialog, and the button of the
// tool windows that opens it. Nothing here connects or writes.

#include "app/untMain.h"
#include "framework/Error.h"
#include "framework/InputPreview.h"
#include "framework/PreviewDialog.h"
#include "framework/TextInput.h"
#include "support/TestSupport.h"
#include "tools/Launchers.h"
#include "tools/untCariImport.h"
#include "tools/untModelImport.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace kelvra;

namespace {

// Encodes text as UTF-16 with its byte order mark first, putting the low byte first when
// littleEndian. Each QChar is one 16-bit unit; for example, 'Ş' (U+015E) gives 5E 01 little-endian
// and 01 5E big-endian.
QByteArray utf16(const QString& text, bool littleEndian)
{
    // FF FE is the little-endian mark, FE FF the big-endian one.
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    }
    return out;
}

// Every file of a folder with its size, time of change and content: what "nothing was written" is checked on.
QStringList snapshot(const QString& folder)
{
    QStringList out;
    // Sorting by name lets two snapshots be compared line by line.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot |
                                                           QDir::Dirs, QDir::Name);
    for (const QFileInfo& info : files) {
        QFile f(info.filePath());
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        out << info.fileName() + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
                   info.lastModified().toString(Qt::ISODateWithMs) + QLatin1Char('|') +
                   QString::fromLatin1(bytes.toBase64());
    }
    return out;
}

// Gives every file of a folder a time of change long past, so that any later write shows in it, even one of the
// same bytes.
bool backdateFiles(const QString& folder)
{
    // A fixed time far older than any test run; snapshot records it to the millisecond.
    const QDateTime past(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.filePath());
        // The file is opened only for reading, because setFileTime needs an open file, so its
        // content is untouched. Any failure makes the caller's QVERIFY fail.
        if (!f.open(QIODevice::ReadOnly) || !f.setFileTime(past, QFileDevice::FileModificationTime))
            return false;
    }
    return true;
}

InputPreview::Setup cariSetup(const FieldLayout& layout)
{
    // The first symbol is the grouping one and the second the decimal one, as
    // normalisedColumnValue shows when it swaps them.
    return {layout, QStringLiteral("."), QStringLiteral(","), cariImportProfile()};
}

// Code then name, both checked: the smallest layout the file tests read with.
const FieldLayout twoColumns = {{QStringLiteral("CARİ KODU"), QStringLiteral("@CARIKODU"), true},
                                {QStringLiteral("CARİ ADI"), QStringLiteral("@CARIADI"), true}};

} // namespace

class tst_Preview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyProgramLook(); }
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void encodingAndTurkishLetters_data();
    void encodingAndTurkishLetters();
    void headersFromCheckedItemsWithEmptySlotSkipped();
    void normalisedColumnValue();
    void modelImportOtherForEmptyColumns();
    void extraFieldsAndEmptyLinesMarked();
    void onlyTheFirst200Lines();
    void unreadableFileFailsWithReaderText();

    void buttonInEveryWindowWithLayoutAndFile_data();
    void buttonInEveryWindowWithLayoutAndFile();
    void buttonOpensTheDialogAndNothingIsWrittenOrConnected();
    void unreadableFileGivesTheErrorBox();
    void buttonIgnoredDuringRun();
};

void tst_Preview::encodingAndTurkishLetters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    const QString text = QStringLiteral("ŞÜKRÜ;Çağrı İğdiş Öztürk\r\nK2;ığüşöç ĞÜŞİÖÇ\r\n");
    QTest::newRow("Windows-1254") << encodeLegacy(text) << "Windows-1254";
    QTest::newRow("UTF-8") << text.toUtf8() << "UTF-8";
    // The UTF-8 mark EF BB BF is reported under its own name, UTF-8 (BOM).
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << "UTF-8 (BOM)";
    QTest::newRow("UTF-16 LE") << utf16(text, true) << "UTF-16 LE";
    QTest::newRow("UTF-16 BE") << utf16(text, false) << "UTF-16 BE";
}

void tst_Preview::encodingAndTurkishLetters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    test::TempFolder folder;
    folder.write("cari.txt", bytes);
    InputPreview preview;
    preview.load(folder.file("cari.txt"), cariSetup(twoColumns));
    // Checks the detected encoding name and the label text built from it.
    QCOMPARE(encodingName(preview.encoding()), encoding);
    QCOMPARE(preview.encodingText(), QStringLiteral("Kodlama : ") + encoding);
    QCOMPARE(preview.rowCount(), 2);
    QCOMPARE(preview.value(0, 0), QStringLiteral("ŞÜKRÜ"));
    QCOMPARE(preview.value(0, 1), QStringLiteral("Çağrı İğdiş Öztürk"));
    QCOMPARE(preview.value(1, 1), QStringLiteral("ığüşöç ĞÜŞİÖÇ"));
    // slotColumn maps slot 1 to its model column, which lies after the Durum column; the data
    // shown there equals value.
    QCOMPARE(preview.data(preview.index(1, InputPreview::slotColumn(1))).toString(), QStringLiteral("ığüşöç ĞÜŞİÖÇ"));
    QCOMPARE(preview.mark(0), InputPreview::Mark::None);
}

void tst_Preview::headersFromCheckedItemsWithEmptySlotSkipped()
{
    // A checked item that names no parameter (as a layout file's "BOŞ~&1" reads) is a slot that binds nothing:
    // the run passes its column by, so the preview shows it skipped. Unchecked items make no column at all.
    const LayoutItem empty = parseLayoutLine(QStringLiteral("BOŞ~&1"));
    QCOMPARE(empty, (LayoutItem{QStringLiteral("BOŞ"), QString(), true}));
    // AKTİF and TİP ADI are unchecked and make no column. The four slots left, CARİ ADI, the empty
    // one, CARİ KODU and KREDİ LİMİTİ, take the file's fields in that order.
    const FieldLayout layout = {{QStringLiteral("AKTİF"), QStringLiteral("@AKTIF"), false},
                                {QStringLiteral("CARİ ADI"), QStringLiteral("@CARIADI"), true},
                                empty,
                                {QStringLiteral("TİP ADI"), QStringLiteral("@TIPADI"), false},
                                {QStringLiteral("CARİ KODU"), QStringLiteral("@CARIKODU"), true},
                                {QStringLiteral("KREDİ LİMİTİ"), QStringLiteral("@KREDILIMITI"), true}};
    TextFile file;
    // Four fields, one for each slot: "Ad", "x", "K1" and "1.000,5".
    file.text = QStringLiteral("Ad;x;K1;1.000,5");
    file.spans = lineSpans(file.text);
    InputPreview preview;
    preview.setInput(file, cariSetup(layout));
    QCOMPARE(preview.headers(), (QStringList{"Durum", "CARİ ADI", "(Atlanır)", "CARİ KODU", "KREDİ LİMİTİ"}));
    // All four checked items count as slots, the unbound one included.
    QCOMPARE(preview.slotColumns(), 4);
    QCOMPARE(preview.slotParameter(0), QStringLiteral("@CARIADI"));
    QVERIFY(preview.slotParameter(1).isEmpty());
    // A header's tooltip gives the item's parameter, or its caption when it has none: column 2 is
    // the empty slot and column 3 is CARİ KODU.
    QCOMPARE(preview.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("BOŞ"));
    QCOMPARE(preview.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("@CARIKODU"));
    // The skipped column shows what the file holds there; the others what their parameter receives.
    QCOMPARE(preview.value(0, 1), QStringLiteral("x"));
    QCOMPARE(preview.value(0, 2), QStringLiteral("K1"));
    // KREDİ LİMİTİ is numeric for the cari profile, so "1.000,5" loses its grouping "." and keeps
    // ",", the Turkish decimal point.
    QCOMPARE(preview.value(0, 3), QStringLiteral("1000,5"));
    QCOMPARE(preview.mark(0), InputPreview::Mark::None);
    // Vertical headers number the file's lines from 1.
    QCOMPARE(preview.headerData(0, Qt::Vertical).toInt(), 1);
}

void tst_Preview::normalisedColumnValue()
{
    // The run's rule: grouping symbol removed, decimal symbol made the locale's decimal point, for the numeric
    // parameters only (the cari import's "LIMIT" ones).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const FieldLayout layout = {{QStringLiteral("CARİ KODU"), QStringLiteral("@CARIKODU"), true},
                                {QStringLiteral("KREDİ LİMİTİ"), QStringLiteral("@KREDILIMITI"), true},
                                {QStringLiteral("INDIRIM"), QStringLiteral("@INDIRIM"), true}};
    TextFile file;
    file.text = QStringLiteral("1.234,5;1.234.567,25;1.234,5\n");
    file.spans = lineSpans(file.text);
    InputPreview preview;
    preview.setInput(file, cariSetup(layout));
    QCOMPARE(preview.value(0, 0), QStringLiteral("1.234,5"));
    // Worked example: "1.234.567,25" without "." is "1234567,25", and "," becomes ".", giving
    // "1234567.25". The other two parameters are not numeric and keep their text.
    QCOMPARE(preview.value(0, 1), QStringLiteral("1234567.25"));
    QCOMPARE(preview.value(0, 2), QStringLiteral("1.234,5"));
    // The tooltip keeps the file's raw text.
    QCOMPARE(preview.data(preview.index(0, InputPreview::slotColumn(1)), Qt::ToolTipRole).toString(),
             QStringLiteral("1.234.567,25"));
    // The same as the run computes it.
    QCOMPARE(preview.value(0, 1), columnText(cariImportProfile(), QStringLiteral("@KREDILIMITI"),
                                             QStringLiteral("1.234.567,25"), QStringLiteral("."), QStringLiteral(",")));

    // The window's symbols as they are: other symbols, another value.
    preview.setInput(file, {layout, QStringLiteral(","), QStringLiteral("."), cariImportProfile()});
    // With "," as grouping and "." as decimal, removing "," gives "1.234.56725", and turning "."
    // into the locale's "." changes nothing.
    QCOMPARE(preview.value(0, 1), QStringLiteral("1.234.56725"));
}

void tst_Preview::modelImportOtherForEmptyColumns()
{
    // The model import's pure rule: an empty column is "DİĞER", a price left empty included; the codes stay
    // empty. It needs no database: the command is never used.
    db::Connection connection;
    db::SqlCommand query(connection, QStringLiteral("QryGenel"));
    const FieldLayout layout = {{QStringLiteral("MODEL KODU"), QStringLiteral("@MODELKODU"), true},
                                {QStringLiteral("BARKOD"), QStringLiteral("@BARKOD"), true},
                                {QStringLiteral("MODEL ADI"), QStringLiteral("@MODELADI"), true},
                                {QStringLiteral("SATIŞ FİYATI"), QStringLiteral("@SATISFIYATI"), true},
                                {QStringLiteral("RENK"), QStringLiteral("@RENK"), true}};
    TextFile file;
    file.text = QStringLiteral(";;;.;\r\nM1;B1;Gömlek;1.250,00;MAVİ\r\n");
    file.spans = lineSpans(file.text);
    InputPreview preview;
    preview.setInput(file, {layout, QStringLiteral("."), QStringLiteral(","), modelImportProfile(query)});
    // The codes, MODEL KODU and BARKOD, stay empty rather than becoming DİĞER.
    QCOMPARE(preview.value(0, 0), QString());
    QCOMPARE(preview.value(0, 1), QString());
    QCOMPARE(preview.value(0, 2), QStringLiteral("DİĞER"));
    QCOMPARE(preview.value(0, 3), QStringLiteral("DİĞER"));
    QCOMPARE(preview.value(0, 4), QStringLiteral("DİĞER"));
    // The price is normalised as the run does it: "1.250,00" loses its "." and keeps "," under the
    // Turkish locale.
    QCOMPARE(preview.value(1, 3), QStringLiteral("1250,00"));
    QCOMPARE(preview.value(1, 4), QStringLiteral("MAVİ"));
    // The connection is never opened, since the preview does not use the command.
    QVERIFY(!connection.isOpen());
}

void tst_Preview::extraFieldsAndEmptyLinesMarked()
{
    TextFile file;
    // Five lines: two fields, four fields, empty, one field, and two fields followed by a trailing
    // ";".
    file.text = QStringLiteral("K1;Ad 1\r\nK2;Ad 2;fazla;daha\r\n\r\nK3\r\nK4;Ad 4;\r\n");
    file.spans = lineSpans(file.text);
    InputPreview preview;
    preview.setInput(file, cariSetup(twoColumns));
    QCOMPARE(preview.rowCount(), 5);
    QCOMPARE(preview.mark(0), InputPreview::Mark::None);
    QCOMPARE(preview.mark(1), InputPreview::Mark::ExtraFields);
    QCOMPARE(preview.mark(2), InputPreview::Mark::EmptyLine);
    QCOMPARE(preview.mark(3), InputPreview::Mark::None); // fewer fields: the procedure's defaults apply
    QCOMPARE(preview.mark(4), InputPreview::Mark::ExtraFields); // a ";" at the end is one more, empty field
    QCOMPARE(InputPreview::markText(InputPreview::Mark::ExtraFields), QStringLiteral("Fazla Alan"));
    QCOMPARE(InputPreview::markText(InputPreview::Mark::EmptyLine), QStringLiteral("Boş Satır"));
    QCOMPARE(preview.cellText(1, 0), QStringLiteral("Fazla Alan"));
    QCOMPARE(preview.cellText(2, 0), QStringLiteral("Boş Satır"));
    QCOMPARE(preview.cellText(0, 0), QString());
    // MarkRole gives the line's mark in column 1 as well, not only in Durum.
    QCOMPARE(preview.data(preview.index(2, 1), InputPreview::MarkRole).toInt(), int(InputPreview::Mark::EmptyLine));
    // The fields past the layout stand in columns of their own.
    QCOMPARE(preview.headers(), (QStringList{"Durum", "CARİ KODU", "CARİ ADI", "(Fazla)", "(Fazla)"}));
    QCOMPARE(preview.cellText(1, preview.extraColumn(0)), QStringLiteral("fazla"));
    QCOMPARE(preview.cellText(1, preview.extraColumn(1)), QStringLiteral("daha"));
    // A line with fewer fields shows the missing ones empty.
    QCOMPARE(preview.cellText(3, 2), QString());
    QCOMPARE(preview.value(3, 0), QStringLiteral("K3"));
    QCOMPARE(preview.headerData(2, Qt::Vertical).toInt(), 3);
}

void tst_Preview::onlyTheFirst200Lines()
{
    test::TempFolder folder;
    QByteArray bytes;
    // Builds 450 lines, from "K1;Ad" to "K450;Ad".
    for (int i = 1; i <= 450; ++i)
        bytes += "K" + QByteArray::number(i) + ";Ad\r\n";
    folder.write("cari.txt", bytes);
    InputPreview preview;
    preview.load(folder.file("cari.txt"), cariSetup(twoColumns));
    QCOMPARE(InputPreview::maxLines, 200);
    QCOMPARE(preview.rowCount(), 200);
    // Rows stop at maxLines while fileLineCount still counts all 450 lines, and the label shows
    // both.
    QCOMPARE(preview.fileLineCount(), 450);
    QCOMPARE(preview.value(199, 0), QStringLiteral("K200"));
    QCOMPARE(preview.headerData(199, Qt::Vertical).toInt(), 200);
    QCOMPARE(preview.linesText(), QStringLiteral("Satır : 200 / 450"));

    // A NUL ends the text as the run reads it, and the preview says what the run's log will say.
    folder.write("cari.txt", QByteArray("K1;Ad\r\nK2;A\0d\r\nK3;Ad\r\n", 20));
    // The explicit length of 20 keeps the NUL in the bytes. The text stops at it, leaving "K1;Ad"
    // and "K2;A", two lines out of two.
    preview.load(folder.file("cari.txt"), cariSetup(twoColumns));
    QCOMPARE(preview.rowCount(), 2);
    QCOMPARE(preview.linesText(), QStringLiteral("Satır : 2 / 2   Uyarı : Dosyada NUL Karakteri Var, Sonrası Okunmadı."));
}

void tst_Preview::unreadableFileFailsWithReaderText()
{
    test::TempFolder folder;
    InputPreview preview;
    const QString missing = folder.file("yok.txt");
    QString reader;
    try {
        // The reader's own message for the missing file is the expected text.
        readTextFile(missing);
    } catch (const Error& e) {
        reader = e.message();
    }
    QVERIFY(!reader.isEmpty());
    try {
        // load must rethrow the reader's Error with its wording unchanged.
        preview.load(missing, cariSetup(twoColumns));
        QFAIL("no error");
    } catch (const Error& e) {
        QCOMPARE(e.message(), reader);
    }
    // A failed load leaves no rows.
    QCOMPARE(preview.rowCount(), 0);
}

void tst_Preview::buttonInEveryWindowWithLayoutAndFile_data()
{
    QTest::addColumn<int>("button");
    // Only numbers for which launcherFor yields a launcher get a row.
    for (int n = 1; n <= 17; ++n)
        if (launcherFor(n))
            QTest::newRow(qPrintable(QStringLiteral("sBitBtn%1").arg(n))) << n;
}

void tst_Preview::buttonInEveryWindowWithLayoutAndFile()
{
    // Shown where there is a file and a layout, in free space: inside the window, on no other control.
    QFETCH(int, button);
    test::TempFolder folder;
    test::ScriptedBoxes boxes;
    QString title, failure;
    bool checked = false;
    // Queued before the launcher runs, so it checks the tool window from inside its modal loop.
    QTimer::singleShot(0, [&]() {
        auto* window = qobject_cast<ToolWindow*>(QApplication::activeModalWidget());
        if (!window)
            return;
        title = window->windowTitle();
        checked = true;
        // btnPreview must exist exactly when the window has both a file name edit and a field
        // list, and the button found must be the one the member points to.
        const bool wanted = window->edtFileName && window->lstFields;
        QPushButton* preview = window->findChild<QPushButton*>(QStringLiteral("btnPreview"));
        if (wanted != (preview != nullptr) || preview != window->btnPreview) {
            failure = QStringLiteral("button present: %1").arg(preview != nullptr);
        } else if (preview) {
            if (!preview->isVisible() || preview->text() != QStringLiteral("Önizleme"))
                failure = QStringLiteral("not visible or wrong caption");
            if (!window->rect().contains(preview->geometry()))
                failure = QStringLiteral("outside the window");
            // The caption must fit with 6 pixels to spare.
            if (preview->fontMetrics().horizontalAdvance(preview->text()) > preview->width() - 6)
                failure = QStringLiteral("caption does not fit: %1 in %2").arg(preview->fontMetrics().horizontalAdvance(preview->text())).arg(preview->width());
            // Only direct children are compared; any visible sibling overlapping the button fails
            // the check.
            for (QWidget* other : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other != preview && other->isVisible() && other->geometry().intersects(preview->geometry()))
                    failure = QStringLiteral("on ") + other->objectName();
            }
        }
        // Each failing check overwrites failure, so only the last problem found is reported.
        window->close();
    });
    launcherFor(button)();
    QVERIFY2(checked, "no tool window opened");
    QVERIFY2(failure.isEmpty(), qPrintable(title + QStringLiteral(": ") + failure));
    QVERIFY(boxes.shown.isEmpty());
}

void tst_Preview::buttonOpensTheDialogAndNothingIsWrittenOrConnected()
{
    test::TempFolder folder;
    test::ScriptedBoxes boxes;
    // A layout file whose third line binds nothing, and a connection string that would fail if it were used.
    folder.write("Kelvra.ini", "[IMPORT]\r\nCONNSTR=DRIVER={Yok};Server=127.0.0.1;Port=1\r\nUSERCODE=SERVIS\r\n"
                               "ONDALIK=,\r\nBASAMAK=.\r\n");
    // Layout: CARİ KODU, unchecked AKTİF, an unbound slot, CARİ ADI and KREDİ LİMİTİ; the four
    // checked items make the columns.
    folder.write("CARILIST.FMT", encodeLegacy(QStringLiteral("CARİ KODU~@CARIKODU&1\r\nAKTİF~@AKTIF&0\r\n"
                                                             "BOŞ~&1\r\nCARİ ADI~@CARIADI&1\r\n"
                                                             "KREDİ LİMİTİ~@KREDILIMITI&1\r\n")));
    folder.write("cari.txt", encodeLegacy(QStringLiteral("K1;x;Şükrü Çağlar;2.500,75\r\nK2;y;İpek;1;fazla\r\n\r\n")));
    // create stores the window in frmCariImport, and the QPointer shows when the window has been
    // deleted.
    QPointer<TfrmCariImport> w = ToolWindow::create<TfrmCariImport>(&frmCariImport);
    w->edtFileName->setText(folder.file("cari.txt"));
    w->show();
    // Backdating comes after the window is shown, so anything written later, by the window or the
    // preview, changes a time that snapshot records.
    QVERIFY(backdateFiles(folder.path()));
    const QStringList before = snapshot(folder.path());

    // The reference geometry of the window stays: the button takes the free end of the user-code row.
    QCOMPARE(w->edtUserCode->geometry(), QRect(89, 49, 141, 21));
    QCOMPARE(w->btnPreview->geometry(), QRect(234, 49, 62, 21));
    QVERIFY(w->btnPreview->isVisible());

    QString title, encoding, lines, tableName;
    QStringList headers;
    QString value, skipped, mark;
    int rows = -1;
    // Reads everything while the dialog is open, then presses its Close button so the click on
    // btnPreview below returns.
    QTimer::singleShot(0, [&]() {
        auto* dialog = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        encoding = dialog->lblEncoding->text();
        lines = dialog->lblLines->text();
        // The table must carry a non-blank accessible name.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(dialog->tblPreview);
        tableName = table ? table->text(QAccessible::Name) : QString();
        const QAbstractItemModel* model = dialog->tblPreview->model();
        rows = model->rowCount();
        for (int c = 0; c < model->columnCount(); ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        // In row 0, column 4 is KREDİ LİMİTİ, with "2.500,75" normalised to "2500,75", and column
        // 2 is the unbound slot showing the file's "x".
        value = model->index(0, 4).data().toString();
        skipped = model->index(0, 2).data().toString();
        mark = model->index(1, 0).data().toString() + QLatin1Char('|') + model->index(2, 0).data().toString();
        QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Close), Qt::LeftButton);
    });
    QTest::mouseClick(w->btnPreview, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Dosya Önizleme"));
    QCOMPARE(encoding, QStringLiteral("Kodlama : Windows-1254"));
    // The empty third line counts as a line, giving 3 of 3.
    QCOMPARE(lines, QStringLiteral("Satır : 3 / 3"));
    QVERIFY(!tableName.trimmed().isEmpty());
    QCOMPARE(rows, 3);
    QCOMPARE(headers, (QStringList{"Durum", "CARİ KODU", "(Atlanır)", "CARİ ADI", "KREDİ LİMİTİ", "(Fazla)"}));
    QCOMPARE(value, QStringLiteral("2500,75"));
    QCOMPARE(skipped, QStringLiteral("x"));
    QCOMPARE(mark, QStringLiteral("Fazla Alan|Boş Satır"));

    // A new order of the items, unsaved, is the order the preview follows: it reads the window, not the files.
    FieldLayout layout = w->fieldLayout();
    // Swapping items 0 and 3 of the full layout, unchecked AKTİF included, exchanges CARİ KODU and
    // CARİ ADI.
    layout.swapItemsAt(0, 3);
    w->setFieldLayout(layout);
    QTimer::singleShot(0, [&]() {
        auto* dialog = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        headers.clear();
        for (int c = 0; c < dialog->preview()->columnCount(); ++c)
            headers << dialog->preview()->headerData(c, Qt::Horizontal).toString();
        dialog->reject();
    });
    QTest::mouseClick(w->btnPreview, Qt::LeftButton);
    QCOMPARE(headers, (QStringList{"Durum", "CARİ ADI", "(Atlanır)", "CARİ KODU", "KREDİ LİMİTİ", "(Fazla)"}));

    QVERIFY(boxes.shown.isEmpty());
    // The preview opened no connection, wrote no log and set no info text.
    QVERIFY(!w->ConnDB.isOpen());
    QVERIFY(w->mMoLog->toPlainText().isEmpty());
    QVERIFY(w->lblInfo->text().isEmpty());
    // Same sizes, times and bytes, so the preview rewrote neither the settings file nor the layout
    // file.
    QCOMPARE(snapshot(folder.path()), before);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    // Closing and deleting the window writes nothing either.
    QCOMPARE(snapshot(folder.path()), before);
}

void tst_Preview::unreadableFileGivesTheErrorBox()
{
    test::TempFolder folder;
    test::ScriptedBoxes boxes;
    // Created without a reference pointer and owned by the unique_ptr, so it is deleted when the
    // test ends.
    std::unique_ptr<TfrmCariImport> w(ToolWindow::create<TfrmCariImport>());
    const QString missing = folder.file("yok.txt");
    w->edtFileName->setText(missing);
    bool opened = false;
    QTimer::singleShot(0, [&]() {
        if (auto* dialog = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    QTest::mouseClick(w->btnPreview, Qt::LeftButton);
    // Gives the timer its chance to see a dialog, had one opened.
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QString reader;
    try {
        readTextFile(missing);
    } catch (const Error& e) {
        reader = e.message();
    }
    // Exactly one box of kind error, whose text errorBoxText builds from the reader's message and
    // which names the missing file.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].kind, QStringLiteral("error"));
    QCOMPARE(boxes.shown[0].text, errorBoxText(reader));
    QVERIFY2(boxes.shown[0].text.contains(missing), qPrintable(boxes.shown[0].text));
    // The failed preview created no file in the folder.
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

namespace {

// A cari window whose run is under way, as far as the frame can tell.
class RunningCariWindow : public TfrmCariImport
{
public:
    void clickPreviewWhileRunning()
    {
        // RunGuard marks the window as running for this scope, so btnPreviewClick is called as it
        // would be during a run.
        RunGuard running(this);
        btnPreviewClick();
    }
};

} // namespace

void tst_Preview::buttonIgnoredDuringRun()
{
    test::TempFolder folder;
    test::ScriptedBoxes boxes;
    folder.write("cari.txt", "K1;Ad\r\n");
    std::unique_ptr<RunningCariWindow> w(ToolWindow::create<RunningCariWindow>());
    w->edtFileName->setText(folder.file("cari.txt"));
    bool opened = false;
    auto watch = [&]() {
        if (auto* dialog = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    };
    QTimer::singleShot(0, watch);
    // The dialog never opens, so the timer fires during processEvents and finds nothing.
    w->clickPreviewWhileRunning();
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QVERIFY(boxes.shown.isEmpty());
    // Once the run has ended the button works again.
    QTimer::singleShot(0, watch);
    // With the guard's scope over, a real click opens the dialog, and the watch records it and
    // closes it.
    QTest::mouseClick(w->btnPreview, Qt::LeftButton);
    QVERIFY(opened);
}

QTEST_MAIN(tst_Preview)
#include "tst_preview.moc"
