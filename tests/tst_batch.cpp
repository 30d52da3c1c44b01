// The batch mode end to end: the real tool windows run unshown against the reference database, and the real
// program run as a technician runs it, from a folder holding its settings file.

#include "app/Batch.h"
#include "framework/TextInput.h"
#include "framework/untGeneral.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace kelvra;

namespace {

// Both lines have all four fields filled, so a clean run stores C001 and C002 under the user code
// in effect.
const QString cleanFile = QStringLiteral("C001;DEMİR TİCARET;1234567890;5\r\nC002;ÇELİK;9876543210;0\r\n");
// The second line has no customer name: the procedure refuses it.
const QString failingFile = QStringLiteral("C001;DEMİR;1;5\r\nC002;;2;0\r\nC003;ÜÇ;3;0\r\n");

// The last log line of a dry run, printed after the run's summary.
const QString dryRunEnd = QStringLiteral("Deneme Çalıştırması: Veri Tabanına Hiçbir Şey Yazılmadı.");
const QString groupNotFound = QStringLiteral("Girmiş Olduğunuz Grup/Özel Kod Sistemde Kayıtlı Değil.!");
const QString noGroup = QStringLiteral("Grup Adı Bilgisi Boş Geçilemez.!");

// The run's closing lines carry times and file names of their own; "Hata : " lines the server's text.
QStringList withoutVaryingParts(const QStringList& lines)
{
    // Example: "Hata : <server text>" becomes "Hata : ", and the summary and reject-file lines are
    // dropped, so the expected logs need no time or path.
    QStringList kept;
    for (const QString& line : lines) {
        if (line.startsWith(u"Özet : ") || line.startsWith(u"Hatalı Satırlar : ") ||
            line.startsWith(u"Hata Listesi : "))
            continue;
        kept << (line.startsWith(u"Hata : ") ? QStringLiteral("Hata : ") : line);
    }
    return kept;
}

QStringList linesOf(const QString& text)
{
    // Splits on "\n" alone and drops empty parts, so output ending in a newline gives no empty
    // last element.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Each test gets a fresh database and a fresh temporary executable folder in init(). out and err
// hold what the last batch command wrote to its two streams.
class tst_Batch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyToolIsListedAndReachedByItsName_data();
    void everyToolIsListedAndReachedByItsName();
    void helpGoesToTheOutput();
    void usageErrors_data();
    void usageErrors();
    void customerImport_data();
    void customerImport();
    void refusedCheckPrintsItsTextAndWritesNothing_data();
    void refusedCheckPrintsItsTextAndWritesNothing();
    void missingParametersNeedForce_data();
    void missingParametersNeedForce();
    void customerDeletionByGroupOrSpecialCode_data();
    void customerDeletionByGroupOrSpecialCode();
    void stockBalanceWarehouseAndDate_data();
    void stockBalanceWarehouseAndDate();
    void stockPricesPriceType_data();
    void stockPricesPriceType();
    void supplierCodesSupplier_data();
    void supplierCodesSupplier();
    void programRunsWithoutDisplayFromItsOwnFolder_data();
    void programRunsWithoutDisplayFromItsOwnFolder();

private:
    // The settings file of the program's folder, as a technician keeps it.
    void writeSettings(const QString& connStr, const QString& userCode = QStringLiteral("SERVIS"));
    int batch(const QStringList& arguments);
    QString brokenConnectionString() const
    {
        // Replaces each "Port=<digits>" with "Port=1", so the string still parses but the
        // connection fails.
        return QString(db->connectionString())
            .replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1"));
    }
    // Customers with the user code that wrote them.
    QString customers() const
    {
        // Example result: "C001|SERVIS,C002|SERVIS", sorted by code; an empty table gives an empty
        // text.
        return db->query("SELECT coalesce(string_agg(carikodu || '|' || kaydeden, ',' ORDER BY carikodu), '') "
                         "FROM tbl_cari");
    }

    std::unique_ptr<test::TestDatabase> db;
    std::unique_ptr<test::TempFolder> folder;
    QString out;
    QString err;
};

void tst_Batch::init()
{
    // Every test runs with the Turkish locale as the default, which the inputs and expected texts
    // here, such as "12,5", assume.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    db = std::make_unique<test::TestDatabase>();
    folder = std::make_unique<test::TempFolder>();
    out.clear();
    err.clear();
}

void tst_Batch::cleanup()
{
    // The folder goes first, putting back the executable folder before the database is dropped.
    folder.reset();
    db.reset();
}

void tst_Batch::writeSettings(const QString& connStr, const QString& userCode)
{
    // Overwrites Kelvra.ini in the temporary executable folder with an [IMPORT] section of CRLF
    // lines holding the two keys, in UTF-8.
    folder->write(QStringLiteral("Kelvra.ini"),
                  QStringLiteral("[IMPORT]\r\nCONNSTR=%1\r\nUSERCODE=%2\r\n").arg(connStr, userCode).toUtf8());
}

int tst_Batch::batch(const QStringList& arguments)
{
    out.clear();
    err.clear();
    // The streams are locals, so their buffers are flushed into out and err when batch() returns,
    // before any test reads them.
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    MessageBoxes* before = &messageBoxes();
    const int status = runBatch(arguments, outStream, errStream);
    // The batch mode's boxes are gone with the command.
    if (&messageBoxes() != before)
        qFatal("runBatch left its message boxes installed");
    return status;
}

void tst_Batch::everyToolIsListedAndReachedByItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("takesFile");
    // Tools without an input file default takesFile to false only where given; every other row
    // expects a file argument.
    const auto row = [](const char* name, const char* typed, const char* caption, bool takesFile = true) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(typed) << QString::fromUtf8(caption)
                            << takesFile;
    };
    row("StokImport", "stokimport", "Stok Aktarımı");
    row("StokFiyatImport", "STOKFIYATIMPORT", "Stok Fiyat Aktarımı");
    // The typed spellings mix letter cases, and "Stokİsim" has a dotted capital İ, so the name
    // lookup is checked across cases.
    row("StokDevirImport", "StokDevirImport", "Stok Bakiye Aktarımı");
    row("Stokisim", "Stokİsim", "Stok İsim Güncelleme");
    row("StokSil", "stoksil", "Stok Silme", false);
    row("CariImport", "cariImport", "Cari Aktarımı");
    row("CariDevirImport", "caridevirimport", "Cari Bakiye Aktarımı");
    row("KrediKartImport", "kredikartimport", "Kredi Kartları Aktarımı");
    row("StokFirmaKod", "stokfirmakod", "Stok Firma Kod Güncellemesi");
    row("CariSil", "CARISIL", "Cari Silme", false);
    row("CariPlakaImport", "cariplakaimport", "Cari Plaka Aktarımı");
    row("HesapPlaniImport", "hesapplaniimport", "Hesap Planı Aktarımı");
    row("StokGramajImport", "stokgramajimport", "Stok Gramaj Güncelleme");
    row("StokMenseiImport", "stokmenseiimport", "Stok Menşei Güncelleme");
    row("ModelImport", "modelimport", "Model ve Stok Aktarımı");
    row("StokPluImport", "stokpluimport", "Stok Plu Güncelleme");
}

void tst_Batch::everyToolIsListedAndReachedByItsName()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    QFETCH(bool, takesFile);

    // Matches a help line of two blanks, the tool's name, one or more blanks and its caption up to
    // the line end. The caption is escaped, and the multiline option lets ^ and $ match at each
    // line.
    const QRegularExpression listed(QStringLiteral("^  %1 +%2$").arg(name, QRegularExpression::escape(caption)),
                                    QRegularExpression::MultilineOption);
    QVERIFY2(listed.match(batchHelp()).hasMatch(), qPrintable(name));

    // Without a settings file the window's first check refuses: the name reached the tool's own window.
    QStringList arguments{QStringLiteral("--batch"), typed};
    if (takesFile)
        arguments << folder->file(QStringLiteral("yok.txt"));
    // Tools with a file refuse first for the missing file, and the deletion tools for the empty
    // user code. Either refusal proves the named tool's window was reached.
    QCOMPARE(batch(arguments), int(BatchFailed));
    QCOMPARE(err, takesFile ? QStringLiteral("Dosya Bulunamadı.!\n")
                            : QStringLiteral("Kullanıcı Bilgisi Boş Geçilemez.!\n"));
    QCOMPARE(out, QString());
}

void tst_Batch::helpGoesToTheOutput()
{
    // --help after a tool name still prints the help to out and ends with the clean status.
    QCOMPARE(batch({QStringLiteral("--batch"), QStringLiteral("CariImport"), QStringLiteral("--help")}),
             int(BatchClean));
    QCOMPARE(out, batchHelp());
    QCOMPARE(err, QString());
}

void tst_Batch::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Every row expects the usage status, this message as the first err line, the help text at the
    // end of err, and nothing in out.
    QTest::newRow("nothing") << QStringList() << "--batch Seçeneği Verilmemiş.!";
    QTest::newRow("without --batch") << QStringList{"CariImport", "cari.txt"} << "--batch Seçeneği Verilmemiş.!";
    QTest::newRow("no tool") << QStringList{"--batch"} << "Araç Adı Verilmemiş.!";
    QTest::newRow("unknown tool") << QStringList{"--batch", "CariAktar", "cari.txt"} << "Bilinmeyen Araç : CariAktar";
    QTest::newRow("no file") << QStringList{"--batch", "CariImport"} << "Dosya Adı Verilmemiş.!";
    QTest::newRow("file for a deletion") << QStringList{"--batch", "CariSil", "cari.txt", "--group", "KURUMSAL"}
                                         << "Fazla Bağımsız Değişken : cari.txt";
    QTest::newRow("unknown option") << QStringList{"--batch", "CariImport", "cari.txt", "--hizli"}
                                    << "Bilinmeyen Seçenek : --hizli";
    // A switch given a value is refused as an unknown option as a whole.
    QTest::newRow("value for a switch") << QStringList{"--batch", "CariImport", "cari.txt", "--dry-run=1"}
                                        << "Bilinmeyen Seçenek : --dry-run=1";
    QTest::newRow("option without its value")
        << QStringList{"--batch", "CariImport", "cari.txt", "--user"} << "Seçeneğin Değeri Eksik : --user";
    QTest::newRow("option of another tool")
        << QStringList{"--batch", "CariImport", "cari.txt", "--warehouse", "MERKEZ DEPO"}
        << "--warehouse Seçeneği CariImport Aracında Kullanılmaz.!";
    QTest::newRow("price type for a tool without one")
        << QStringList{"--batch", "StokDevirImport", "devir.txt", "--price-type", "1"}
        << "--price-type Seçeneği StokDevirImport Aracında Kullanılmaz.!";
    QTest::newRow("supplier for a tool without one")
        << QStringList{"--batch", "StokFiyatImport", "fiyat.txt", "--supplier=T001"}
        << "--supplier Seçeneği StokFiyatImport Aracında Kullanılmaz.!";
    // A day that the month does not have is refused as a usage error, before any window runs.
    QTest::newRow("date that does not exist")
        << QStringList{"--batch", "CariDevirImport", "devir.txt", "--date=31.02.2021"} << "Geçersiz Tarih : 31.02.2021";
    QTest::newRow("code kind beyond the list")
        << QStringList{"--batch", "CariSil", "--code-kind", "OZEL11", "--group", "BÖLGE"}
        << "Geçersiz Grup / Özel Kod Türü : OZEL11";
}

void tst_Batch::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    writeSettings(db->connectionString());
    // Kept so the test can show a usage error leaves the settings file byte for byte as it was.
    const QByteArray settings = folder->read(QStringLiteral("Kelvra.ini"));

    QCOMPARE(batch(arguments), int(BatchUsage));
    QCOMPARE(linesOf(err).value(0), message);
    QVERIFY(err.endsWith(batchHelp()));
    QCOMPARE(out, QString());
    QCOMPARE(folder->read(QStringLiteral("Kelvra.ini")), settings);
}

void tst_Batch::customerImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("settingsConnStr"); // "good" or "broken"
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("clean file, the settings file's connection and user")
        << cleanFile << "good" << QStringList() << int(BatchClean) << "C001|SERVIS,C002|SERVIS"
        << QStringList{"Cari Aktarımı Başladı", "Aktarım Tamamlandı."};
    // The settings file holds the broken string and "GOOD" is replaced by the working one, so the
    // run only succeeds when the options override the settings. The stored user code shows --user
    // was used.
    QTest::newRow("connection and user from the options")
        << cleanFile << "broken" << QStringList{"--conn", "GOOD", "--user", "TEKNISYEN"} << int(BatchClean)
        << "C001|TEKNISYEN,C002|TEKNISYEN" << QStringList{"Cari Aktarımı Başladı", "Aktarım Tamamlandı."};
    // Expects no customer at all, not even C001 from the line before the refused one.
    QTest::newRow("failing line: nothing written")
        << failingFile << "good" << QStringList() << int(BatchFailed) << ""
        << QStringList{"Cari Aktarımı Başladı", "Hata : ", "Satır : C002;;2;0"};
    // A dry run stores nothing and its log ends with the dry-run line instead of the completion
    // line.
    QTest::newRow("dry run") << cleanFile << "good" << QStringList{"--dry-run"} << int(BatchClean) << ""
                             << QStringList{"Cari Aktarımı Başladı", dryRunEnd};
    QTest::newRow("dry run with a failing line")
        << failingFile << "good" << QStringList{"--dry-run"} << int(BatchFailed) << ""
        << QStringList{"Cari Aktarımı Başladı", "Hata : ", "Satır : C002;;2;0", dryRunEnd};
}

void tst_Batch::customerImport()
{
    QFETCH(QString, file);
    QFETCH(QString, settingsConnStr);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, stored);
    QFETCH(QStringList, log);
    writeSettings(settingsConnStr == QLatin1String("good") ? db->connectionString() : brokenConnectionString());
    // The input file is written in the program's legacy encoding, so the Turkish letters arrive as
    // the window would read them.
    folder->write(QStringLiteral("cari.txt"), encodeLegacy(file));
    // A substring replacement, so "GOOD" becomes the database's real connection string only in the
    // options that hold it.
    options.replaceInStrings(QStringLiteral("GOOD"), db->connectionString());

    QCOMPARE(batch(QStringList{"--batch", "CariImport", folder->file(QStringLiteral("cari.txt"))} + options), status);
    QCOMPARE(customers(), stored);
    QCOMPARE(withoutVaryingParts(linesOf(out)), log);
    // The last line is the summary, or the dry-run line that follows it.
    QVERIFY2(linesOf(out).last().startsWith(u"Özet : ") || linesOf(out).last() == dryRunEnd, qPrintable(out));
    QCOMPARE(err, QString());
    // A failing line is kept beside the input, as the window keeps it.
    QCOMPARE(out.contains(QStringLiteral("Hatalı Satırlar : ")), status == BatchFailed);
}

void tst_Batch::refusedCheckPrintsItsTextAndWritesNothing_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("whole"); // false: the driver's text follows the message
    QTest::addColumn<QString>("message");
    QTest::newRow("empty user code") << "user" << true << "Kullanıcı Bilgisi Boş Geçilemez.!";
    QTest::newRow("missing file") << "file" << true << "Dosya Bulunamadı.!";
    QTest::newRow("folder for a file") << "folder" << true << "Dosya Bulunamadı.!";
    // The driver's own text follows this message, so only the start of err is compared.
    QTest::newRow("failed connection") << "connection" << false << "Veri Tabanına Bağlanılamadı.! Hata : ";
    // The second layout line ends in "&0" where the first has "&1", and the expected message names
    // both items as mandatory.
    QTest::newRow("mandatory item unchecked")
        << "layout" << true << "Cari Kodu ve Cari Adı Alanları İşaretlenmesi Zorunlu Alanlardır.!";
    // The window would open with its default layout, which nobody chose for this file.
    QTest::newRow("unreadable layout file") << "unreadable layout" << false << "Cannot open file ";
}

void tst_Batch::refusedCheckPrintsItsTextAndWritesNothing()
{
    QFETCH(QString, refusal);
    QFETCH(bool, whole);
    QFETCH(QString, message);
    writeSettings(db->connectionString());
    folder->write(QStringLiteral("cari.txt"), cleanFile.toUtf8());
    QStringList arguments{"--batch", "CariImport", folder->file(QStringLiteral("cari.txt"))};
    if (refusal == QLatin1String("user"))
        arguments << QStringLiteral("--user") << QString();
    else if (refusal == QLatin1String("file"))
        arguments[2] = folder->file(QStringLiteral("yok.txt"));
    else if (refusal == QLatin1String("folder"))
        arguments[2] = folder->path();
    else if (refusal == QLatin1String("connection"))
        arguments << QStringLiteral("--conn=") + brokenConnectionString();
    else if (refusal == QLatin1String("layout"))
        folder->write(QStringLiteral("CARILIST.FMT"),
                      encodeLegacy(QStringLiteral("CARİ KODU~@CARIKODU&1\r\nCARİ ADI~@CARIADI&0\r\n")));
    else
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("CARILIST.FMT")));
    const QByteArray settings = folder->read(QStringLiteral("Kelvra.ini"));

    QCOMPARE(batch(arguments), int(BatchFailed));
    // whole compares err with the message and one newline; otherwise only its start is compared.
    QVERIFY2(whole ? err == message + QLatin1Char('\n') : err.startsWith(message), qPrintable(err));
    QCOMPARE(out, QString());
    // Every refusal comes before anything is written: no customers and nothing in out.
    QCOMPARE(customers(), QString());
    QCOMPARE(folder->read(QStringLiteral("Kelvra.ini")), settings);
}

void tst_Batch::missingParametersNeedForce_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("answer");
    QTest::newRow("answered No") << false << int(BatchFailed) << ""
                                 << "Cevap : Hayır (Devam Etmek İçin --force Verilmeli)";
    QTest::newRow("--force answers Yes") << true << int(BatchClean) << "C001|SERVIS"
                                         << "Cevap : Evet (--force)";
}

void tst_Batch::missingParametersNeedForce()
{
    QFETCH(bool, force);
    QFETCH(int, status);
    QFETCH(QString, stored);
    QFETCH(QString, answer);
    writeSettings(db->connectionString());
    // A checked item the procedure lacks; the line is shorter than the layout, so it never gets a value.
    folder->write(QStringLiteral("CARILIST.FMT"), encodeLegacy(QStringLiteral("CARİ KODU~@CARIKODU&1\r\n"
                                                                              "CARİ ADI~@CARIADI&1\r\n"
                                                                              "YOK~@YOKALAN&1\r\n")));
    // Plain ASCII bytes, so the encoding the file is read with does not matter.
    folder->write(QStringLiteral("cari.txt"), "C001;DEMIR\r\n");
    QStringList arguments{"--batch", "CariImport", folder->file(QStringLiteral("cari.txt"))};
    if (force)
        arguments << QStringLiteral("--force");

    QCOMPARE(batch(arguments), status);
    // Both rows print the same two lines; only the third, the answer, differs.
    QCOMPARE(linesOf(err),
             QStringList({"Yordamda Bulunmayan Parametreler : @YOKALAN", "Yine de Devam Edilsin mi?", answer}));
    QCOMPARE(customers(), stored);
    // out stays empty only when the run never started.
    QCOMPARE(out.isEmpty(), !force);
}

void tst_Batch::customerDeletionByGroupOrSpecialCode_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("logLine"); // one line the log must hold; empty: no log at all

    // Every customer code customersOfGroupsSql inserts, sorted, as a failed or dry deletion leaves
    // them.
    const QString all = QStringLiteral("K1,K2,K3,K4,K5,N1,T1");
    const QString done = QStringLiteral("Silme İşlemi Tamamlandı.");
    QTest::newRow("group by name") << QStringList{"--group", "KURUMSAL"} << int(BatchClean) << "N1,T1" << QStringList()
                                   << done;
    // The short lower-case kind "ozel3" selects special code 3, so only K1 and K2 go.
    QTest::newRow("special code 3, shortened") << QStringList{"--code-kind", "ozel3", "--group", "BÖLGE"}
                                               << int(BatchClean) << "K3,K4,K5,N1,T1" << QStringList() << done;
    // The kind spelled as the list shows it selects special code 4, so K3 and T1 go; the same
    // "BÖLGE" text under number 3 is left alone.
    QTest::newRow("special code 4, as the list shows it")
        << QStringList{"--code-kind=ÖZEL KOD 4", "--group", "BÖLGE"} << int(BatchClean) << "K1,K2,K4,K5,N1"
        << QStringList() << done;
    // A dry run deletes nothing but logs each customer it would delete, K3 among them.
    QTest::newRow("dry run") << QStringList{"--group", "KURUMSAL", "--dry-run"} << int(BatchClean) << all
                             << QStringList() << "Silinecek : Cari Kodu = K3";
    // An unknown group prints both refusals, logs nothing and deletes nothing.
    QTest::newRow("group not found") << QStringList{"--group", "YOK"} << int(BatchFailed) << all
                                     << QStringList{groupNotFound, noGroup} << QString();
    QTest::newRow("no group") << QStringList() << int(BatchFailed) << all << QStringList{noGroup} << QString();
}

void tst_Batch::customerDeletionByGroupOrSpecialCode()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, left);
    QFETCH(QStringList, messages);
    QFETCH(QString, logLine);
    // Seeds the customers of groups and special codes before the command.
    db->query(test::customersOfGroupsSql);
    writeSettings(db->connectionString());

    QCOMPARE(batch(QStringList{"--batch", "CariSil"} + options), status);
    QCOMPARE(db->query("SELECT string_agg(carikodu, ',' ORDER BY carikodu) FROM tbl_cari"), left);
    QCOMPARE(linesOf(err), messages);
    if (!logLine.isEmpty())
        QVERIFY2(linesOf(out).contains(logLine), qPrintable(out));
    else
        QCOMPARE(out, QString());
}

void tst_Batch::stockBalanceWarehouseAndDate_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QStringList>("messages");

    // "iade depo" finds "İADE DEPO", whose code is 03. The dotted date and the ISO date forms both
    // give the same document date.
    QTest::newRow("warehouse by name, letter case and dots aside")
        << QStringList{"--warehouse", "iade depo", "--date", "15.03.2021"} << int(BatchClean) << "03|2021-03-15"
        << QStringList();
    // "MAGAZA" finds "MAĞAZA", code 02.
    QTest::newRow("warehouse by name without accents") << QStringList{"--warehouse=MAGAZA", "--date=2021-03-15"}
                                                       << int(BatchClean) << "02|2021-03-15" << QStringList();
    // Without --date the document takes today's date, in ISO form as psql prints it.
    QTest::newRow("warehouse by its number, today's date")
        << QStringList{"--warehouse", "1"} << int(BatchClean) << "01|" + QDate::currentDate().toString(Qt::ISODate)
        << QStringList();
    // An unknown warehouse is refused with the list of registered warehouses, numbered.
    QTest::newRow("unknown warehouse") << QStringList{"--warehouse", "ANA DEPO"} << int(BatchFailed) << ""
                                       << QStringList{"Girmiş Olduğunuz Depo Sistemde Kayıtlı Değil.! : ANA DEPO",
                                                      "Kayıtlı Depolar : 1 MERKEZ DEPO, 2 MAĞAZA, 3 İADE DEPO"};
    QTest::newRow("no warehouse") << QStringList() << int(BatchFailed) << "" << QStringList{"Depo Seçimi Yapılmamış.!"};
}

void tst_Batch::stockBalanceWarehouseAndDate()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, documents);
    QFETCH(QStringList, messages);
    // One stock, so the single line of devir.txt has a stock to attach its balance to.
    db->query("INSERT INTO tbl_stok (stokkodu, stokadi) VALUES ('S001', 'UN')");
    writeSettings(db->connectionString());
    // "12,5" uses a decimal comma; the test expects psql to print the stored balance as 12.5000.
    folder->write(QStringLiteral("devir.txt"), "S001;12,5\r\n");

    QCOMPARE(batch(QStringList{"--batch", "StokDevirImport", folder->file(QStringLiteral("devir.txt"))} + options),
             status);
    QCOMPARE(db->query("SELECT coalesce(string_agg(d.depokodu || '|' || m.belgetarihi, ','), '') "
                       "FROM tbl_devir_main m JOIN tbl_depo d ON d.id = m.depo_id"),
             documents);
    QCOMPARE(linesOf(err), messages);
    // Only a clean run is expected to have stored a detail row.
    if (status == BatchClean)
        QCOMPARE(db->query("SELECT bakiye FROM tbl_devir_detay"), QStringLiteral("12.5000"));
}

void tst_Batch::stockPricesPriceType_data()
{
    QTest::addColumn<QString>("setup"); // SQL run before the command
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("prices");
    QTest::addColumn<QStringList>("messages");

    // A second price type whose name matches type 2's, which makes that name ambiguous.
    const QString shared = QStringLiteral("INSERT INTO tbl_fiyat_tip (id, aciklama) VALUES (5, 'SATIŞ FİYATI')");
    // "2. satis fiyati" finds "2. SATIŞ FİYATI", id 3, across letter case and Turkish letters.
    QTest::newRow("price type by name, letter case and accents aside")
        << "" << QStringList{"--price-type", "2. satis fiyati"} << int(BatchClean) << "S001|3|12.5000" << QStringList();
    QTest::newRow("price type by its number")
        << "" << QStringList{"--price-type=4"} << int(BatchClean) << "S001|4|12.5000" << QStringList();
    // The ambiguous name is refused with a request for the number, while the number 5 is accepted.
    QTest::newRow("a name two price types share")
        << shared << QStringList{"--price-type", "Satış Fiyatı"} << int(BatchFailed) << ""
        << QStringList{"Girmiş Olduğunuz Fiyat Tipi Adı Birden Fazla Kayıtta Var. Lütfen Numarasını Yazınız."};
    QTest::newRow("the number of one of them")
        << shared << QStringList{"--price-type", "5"} << int(BatchClean) << "S001|5|12.5000" << QStringList();
    QTest::newRow("unknown price type")
        << "" << QStringList{"--price-type", "PERAKENDE"} << int(BatchFailed) << ""
        << QStringList{
               "Girmiş Olduğunuz Fiyat Tipi Sistemde Kayıtlı Değil.! : PERAKENDE",
               "Kayıtlı Fiyat Tipleri : 1 ALIŞ FİYATI, 2 SATIŞ FİYATI, 3 2. SATIŞ FİYATI, 4 TOPTAN SATIŞ FİYATI"};
    // The list is the one the window's button fills: a price type the list leaves out is not found by its number.
    QTest::newRow("number of an inactive price type")
        << "UPDATE tbl_fiyat_tip SET aktif = false WHERE id = 1" << QStringList{"--price-type", "1"} << int(BatchFailed)
        << ""
        << QStringList{"Girmiş Olduğunuz Fiyat Tipi Sistemde Kayıtlı Değil.! : 1",
                       "Kayıtlı Fiyat Tipleri : 2 SATIŞ FİYATI, 3 2. SATIŞ FİYATI, 4 TOPTAN SATIŞ FİYATI"};
    QTest::newRow("no price type") << "" << QStringList() << int(BatchFailed) << ""
                                   << QStringList{"Fiyat Tipi Seçimi Yapılmamış.!"};
}

void tst_Batch::stockPricesPriceType()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, prices);
    QFETCH(QStringList, messages);
    db->query("INSERT INTO tbl_stok (stokkodu, stokadi) VALUES ('S001', 'UN')");
    if (!setup.isEmpty())
        db->query(setup);
    writeSettings(db->connectionString());
    folder->write(QStringLiteral("fiyat.txt"), "S001;12,5\r\n");

    QCOMPARE(batch(QStringList{"--batch", "StokFiyatImport", folder->file(QStringLiteral("fiyat.txt"))} + options),
             status);
    QCOMPARE(db->query("SELECT coalesce(string_agg(s.stokkodu || '|' || f.fiyat_tip_id || '|' || f.fiyat, ','), '') "
                       "FROM tbl_stok_fiyat f JOIN tbl_stok s ON s.id = f.stok_id"),
             prices);
    QCOMPARE(linesOf(err), messages);
    // The completion line is logged only when the run was clean.
    QCOMPARE(linesOf(out).contains(QStringLiteral("Aktarım Tamamlandı.")), status == BatchClean);
}

void tst_Batch::supplierCodesSupplier_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("logLine"); // one line the log must hold; empty: no log at all

    const QString done = QStringLiteral("Güncelleme Tamamlandı.");
    // Both stocks get the supplier's code from kod.txt, sorted by stock code.
    QTest::newRow("supplier") << QStringList{"--supplier", "T002"} << int(BatchClean) << "S001|T002|F-1,S002|T002|F-2"
                              << QStringList() << done;
    QTest::newRow("supplier after =") << QStringList{"--supplier=T001"} << int(BatchClean)
                                      << "S001|T001|F-1,S002|T001|F-2" << QStringList() << done;
    // An unknown supplier prints nothing to err; the procedure's error reaches the log in out as a
    // "Hata : " line.
    QTest::newRow("unknown supplier") << QStringList{"--supplier", "T999"} << int(BatchFailed) << "" << QStringList()
                                      << "Hata : Cari bulunamadı: T999";
    // A missing --supplier and an empty one are refused alike, before any run.
    QTest::newRow("no supplier") << QStringList() << int(BatchFailed) << ""
                                 << QStringList{"Cari Kodu Bilgisi Boş Geçilemez.!"} << QString();
    QTest::newRow("empty supplier") << QStringList{"--supplier="} << int(BatchFailed) << ""
                                    << QStringList{"Cari Kodu Bilgisi Boş Geçilemez.!"} << QString();
}

void tst_Batch::supplierCodesSupplier()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, stored);
    QFETCH(QStringList, messages);
    QFETCH(QString, logLine);
    // Two suppliers and two stocks, so either supplier can be chosen and both lines of kod.txt
    // find their stock.
    db->query("INSERT INTO tbl_cari (carikodu, cariadi) VALUES ('T001', 'TEDARİKÇİ A'), ('T002', 'TEDARİKÇİ B'); "
              "INSERT INTO tbl_stok (stokkodu, stokadi) VALUES ('S001', 'UN'), ('S002', 'ŞEKER')");
    writeSettings(db->connectionString());
    // Each line holds a stock code and the supplier's code for that stock.
    folder->write(QStringLiteral("kod.txt"), "S001;F-1\r\nS002;F-2\r\n");

    QCOMPARE(batch(QStringList{"--batch", "StokFirmaKod", folder->file(QStringLiteral("kod.txt"))} + options), status);
    QCOMPARE(db->query("SELECT coalesce(string_agg(s.stokkodu || '|' || c.carikodu || '|' || f.firma_stok_kodu, ',' "
                       "ORDER BY s.stokkodu), '') FROM tbl_stok_firma_kodu f JOIN tbl_stok s ON s.id = f.stok_id "
                       "JOIN tbl_cari c ON c.id = f.cari_id"),
             stored);
    QCOMPARE(linesOf(err), messages);
    if (!logLine.isEmpty())
        QVERIFY2(linesOf(out).contains(logLine), qPrintable(out));
    else
        QCOMPARE(out, QString());
}

void tst_Batch::programRunsWithoutDisplayFromItsOwnFolder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("clean file") << cleanFile << int(BatchClean) << "C001|SERVIS,C002|SERVIS"
                                << "Aktarım Tamamlandı.";
    QTest::newRow("failing line") << failingFile << int(BatchFailed) << ""
                                  << "Satır : C002;;2;0";
}

void tst_Batch::programRunsWithoutDisplayFromItsOwnFolder()
{
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, stored);
    QFETCH(QString, logLine);
    // The program reads its settings beside itself, so it runs from a copy in the test's folder; the input file
    // lies in the working folder and is named relative to it.
    const QString program = folder->file(QStringLiteral("kelvra"));
    QVERIFY(QFile::copy(QStringLiteral(KELVRA_EXECUTABLE), program));
    writeSettings(db->connectionString());
    // A separate working folder, so the input file is found only through the working directory.
    QTemporaryDir work;
    QFile input(work.filePath(QStringLiteral("cari.txt")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    // Written as UTF-8 bytes, unlike the legacy-encoded file in customerImport.
    input.write(file.toUtf8());
    input.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removes the platform and display variables, so the program must run with no display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work.path());
    // The tool name in lower case and the file name relative to the working folder.
    process.start(program, {QStringLiteral("--batch"), QStringLiteral("cariimport"), QStringLiteral("cari.txt")});
    // Waits up to 120 s for the program to finish.
    QVERIFY(process.waitForFinished(120000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    // On failure the message carries stdout and stderr both.
    QVERIFY2(linesOf(output).value(0) == u"Cari Aktarımı Başladı" && linesOf(output).contains(logLine),
             qPrintable(output + QString::fromUtf8(process.readAllStandardError())));
    QCOMPARE(customers(), stored);
    // The run saved its inputs beside the program, the file as the window's browse button would name it.
    QCOMPARE(ReadSetting(QStringLiteral("IMPORT"), QStringLiteral("CARIFILENAME")), input.fileName());
}

QTEST_MAIN(tst_Batch)
#include "tst_batch.moc"
