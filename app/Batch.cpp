#include "app/Batch.h"

#include "framework/Controls.h"
#include "framework/DeletionWindow.h"
#include "framework/MessageBoxes.h"
#include "framework/ToolWindow.h"
#include "tools/PickList.h"
#include "tools/untCariDevirImport.h"
#include "tools/untCariImport.h"
#include "tools/untCariPlakaImport.h"
#include "tools/untCariSil.h"
#include "tools/untHesapPlaniImport.h"
#include "tools/untKrediKartImport.h"
#include "tools/untModelImport.h"
#include "tools/untStokDevirImport.h"
#include "tools/untStokFirmaKod.h"
#include "tools/untStokFiyatImport.h"
#include "tools/untStokGramajImport.h"
#include "tools/untStokImport.h"
#include "tools/untStokMenseiImport.h"
#include "tools/untStokPluImport.h"
#include "tools/untStokSil.h"
#include "tools/untStokisim.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTextStream>
#include <memory>
#include <vector>

namespace kelvra {

namespace {

// A tool as the batch mode knows it: made bare (its name, caption and controls, nothing read) or opened as the
// main window opens it (settings and layout file read).
struct BatchTool
{
    ToolWindow* (*make)();
    ToolWindow* (*open)();
};

template <class W, W** reference> BatchTool tool()
{
    return {[]() -> ToolWindow* { return new W(); }, []() -> ToolWindow* { return ToolWindow::create<W>(reference); }};
}

// In the main window's tab order, the PLU window, which has no button there, last.
const std::vector<BatchTool>& tools()
{
    static const std::vector<BatchTool> list = {
        tool<TfrmStokImport, &frmStokImport>(),
        tool<TfrmStokFiyatImport, &frmStokFiyatImport>(),
        tool<TfrmStokDevirImport, &frmStokDevirImport>(),
        tool<TfrmStokisim, &frmStokisim>(),
        tool<TfrmStokSil, &frmStokSil>(),
        tool<TfrmCariImport, &frmCariImport>(),
        tool<TfrmCariDevirImport, &frmCariDevirImport>(),
        tool<TfrmKrediKartImport, &frmKrediKartImport>(),
        tool<TfrmStokFirmaKod, &frmStokFirmaKod>(),
        tool<TfrmCariSil, &frmCariSil>(),
        tool<TfrmCariPlakaImport, &frmCariPlakaImport>(),
        tool<TfrmHesapPlaniImport, &frmHesapPlaniImport>(),
        tool<TfrmStokGramajImport, &frmStokGramajImport>(),
        tool<TfrmStokMenseiImport, &frmStokMenseiImport>(),
        tool<TfrmModelImport, &frmModelImport>(),
        tool<TfrmStokPluImport, &frmStokPluImport>(),
    };
    return list;
}

// A name as a technician types it on a terminal: letter case, the dots of the Turkish i's, the other accents and
// runs of blanks aside ("Mağaza", "MAGAZA" and "mağaza " name one entry, "Stokİsim" the unit untStokisim).
QString foldName(const QString& text)
{
    QString folded;
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    return folded.toUpper().simplified();
}

// The controls behind the tool options.
DateEdit* dateEditOf(ToolWindow* w)
{
    if (auto* cariDevir = qobject_cast<TfrmCariDevirImport*>(w))
        return cariDevir->edtTarih;
    if (auto* stokDevir = qobject_cast<TfrmStokDevirImport*>(w))
        return stokDevir->edtTarih;
    if (auto* plaka = qobject_cast<TfrmCariPlakaImport*>(w))
        return plaka->edtTarih;
    return nullptr;
}

QLineEdit* supplierEditOf(ToolWindow* w)
{
    auto* firmaKod = qobject_cast<TfrmStokFirmaKod*>(w);
    return firmaKod ? firmaKod->edtCariKodu : nullptr;
}

bool hasDate(ToolWindow* w)
{
    return dateEditOf(w) != nullptr;
}
bool hasWarehouse(ToolWindow* w)
{
    return qobject_cast<TfrmStokDevirImport*>(w) != nullptr;
}
bool hasPriceType(ToolWindow* w)
{
    return qobject_cast<TfrmStokFiyatImport*>(w) != nullptr;
}
bool hasSupplier(ToolWindow* w)
{
    return supplierEditOf(w) != nullptr;
}
bool isDeletion(ToolWindow* w)
{
    return qobject_cast<DeletionWindow*>(w) != nullptr;
}

struct BatchOption
{
    QString name;
    QString value; // the placeholder of its value; empty for a switch
    QString help;
    bool (*applies)(ToolWindow*) = nullptr; // the windows it is for; nullptr: every window
};

const QString optDryRun = QStringLiteral("--dry-run");
const QString optConn = QStringLiteral("--conn");
const QString optUser = QStringLiteral("--user");
const QString optDate = QStringLiteral("--date");
const QString optWarehouse = QStringLiteral("--warehouse");
const QString optPriceType = QStringLiteral("--price-type");
const QString optSupplier = QStringLiteral("--supplier");
const QString optCodeKind = QStringLiteral("--code-kind");
const QString optGroup = QStringLiteral("--group");
const QString optForce = QStringLiteral("--force");
const QString optHelp = QStringLiteral("--help");
const QString optBatch = QStringLiteral("--batch");

const QList<BatchOption>& batchOptions()
{
    static const QList<BatchOption> specs = {
        {optDryRun, {}, QStringLiteral("Deneme (Yazmadan): her satır denenir, veri tabanına hiçbir şey yazılmaz")},
        {optConn, QStringLiteral("METİN"), QStringLiteral("Veri Tabanı bağlantı metni; verilmezse Kelvra.ini'deki")},
        {optUser, QStringLiteral("KOD"), QStringLiteral("Kullanıcı Kodu; verilmezse Kelvra.ini'deki")},
        {optDate, QStringLiteral("TARİH"), QStringLiteral("Devir Tarihi: %1 ya da %2; verilmezse bugün"), hasDate},
        {optWarehouse, QStringLiteral("AD|NO"), QStringLiteral("Depo Adı ya da numarası"), hasWarehouse},
        {optPriceType, QStringLiteral("AD|NO"), QStringLiteral("Fiyat Tipi adı ya da numarası"), hasPriceType},
        {optSupplier, QStringLiteral("KOD"), QStringLiteral("Cari Kodu"), hasSupplier},
        {optCodeKind, QStringLiteral("TÜR"),
         QStringLiteral("Grup / Özel Kod: GRUP (varsayılan) ya da OZEL1 ... OZEL10"), isDeletion},
        {optGroup, QStringLiteral("AD"), QStringLiteral("Grup Adı (grup ya da özel kod)"), isDeletion},
        {optForce, {}, QStringLiteral("Yordamda bulunmayan parametreler olsa da devam eder")},
        {optHelp, {}, QStringLiteral("Bu yardım")},
    };
    return specs;
}

const BatchOption* findOption(const QString& name)
{
    for (const BatchOption& option : batchOptions())
        if (option.name == name)
            return &option;
    return nullptr;
}

struct UsageError
{
    QString text;
};

struct Command
{
    bool batch = false;
    bool help = false;
    bool dryRun = false;
    bool force = false;
    QStringList positional; // TOOL, FILE
    QHash<QString, QString> values;

    bool has(const QString& option) const { return values.contains(option); }
    QString value(const QString& option) const { return values.value(option); }
};

// "--name value" and "--name=value"; after "--" every argument is a name (a file whose name starts with "-").
Command parse(const QStringList& arguments)
{
    Command command;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            command.positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = argument;
        QString value;
        bool valueGiven = false;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (argument.startsWith(QLatin1String("--")) && equals > 2) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
            valueGiven = true;
        }
        if (name == QLatin1String("-h"))
            name = optHelp;
        const BatchOption* option = findOption(name);
        const bool takesValue = option && !option->value.isEmpty();
        if (takesValue) {
            if (!valueGiven) {
                if (i + 1 >= arguments.size())
                    throw UsageError{QStringLiteral("Seçeneğin Değeri Eksik : ") + name};
                value = arguments[++i];
            }
            command.values.insert(name, value);
        } else if ((option || name == optBatch) && !valueGiven) {
            command.batch |= name == optBatch;
            command.help |= name == optHelp;
            command.dryRun |= name == optDryRun;
            command.force |= name == optForce;
        } else {
            throw UsageError{QStringLiteral("Bilinmeyen Seçenek : ") + argument};
        }
    }
    return command;
}

// The tool a TOOL argument names, with a bare window of it to look at.
struct FoundTool
{
    const BatchTool* tool = nullptr;
    std::unique_ptr<ToolWindow> bare;
};

FoundTool findTool(const QString& name)
{
    const QString wanted = foldName(name);
    for (const BatchTool& t : tools()) {
        std::unique_ptr<ToolWindow> bare(t.make());
        if (foldName(bare->toolDefinition().name) == wanted)
            return {&t, std::move(bare)};
    }
    return {};
}

// The date as the window's date edit shows it, or in the ISO form; an invalid one, or one the edit cannot hold,
// is a null date.
QDate parseDate(const QString& text, const DateEdit& edit)
{
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed, DateEdit::displayFormatFor(QLocale()));
    if (!date.isValid())
        date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid() || date < edit.minimumDate() || date > edit.maximumDate())
        return {};
    return date;
}

// The code kind as typed: the list's own text ("ÖZEL KOD 3"), shortened ("GRUP", "OZEL3"), or its place in the
// list (0 the group, 1 to 10 the special codes); -1 for none of them.
int codeKindIndex(const QComboBox& list, const QString& text)
{
    const auto key = [](const QString& s) {
        return foldName(s).remove(QLatin1Char(' ')).remove(QLatin1String("KODU")).remove(QLatin1String("KOD"));
    };
    const QString typed = key(text);
    bool isNumber = false;
    const int number = typed.toInt(&isNumber);
    if (isNumber)
        return number >= 0 && number < list.count() ? number : -1;
    for (int i = 0; i < list.count(); ++i)
        if (key(list.itemText(i)) == typed)
            return i;
    return -1;
}

// The message boxes of the batch mode. Every text a box would show is printed. The run's own confirmation is
// answered Yes: the command is the technician's request to start. The question on parameters the procedure lacks
// is answered as --force says; any other question No.
class BatchBoxes final : public MessageBoxes
{
public:
    BatchBoxes(QTextStream& err, bool force) : m_err(err), m_force(force), m_previous(&messageBoxes())
    {
        setMessageBoxes(this);
    }
    ~BatchBoxes() override { setMessageBoxes(m_previous); }
    BatchBoxes(const BatchBoxes&) = delete;
    BatchBoxes& operator=(const BatchBoxes&) = delete;

    void message(QWidget*, const QString& text) override { print(text); }
    void error(QWidget*, const QString& text) override { print(text); }
    bool confirm(QWidget*, const QString& text) override
    {
        if (text.endsWith(u"Başlamak İstiyor musunuz?"))
            return true;
        if (text.startsWith(u"Yordamda Bulunmayan Parametreler")) {
            print(text);
            print(m_force ? QStringLiteral("Cevap : Evet (--force)")
                          : QStringLiteral("Cevap : Hayır (Devam Etmek İçin --force Verilmeli)"));
            return m_force;
        }
        print(text);
        print(QStringLiteral("Cevap : Hayır"));
        return false;
    }

    // How many texts have been printed so far.
    int shown() const { return m_shown; }

private:
    void print(const QString& text)
    {
        ++m_shown;
        m_err << text << Qt::endl;
    }

    QTextStream& m_err;
    bool m_force;
    MessageBoxes* m_previous;
    int m_shown = 0;
};

struct PickTexts
{
    QString kind;   // "Depo"
    QString plural; // "Depolar"
};

// Fills a pick list as its button does, then picks the entry the technician named: by its name as the list shows
// it, else by its number (the ID the entry carries). False, with the reason printed, when the list could not be
// filled or no entry or several fit.
bool pickEntry(ToolWindow& window, PickList& list, const std::function<void()>& fill, const QString& wanted,
               const PickTexts& texts, const BatchBoxes& boxes)
{
    const int shownBefore = boxes.shown();
    guarded(&window, fill);
    if (boxes.shown() != shownBefore)
        return false;
    QList<int> byName;
    for (int i = 0; i < list.count(); ++i)
        if (foldName(list.itemText(i)) == foldName(wanted))
            byName << i;
    if (byName.size() > 1) {
        showMessage(&window, QStringLiteral("Girmiş Olduğunuz %1 Adı Birden Fazla Kayıtta Var. Lütfen Numarasını "
                                            "Yazınız.")
                                 .arg(texts.kind));
        return false;
    }
    int index = byName.value(0, -1);
    bool isNumber = false;
    const qint32 id = wanted.trimmed().toInt(&isNumber);
    for (int i = 0; index < 0 && isNumber && i < list.count(); ++i)
        if (list.entryID(i)->fID == id)
            index = i;
    if (index < 0) {
        QString text = QStringLiteral("Girmiş Olduğunuz %1 Sistemde Kayıtlı Değil.! : %2").arg(texts.kind, wanted);
        QStringList entries;
        for (int i = 0; i < list.count(); ++i)
            entries << QString::number(list.entryID(i)->fID) + QLatin1Char(' ') + list.itemText(i);
        if (!entries.isEmpty())
            text += QStringLiteral("\nKayıtlı %1 : ").arg(texts.plural) + entries.join(QStringLiteral(", "));
        showMessage(&window, text);
        return false;
    }
    list.setCurrentIndex(index);
    return true;
}

// The file as the window's browse button would put it in the edit: absolute, in the system's notation.
QString fileArgument(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

int statusOf(const std::optional<RunSummary>& run)
{
    // Lines a tool's own check skipped were not written either.
    if (run && run->completed && run->failed == 0 && run->tooLong == 0)
        return BatchClean;
    return BatchFailed;
}

int runCommand(const Command& command, QTextStream& out, QTextStream& err)
{
    if (command.help) {
        out << batchHelp() << Qt::flush;
        return BatchClean;
    }
    if (!command.batch)
        throw UsageError{QStringLiteral("--batch Seçeneği Verilmemiş.!")};
    if (command.positional.isEmpty())
        throw UsageError{QStringLiteral("Araç Adı Verilmemiş.!")};

    // Everything the command line says is checked on a bare window, before anything is read or connected.
    FoundTool found = findTool(command.positional[0]);
    if (!found.tool)
        throw UsageError{QStringLiteral("Bilinmeyen Araç : ") + command.positional[0]};
    ToolWindow* bare = found.bare.get();
    const QString name = bare->toolDefinition().name;
    const bool takesFile = !bare->toolDefinition().fileNameKey.isEmpty();
    if (takesFile && command.positional.size() < 2)
        throw UsageError{QStringLiteral("Dosya Adı Verilmemiş.!")};
    const qsizetype positionals = takesFile ? 2 : 1;
    if (command.positional.size() > positionals)
        throw UsageError{QStringLiteral("Fazla Bağımsız Değişken : ") + command.positional[positionals]};
    for (const BatchOption& option : batchOptions())
        if (option.applies && command.has(option.name) && !option.applies(bare))
            throw UsageError{QStringLiteral("%1 Seçeneği %2 Aracında Kullanılmaz.!").arg(option.name, name)};
    QDate date;
    if (command.has(optDate)) {
        date = parseDate(command.value(optDate), *dateEditOf(bare));
        if (!date.isValid())
            throw UsageError{QStringLiteral("Geçersiz Tarih : ") + command.value(optDate)};
    }
    int codeKind = -1;
    if (command.has(optCodeKind)) {
        codeKind = codeKindIndex(*qobject_cast<DeletionWindow*>(bare)->cbxGrupOzelKod, command.value(optCodeKind));
        if (codeKind < 0)
            throw UsageError{QStringLiteral("Geçersiz Grup / Özel Kod Türü : ") + command.value(optCodeKind)};
    }
    found.bare.reset();

    BatchBoxes boxes(err, command.force);
    std::unique_ptr<ToolWindow> window(found.tool->open());
    // The window would open all the same, but with its default layout: a run of it would read the file's columns
    // in an order nobody chose.
    if (boxes.shown() > 0)
        return BatchFailed;
    window->logObserver = [&out](const QString& text) { out << text << Qt::endl; };

    if (command.has(optConn))
        window->edtConnStr->setText(command.value(optConn));
    if (command.has(optUser))
        window->edtUserCode->setText(command.value(optUser));
    if (takesFile)
        window->edtFileName->setText(fileArgument(command.positional[1]));
    window->chkDeneme->setChecked(command.dryRun);
    if (date.isValid())
        dateEditOf(window.get())->setDate(date);
    if (command.has(optSupplier))
        supplierEditOf(window.get())->setText(command.value(optSupplier));
    if (auto* deletion = qobject_cast<DeletionWindow*>(window.get())) {
        // The kind first: choosing it empties the name, as in the window.
        if (codeKind >= 0)
            deletion->cbxGrupOzelKod->setCurrentIndex(codeKind);
        if (command.has(optGroup)) {
            deletion->edtGrupOzelKod->setText(command.value(optGroup));
            // Leaving the name edit looks the name up.
            guarded(deletion, [deletion]() { deletion->edtGrupOzelKodExit(); });
        }
    }
    if (auto* stokDevir = qobject_cast<TfrmStokDevirImport*>(window.get()); stokDevir && command.has(optWarehouse)) {
        if (!pickEntry(
                *stokDevir, *stokDevir->cbxDepo, [stokDevir]() { stokDevir->btnDepoClick(); },
                command.value(optWarehouse), {QStringLiteral("Depo"), QStringLiteral("Depolar")}, boxes))
            return BatchFailed;
    }
    if (auto* stokFiyat = qobject_cast<TfrmStokFiyatImport*>(window.get()); stokFiyat && command.has(optPriceType)) {
        if (!pickEntry(
                *stokFiyat, *stokFiyat->cbxFiyatTip, [stokFiyat]() { stokFiyat->btnFiyatTipClick(); },
                command.value(optPriceType), {QStringLiteral("Fiyat Tipi"), QStringLiteral("Fiyat Tipleri")}, boxes))
            return BatchFailed;
    }

    guarded(window.get(), [&window]() { window->btnStartClick(); });
    return statusOf(window->lastRun);
}

} // namespace

bool isBatchCommand(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            break;
        if (argument == "--batch" || argument == "--help" || argument == "-h")
            return true;
    }
    return false;
}

int runBatch(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    try {
        return runCommand(parse(arguments), out, err);
    } catch (const UsageError& e) {
        err << e.text << QStringLiteral("\n\n") << batchHelp() << Qt::flush;
        return BatchUsage;
    }
}

QString batchHelp()
{
    std::vector<std::unique_ptr<ToolWindow>> windows;
    for (const BatchTool& t : tools())
        windows.emplace_back(t.make());

    QString text = QStringLiteral(
        "Kullanım:\n"
        "  kelvra --batch ARAÇ DOSYA [seçenekler]\n"
        "  kelvra --batch CariSil|StokSil --group AD [seçenekler]\n"
        "  kelvra --help\n"
        "\n"
        "Aracı penceresini açmadan çalıştırır. Bağlantı metni, kullanıcı kodu ve ondalık ve basamak simgeleri\n"
        "programın klasöründeki Kelvra.ini dosyasından, alan düzeni aracın düzen dosyasından okunur; denetimler,\n"
        "iletiler ve aktarım penceredekiyle aynıdır. Başlama sorusu Evet ile cevaplanır; başlayan çalışma, pencerede\n"
        "olduğu gibi, girdileri Kelvra.ini ve düzen dosyasına yazar.\n"
        "\n"
        "Araçlar (ARAÇ, büyük/küçük harf fark etmez):\n");
    for (const auto& w : windows)
        text += QStringLiteral("  ") + w->toolDefinition().name.leftJustified(18) + w->toolDefinition().caption +
                QLatin1Char('\n');

    text += QStringLiteral("\nSeçenekler:\n");
    const QDate example(2020, 4, 27);
    for (const BatchOption& option : batchOptions()) {
        QString usage = option.name;
        if (!option.value.isEmpty())
            usage += QLatin1Char(' ') + option.value;
        QString help = option.help;
        if (option.name == optDate)
            help = help.arg(example.toString(DateEdit::displayFormatFor(QLocale())), example.toString(Qt::ISODate));
        text += QStringLiteral("  ") + usage.leftJustified(20) + QLatin1Char(' ') + help + QLatin1Char('\n');
        if (option.applies) {
            QStringList names;
            for (const auto& w : windows)
                if (option.applies(w.get()))
                    names << w->toolDefinition().name;
            text += QString(23, QLatin1Char(' ')) + QLatin1Char('(') + names.join(QStringLiteral(", ")) +
                    QStringLiteral(")\n");
        }
    }

    text += QStringLiteral(
        "\n"
        "Günlük satırları zaman damgası olmadan standart çıktıya, iletiler ve sorular standart hataya yazılır.\n"
        "\n"
        "Çıkış durumu:\n"
        "  0  Bütün satırlar yazıldı (--dry-run: hatalı satır yok)\n"
        "  1  Çalışma satırlara varmadı (reddedilen denetim, bağlantı hatası, Hayır cevabı), başarısız oldu\n"
        "     ya da hatalı veya atlanan satır var\n"
        "  2  Kullanım hatası: bilinmeyen araç ya da seçenek, eksik dosya adı, okunamayan seçenek değeri\n");
    return text;
}

} // namespace kelvra
