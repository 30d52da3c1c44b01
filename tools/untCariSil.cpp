/*
 * Sets up the Cari deletion tool. It builds a window definition with a caption, a client size and
 * a start-button text, and a DeletionProfile. The profile names the stored procedures for group
 * lists, special-code lists, row listing and row deletion, the CARIKODU field and @CARIKODU
 * parameter that carry each code, and the texts for start, list failure, no rows, delete failure
 * and dry-run rows. The constructor passes both to the DeletionWindow base.
 */
#include "tools/untCariSil.h"

namespace kelvra {

TfrmCariSil* frmCariSil = nullptr;

namespace {

ToolDefinition definition()
{
    ToolDefinition d;
    d.name = QStringLiteral("CariSil");
    d.caption = QStringLiteral("Cari Silme");
    d.clientSize = {299, 395};
    d.startCaption = QStringLiteral("Cari Silme İşlemine Başla");
    return d;
}

} // namespace

DeletionProfile cariSilProfile()
{
    DeletionProfile profile;
    profile.groupProcedure = QStringLiteral("SP_CARI_GRUP_LIST;1");
    profile.specialCodeProcedure = QStringLiteral("SP_OZEL_KOD_CARI_LIST;1");
    profile.listProcedure = QStringLiteral("SP_CARI_MAIN_IMPORT_LIST;1");
    profile.deleteProcedure = QStringLiteral("SP_CARI_MAIN_IMPORT_DELETE;1");
    profile.codeField = QStringLiteral("CARIKODU");
    profile.codeParameter = QStringLiteral("@CARIKODU");
    profile.startText = QStringLiteral("Cari Silme İşlemi Başladı");
    profile.listFailedText = QStringLiteral("Cari Listelemede Hata :");
    profile.noRowsText = QStringLiteral("Gruba Atanmış Silinecek Cari Kaydı Bulunamadı");
    profile.deleteFailedText = QStringLiteral("Hata : Cari Kodu = ");
    profile.dryRunRowText = QStringLiteral("Silinecek : Cari Kodu = ");
    return profile;
}

TfrmCariSil::TfrmCariSil(QWidget* parent) : DeletionWindow(definition(), cariSilProfile(), parent) {}

} // namespace kelvra
