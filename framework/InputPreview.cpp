/*
 * Builds a table model of how a run will see the first lines of a decoded text file. setInput
 * pairs each checked layout item with the next name in the parameter order, splits each shown line
 * into fields, marks empty lines and lines with more fields than slots, and converts every bound
 * field with columnText. Everything is built in locals first and moved into the members inside one
 * model reset. Column 0 is the mark, then one column per slot, then the extra columns; cellText,
 * data and headerData all map a column to slot = column - 1.
 */
#include "framework/InputPreview.h"

namespace kelvra {

InputPreview::InputPreview(QObject* parent) : QAbstractTableModel(parent) {}

QString InputPreview::markText(Mark mark)
{
    switch (mark) {
    case Mark::None:
        return {};
    case Mark::ExtraFields:
        return QStringLiteral("Fazla Alan");
    case Mark::EmptyLine:
        return QStringLiteral("Boş Satır");
    }
    return {};
}

QString InputPreview::skippedHeader() { return QStringLiteral("(Atlanır)"); }
QString InputPreview::extraHeader() { return QStringLiteral("(Fazla)"); }
QString InputPreview::markHeader() { return QStringLiteral("Durum"); }

QString InputPreview::encodingText() const { return QStringLiteral("Kodlama : ") + encodingName(m_encoding); }

QString InputPreview::linesText() const
{
    const QString lines = QStringLiteral("Satır : %1 / %2").arg(m_rows.size()).arg(m_fileLines);
    return m_cutAtNul ? lines + QStringLiteral("   Uyarı : Dosyada NUL Karakteri Var, Sonrası Okunmadı.") : lines;
}

void InputPreview::load(const QString& path, const Setup& setup) { setInput(readTextFile(path), setup); }

void InputPreview::setInput(const TextFile& file, const Setup& setup)
{
    // The slots as the run fills them: the checked items in list order, no mandatory rule, at most as many as
    // the parameter order holds.
    ParameterOrder order;
    buildParameterOrder(setup.layout, MandatoryRule{}, order);
    QList<Slot> columns;
    for (const LayoutItem& item : setup.layout) {
        if (!item.checked)
            continue;
        // The loop stops once order.filled slots exist, so names[columns.size()] only reads
        // entries the parameter order filled.
        if (columns.size() == order.filled)
            break;
        // Pairing is by position: the k-th checked item gets names[k], whatever its caption says.
        columns.append({item.caption, order.names[columns.size()]});
    }

    QList<Row> rows;
    int extra = 0;
    // Only up to maxLines rows are built, while m_fileLines below keeps the file's full count for
    // linesText.
    const qsizetype shown = std::min<qsizetype>(file.lineCount(), maxLines);
    rows.reserve(shown);
    for (qsizetype k = 0; k < shown; ++k) {
        Row row;
        row.text = file.line(k).toString();
        splitFields(row.text, row.fields);
        // The run skips a line without fields, and binds nothing of the fields past the last slot.
        if (row.fields.isEmpty())
            row.mark = Mark::EmptyLine;
        else if (row.fields.size() > columns.size())
            row.mark = Mark::ExtraFields;
        // Worked case: with 2 slots, a 5-field line gives 3 and an empty line gives -2. Since
        // extra starts at 0 it never goes negative and ends as the widest overflow.
        extra = std::max(extra, int(row.fields.size() - columns.size()));
        // A line shorter than the slots gets fewer values than slots, which value() and cellText
        // turn into empty text.
        const qsizetype bound = std::min(row.fields.size(), columns.size());
        for (qsizetype i = 0; i < bound; ++i) {
            const QString& parameter = columns[i].parameter;
            // A skipped slot (empty parameter) keeps the field exactly as read, so its tooltip
            // never differs.
            row.values.append(parameter.isEmpty() ? row.fields[i]
                                                  : columnText(setup.profile, parameter, row.fields[i],
                                                               setup.grouping, setup.decimal));
        }
        rows.append(std::move(row));
    }

    // The reset wraps every member change so an attached view never sees rows and slots from
    // different inputs.
    beginResetModel();
    m_encoding = file.encoding;
    m_fileLines = file.lineCount();
    m_cutAtNul = file.cutAtNul;
    m_slots = std::move(columns);
    m_rows = std::move(rows);
    m_extraColumns = extra;
    endResetModel();
}

QStringList InputPreview::headers() const
{
    QStringList out;
    for (int c = 0; c < columnCount(); ++c)
        out.append(headerData(c, Qt::Horizontal).toString());
    return out;
}

QString InputPreview::cellText(int row, int column) const
{
    // The row must lie within rowCount; there is no range check here.
    const Row& r = m_rows[row];
    if (column == 0)
        return markText(r.mark);
    const int slot = column - 1;
    if (slot < slotColumns())
        return r.values.value(slot);
    // Fields past the slots keep their positions, so the slot index reads them directly: with 2
    // slots, column 4 gives slot 3, the fourth field.
    return r.fields.value(slot); // a field past the layout, as read
}

int InputPreview::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int InputPreview::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1 + slotColumns() + m_extraColumns;
}

QVariant InputPreview::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::ToolTipRole: {
        // A value that differs from what the file holds shows the file's text too.
        const int slot = index.column() - 1;
        const Row& r = m_rows[index.row()];
        // Values never outnumber fields, so checking slot against values.size() also keeps
        // fields[slot] in range, and the mark and extra columns get no tooltip.
        if (slot >= 0 && slot < r.values.size() && r.values[slot] != r.fields[slot])
            return r.fields[slot];
        return {};
    }
    case MarkRole:
        // MarkRole answers the same for every column of a row, so a delegate can colour the whole
        // row.
        return int(m_rows[index.row()].mark);
    default:
        return {};
    }
}

QVariant InputPreview::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return lineNumber(section);
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    const int slot = section - 1;
    if (role == Qt::DisplayRole) {
        if (section == 0)
            return markHeader();
        if (slot >= slotColumns())
            return extraHeader();
        // A column that binds nothing shows the skipped header instead of its caption, which moves
        // to the tooltip below.
        return m_slots[slot].parameter.isEmpty() ? skippedHeader() : m_slots[slot].caption;
    }
    if (role == Qt::ToolTipRole && slot >= 0 && slot < slotColumns())
        return m_slots[slot].parameter.isEmpty() ? m_slots[slot].caption : m_slots[slot].parameter;
    return {};
}

} // namespace kelvra
