/*
 * Shows an InputPreview in a dialog. The constructor takes the model out of its unique_ptr and
 * makes the dialog its Qt parent, so the model is deleted with the dialog. The two labels read the
 * model's encoding and line texts once, at construction. The table uses a delegate that asks the
 * model for each row's mark and each slot's parameter to colour marked rows and skipped columns.
 */
#include "framework/PreviewDialog.h"

#include "framework/Controls.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace kelvra {

namespace {

// Marked lines in the frame's message colour, the fields of skipped columns in grey.
class PreviewDelegate : public QStyledItemDelegate
{
public:
    PreviewDelegate(const InputPreview* preview, QObject* parent) : QStyledItemDelegate(parent), m_preview(preview) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int slot = index.column() - 1;
        // An invalid index yields an empty QVariant, which converts to 0, the value of Mark::None.
        if (index.data(InputPreview::MarkRole).toInt() != int(InputPreview::Mark::None)) {
            option->palette.setColor(QPalette::Text, QColor(0x80, 0, 0));
            if (index.column() == 0)
                option->font.setBold(true);
        } else if (slot >= 0 && slot < m_preview->slotColumns() && m_preview->slotParameter(slot).isEmpty()) {
            // Only unmarked rows get the grey, taken from the palette's disabled text colour, so a
            // marked row stays red even in a skipped column.
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
        }
    }

private:
    const InputPreview* m_preview;
};

} // namespace

PreviewDialog::PreviewDialog(std::unique_ptr<InputPreview> preview, QWidget* parent)
    : QDialog(parent), m_preview(preview.release())
{
    setObjectName(QStringLiteral("PreviewDialog"));
    setWindowTitle(title());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // From here the dialog owns the model through the parent chain; m_preview is only a non-owning
    // pointer.
    m_preview->setParent(this);

    lblEncoding = boldLabel(QStringLiteral("lblEncoding"), m_preview->encodingText(), this);
    lblLines = boldLabel(QStringLiteral("lblLines"), m_preview->linesText(), this);

    tblPreview = new QTableView(this);
    tblPreview->setObjectName(QStringLiteral("tblPreview"));
    tblPreview->setAccessibleName(title());
    tblPreview->setModel(m_preview);
    // The delegate is parented to the table and holds the model pointer, which lives as long as
    // the dialog.
    tblPreview->setItemDelegate(new PreviewDelegate(m_preview, tblPreview));
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblPreview->setSelectionMode(QAbstractItemView::SingleSelection);
    tblPreview->setAlternatingRowColors(true);
    tblPreview->setWordWrap(false);
    // The default row height is the font height plus 4 pixels.
    tblPreview->verticalHeader()->setDefaultSectionSize(tblPreview->fontMetrics().height() + 4);
    tblPreview->horizontalHeader()->setHighlightSections(false);
    // The clamp below reads the widths this sets, so this call must come first.
    tblPreview->resizeColumnsToContents();
    // A long value does not make its column wider than a third of the window.
    for (int c = 0; c < m_preview->columnCount(); ++c)
        tblPreview->setColumnWidth(c, std::min(tblPreview->columnWidth(c), 250));

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // With autoDefault off, the Close button does not become the default button when it gets
    // focus.
    buttonBox->button(QDialogButtonBox::Close)->setAutoDefault(false);
    // Close has the reject role, so it and Escape both end the dialog through reject.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* info = new QHBoxLayout;
    info->addWidget(lblEncoding);
    info->addStretch();
    info->addWidget(lblLines);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(info);
    layout->addWidget(tblPreview, 1);
    layout->addWidget(buttonBox);
    resize(760, 480);
}

// The defaulted destructor leaves the model to Qt, which deletes it as the dialog's child.
PreviewDialog::~PreviewDialog() = default;

} // namespace kelvra
