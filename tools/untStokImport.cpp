/*
 * Sets up the stock import window and its ImportProfile. All profile callbacks share one StokRun
 * through a shared_ptr. beforeColumns clears the too-long flag and sends a non-blank Tartılı flag.
 * columnValue records the code and name and flags a stock code or barcode longer than 20
 * characters. skipLine turns that flag into a log text. beforeExecute sends @ISNOUPDATE and
 * attaches the code and name to the line, and afterExecute logs a stock left unchanged when the
 * procedure returns -2. The Tartılı edit and the no-update checkbox are saved under the IMPORT
 * section.
 */
#include "tools/untStokImport.h"

#include "framework/untGeneral.h"

#include <memory>

namespace kelvra {

TfrmStokImport* frmStokImport = nullptr;

namespace {

const QString section = QStringLiteral("IMPORT");

ToolDefinition definition()
{
    ToolDefinition d;
    d.name = QStringLiteral("StokImport");
    d.caption = QStringLiteral("Stok Aktarımı");
    d.clientSize = {299, 684};
    d.fileNameKey = QStringLiteral("STOKFILENAME");
    d.layoutFile = QStringLiteral("STOKLIST.FMT");
    d.numberSymbols = true;
    d.startCaption = QStringLiteral("Stok Aktarımına Başla");
    d.defaultLayout = {
        {QStringLiteral("STOK KODU"), QStringLiteral("@STOKKODU"), true},
        {QStringLiteral("BARKOD"), QStringLiteral("@BARKOD"), false},
        {QStringLiteral("STOK ADI"), QStringLiteral("@STOKADI"), true},
        {QStringLiteral("KISA ADI"), QStringLiteral("@KISAADI"), false},
        {QStringLiteral("TOPTAN KDV"), QStringLiteral("@TOPTANKDV"), false},
        {QStringLiteral("PERAKENDE KDV"), QStringLiteral("@PERAKENDEKDV"), true},
        {QStringLiteral("DEPARTMAN NO"), QStringLiteral("@DEPTNO"), false},
        {QStringLiteral("TARTILI"), QStringLiteral("@TARTILI"), false},
        {QStringLiteral("BIRIM1"), QStringLiteral("@BIRIM1"), true},
        {QStringLiteral("BIRIM2"), QStringLiteral("@BIRIM2"), false},
        {QStringLiteral("BIRIM ÇARPAN 2"), QStringLiteral("@BIRIMCARPAN2"), false},
        {QStringLiteral("BIRIM 3"), QStringLiteral("@BIRIM3"), false},
        {QStringLiteral("BIRIM ÇARPAN 3"), QStringLiteral("@BIRIMCARPAN3"), false},
        {QStringLiteral("GRUP NO"), QStringLiteral("@GRUPNO"), false},
        {QStringLiteral("GRAMAJ"), QStringLiteral("@GRAMAJ"), false},
        {QStringLiteral("KAR %"), QStringLiteral("@KARYUZDE"), false},
        {QStringLiteral("MASRAF %"), QStringLiteral("@MASRAFYUZDE"), false},
        {QStringLiteral("VADE"), QStringLiteral("@VADE"), false},
        {QStringLiteral("PLUNO"), QStringLiteral("@PLUNO"), false},
        {QStringLiteral("TAKSİT SAYISI"), QStringLiteral("@TAKSITSAYISI"), false},
        {QStringLiteral("ALIŞ FİYATI"), QStringLiteral("@ALISFIYATI"), false},
        {QStringLiteral("SATIŞ FİYATI"), QStringLiteral("@SATISFIYATI"), false},
        {QStringLiteral("2. SATIŞ FİYATI"), QStringLiteral("@SATISFIYATI2"), false},
        {QStringLiteral("AÇIKLAMA"), QStringLiteral("@ACIKLAMA"), false},
        {QStringLiteral("RESİM YOLU"), QStringLiteral("@RESIM"), false},
        {QStringLiteral("AKTİF"), QStringLiteral("@AKTIF"), false},
        {QStringLiteral("DETAYNO"), QStringLiteral("@DETAYNO"), false},
    };
    return d;
}

// Blank when nothing but blanks and control characters is left after trimming them from both ends.
bool isBlank(const QString& text)
{
    // Any character above the space code point makes the text non-blank; for example "2" in " 27 "
    // does. An empty string counts as blank.
    for (const QChar c : text)
        if (c.unicode() > ' ')
            return false;
    return true;
}

// What one run remembers: the too-long flag of the current line, and the stock code and name last bound (kept
// from line to line, so a line without them names those of an earlier one).
struct StokRun
{
    // Set by columnValue and cleared at the start of every line by beforeColumns, so one line's
    // long code never marks the next line.
    bool tooLong = false;
    QString stokKodu;
    QString stokAdi;
};

const QString stokKoduParameter = QStringLiteral("@STOKKODU");
const QString barkodParameter = QStringLiteral("@BARKOD");
const QString stokAdiParameter = QStringLiteral("@STOKADI");
// A code of exactly 20 characters passes; 21 or more mark the line as too long.
constexpr int longestCode = 20;
// The procedure return value that afterExecute reports as an existing stock that was not updated.
constexpr qint32 existsUnchanged = -2;

} // namespace

// Only the low byte of the parsed integer counts. "1" gives true, "0" and "256" give false, and
// text that is not a number gives false.
bool noUpdateFromSetting(const QString& value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && (number & 0xFF) != 0;
}

ImportProfile stokImportProfile(StokImportInputs inputs)
{
    ImportProfile profile;
    profile.mandatory = {
        {stokKoduParameter, QStringLiteral("@PERAKENDEKDV"), stokAdiParameter},
        false,
        QStringLiteral("Stok Kodu, Stok Adı, Perakende KDV Alanları İşaretlenmesi Zorunlu Alanlardır.!")};
    profile.confirmation = QStringLiteral("Stok Aktarımına Başlamak İstiyor musunuz?");
    profile.startText = QStringLiteral("Stok Aktarımı Başladı");
    profile.procedure = QStringLiteral("SP_STOK_MAIN_INSERT_FRANCHISE;1");
    profile.numeric = [](const QString& parameter) { return parameter.contains(QLatin1String("FIYAT")); };

    // One StokRun for each built profile. afterBegin resets it, so a new run does not inherit the
    // previous run's flag, code or name.
    auto run = std::make_shared<StokRun>();
    profile.afterBegin = [run](ImportRun&) { *run = StokRun(); };
    profile.fixedParameters = {QStringLiteral("@TARTILIFLAG"), QStringLiteral("@ISNOUPDATE")};
    // The edit is read anew on every line; blank, it sends nothing and the procedure's default applies.
    profile.beforeColumns = [run, flag = inputs.tartiliFlag](LineContext& line) {
        run->tooLong = false;
        const QString tartiliFlag = flag();
        // The flag is sent as typed, surrounding blanks included; only an edit holding nothing but
        // blanks or control characters is left out.
        if (!isBlank(tartiliFlag))
            line.spDo.setText(QStringLiteral("@TARTILIFLAG"), tartiliFlag);
    };
    profile.columnValue = [run](LineContext&, const QString& parameter, QString& value) {
        // The flag is only ever set here, never cleared. One over-long stock code or barcode, for
        // example 25 characters, marks the whole line.
        if ((parameter == stokKoduParameter || parameter == barkodParameter) && value.size() > longestCode)
            run->tooLong = true;
        if (parameter == stokKoduParameter)
            run->stokKodu = value;
        else if (parameter == stokAdiParameter)
            run->stokAdi = value;
    };
    // Acted on only once every column is bound, so the log line names this line's code and name.
    profile.skipLine = [run](LineContext&) {
        if (!run->tooLong)
            return QString();
        return QStringLiteral("STOK KODU : ") + run->stokKodu + QStringLiteral(" STOKADI : ") + run->stokAdi +
               QStringLiteral(" İSİMLİ STOK 20 HANEDEN UZUN STOK KODU YADA BARKODUNDAN DOLAYI İÇERİ ALINAMADI");
    };
    // The code and name go with the line: its return value may be read after later lines were bound.
    profile.beforeExecute = [run, noUpdate = inputs.noUpdate](LineContext& line) {
        // The checkbox is read again on every line, the same way the Tartılı edit is.
        line.spDo.setBool(QStringLiteral("@ISNOUPDATE"), noUpdate());
        // Stored as a list: afterExecute reads index 0 as the code and index 1 as the name, and
        // value() gives an empty string if an entry is missing.
        line.data = QStringList{run->stokKodu, run->stokAdi};
    };
    profile.afterExecute = [](LineContext& line) {
        // Only -2 is acted on here; any other return value logs nothing.
        if (line.spDo.readInt32(QStringLiteral("@RETURN_VALUE")) == existsUnchanged) {
            const QStringList names = line.data.toStringList();
            line.run.host().log(QStringLiteral("STOK KODU : ") + names.value(0) + QStringLiteral(" STOKADI : ") +
                                names.value(1) + QStringLiteral(" İSİMLİ STOK MEVCUT OLDUĞUNDAN DOLAYI GÜNCELLENMEDİ"));
        }
    };
    return profile;
}

TfrmStokImport::TfrmStokImport(QWidget* parent) : ToolWindow(definition(), parent)
{
    edtTart = new QLineEdit(this);
    edtTart->setObjectName(QStringLiteral("edtTart"));
    sLabel1 = makeLabel(QStringLiteral("sLabel1"), QStringLiteral("Tartılı Flag"));
    sLabel1->setBuddy(edtTart);
    sLabel2 = makeLabel(QStringLiteral("sLabel2"), QStringLiteral("Örn.: 27,29"));
    addRow(RowAnchor::AfterFileName, {{sLabel1, 8, 81}, {edtTart, 89, 100}, {sLabel2, 196, 100}});

    chkStokUpdate = new QCheckBox(QStringLiteral("Stok Mevcut İse Güncelleme Yapılmasın"), this);
    chkStokUpdate->setObjectName(QStringLiteral("chkStokUpdate"));
    QFont bold = chkStokUpdate->font();
    bold.setBold(true);
    chkStokUpdate->setFont(bold);
    addRow(RowAnchor::AfterSymbols, {{chkStokUpdate, 8, 288, 17}}, 21);

    setTabChain({edtConnStr, edtFileName, edtTart, edtUserCode, edtOndalik, edtBasamak, chkStokUpdate, btnUp, btnDown,
                 lstFields, btnStart, btnClose, mMoLog});
    // Both callbacks read the widgets when called, so the profile sees their current values on
    // each line.
    profile =
        stokImportProfile({[this]() { return edtTart->text(); }, [this]() { return chkStokUpdate->isChecked(); }});
}

void TfrmStokImport::loadSettingsAfterFileName()
{
    edtTart->setText(ReadSetting(section, QStringLiteral("TARTILI")));
}

void TfrmStokImport::loadSettingsAfterSymbols()
{
    // The checkbox is stored as "1" or "0", and noUpdateFromSetting reads these back as checked
    // and unchecked. Any other stored integer counts as checked when its low byte is non-zero.
    chkStokUpdate->setChecked(noUpdateFromSetting(ReadSetting(section, QStringLiteral("STOKNOUPDATE"))));
}

void TfrmStokImport::saveSettingsAfterFileName()
{
    // The edit text is stored unchanged under IMPORT/TARTILI, blanks included, and loaded back the
    // same way.
    WriteSetting(section, QStringLiteral("TARTILI"), edtTart->text());
}

void TfrmStokImport::saveSettingsAfterSymbols()
{
    WriteSetting(section, QStringLiteral("STOKNOUPDATE"),
                 chkStokUpdate->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace kelvra
