#pragma once

// The preview of an input file as a run will see it: its first lines, decoded the way the reader decided, split
// into fields and laid out under the checked items of the field layout, each column showing the value its
// procedure parameter will receive. It reads the file only: it connects nothing and writes nothing.

#include "framework/FieldLayout.h"
#include "framework/ImportRun.h"
#include "framework/TextInput.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvra {

// Columns: the mark ("Durum"), then one per checked item in list order (the run's parameter order; an item that
// names no parameter is a skipped column), then as many as the widest line has fields beyond them. Rows: the
// file's first lines, each headed by its 1-based line number.
class InputPreview : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int maxLines = 200;

    enum class Mark { None, ExtraFields, EmptyLine };
    // The row's mark as an int (Mark), for views that show marked rows apart.
    static constexpr int MarkRole = Qt::UserRole + 1;

    // What the preview applies as the run would: the window's field layout, its number symbols (edtBasamak,
    // edtOndalik) and the tool's profile (numeric, columnRule).
    struct Setup
    {
        FieldLayout layout;
        QString grouping;
        QString decimal;
        ImportProfile profile;
    };

    explicit InputPreview(QObject* parent = nullptr);

    // Reads the file whole; fails with the reader's error (kelvra::Error naming path and reason) and leaves
    // the preview as it was.
    void load(const QString& path, const Setup& setup);
    // The same for a file already read.
    void setInput(const TextFile& file, const Setup& setup);

    TextEncoding encoding() const { return m_encoding; }
    // "Kodlama : Windows-1254"
    QString encodingText() const;
    // The lines of the whole file, of which at most maxLines are shown.
    qsizetype fileLineCount() const { return m_fileLines; }
    // "Satır : 200 / 1500", and the run's warning behind it when a NUL ended the text early
    QString linesText() const;

    // Columns bound to the layout's slots (the mark column not counted), and those beyond them.
    int slotColumns() const { return int(m_slots.size()); }
    int extraColumns() const { return m_extraColumns; }
    // Model column of slot i, and of extra field j (both 0-based).
    static int slotColumn(int i) { return 1 + i; }
    int extraColumn(int j) const { return 1 + slotColumns() + j; }
    // The header texts of every column, in order.
    QStringList headers() const;
    // The parameter of a slot column; empty for a skipped one.
    QString slotParameter(int i) const { return m_slots.value(i).parameter; }

    // Row k: the file's line k + 1.
    int lineNumber(int row) const { return row + 1; }
    Mark mark(int row) const { return m_rows[row].mark; }
    // The field of row k under slot i as the procedure receives it (as read for a skipped slot); empty where the
    // line has no such field.
    QString value(int row, int slot) const { return m_rows[row].values.value(slot); }
    // The text of row k's line as read.
    QString lineText(int row) const { return m_rows[row].text; }
    // What a cell shows.
    QString cellText(int row, int column) const;

    static QString markText(Mark mark);
    static QString skippedHeader();
    static QString extraHeader();
    static QString markHeader();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Slot
    {
        QString caption;
        QString parameter; // empty: the column binds nothing
    };
    struct Row
    {
        QString text;
        QStringList fields; // as read
        QStringList values; // under the slots, as the procedure receives them
        Mark mark = Mark::None;
    };

    TextEncoding m_encoding = TextEncoding::Legacy;
    qsizetype m_fileLines = 0;
    bool m_cutAtNul = false;
    QList<Slot> m_slots;
    QList<Row> m_rows;
    int m_extraColumns = 0;
};

} // namespace kelvra
