/*
 * Builds a generic import-tool dialog from a ToolDefinition and runs one import at a time through
 * it. buildCommonControls creates only the controls the definition asks for, leaving the others
 * null, and layoutControls places every control at fixed pixel positions on each resize or added
 * row. LoadSettings and SaveSettings move the edits and the field list to and from the IMPORT
 * settings section and the layout file, in one fixed order with hooks between steps. A run reads
 * the window and reports back only through WindowRunHost. RunGuard sets and clears the running
 * state, swaps the preview and stop buttons, and carries out a close that was asked for mid-run.
 */
#include "framework/ToolWindow.h"

#include "db/ConnectionEditor.h"

#include "framework/Error.h"
#include "framework/MessageBoxes.h"
#include "framework/PreviewDialog.h"
#include "framework/untGeneral.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QRegularExpression>
#include <QStyledItemDelegate>

namespace kelvra {

namespace {

// Every setting this window reads or writes lives under this section name.
const QString section = QStringLiteral("IMPORT");

// Only the caption column is edited in place; the parameter name is not.
class CaptionOnlyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Items carry ItemIsEditable, so returning no editor is what keeps column 1 (the parameter)
    // read-only while column 0 stays editable.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 0)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

// A format that already holds "yyyy" is kept; otherwise every "yy" becomes "yyyy", so "dd.MM.yy"
// gives "dd.MM.yyyy".
QString fourDigitYear(QString format)
{
    if (format.contains(QLatin1String("yyyy")))
        return format;
    return format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
}

// Each run of 't' is removed together with the spaces around it, then the ends are trimmed:
// "HH:mm:ss t" gives "HH:mm:ss".
QString withoutZone(QString format)
{
    // Qt's long time formats end in a time-zone name ("HH:mm:ss t"); the log shows none.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    return format.replace(zone, QString()).trimmed();
}

// The narrow interface through which a run reads the window and reports to it.
class WindowRunHost final : public RunHost
{
public:
    // The window keeps this host in m_runHost, created on first use by runHost(), so the raw
    // pointer lives exactly as long as the window.
    explicit WindowRunHost(ToolWindow* window) : w(window) {}
    QString connText() const override { return w->edtConnStr->text(); }
    QString userCode() const override { return w->edtUserCode->text(); }
    // The file-name and symbol edits exist only for some tools; an absent one reads as an empty
    // string.
    QString fileName() const override { return w->edtFileName ? w->edtFileName->text() : QString(); }
    QString decimalSymbol() const override { return w->edtOndalik ? w->edtOndalik->text() : QString(); }
    QString groupingSymbol() const override { return w->edtBasamak ? w->edtBasamak->text() : QString(); }
    FieldLayout fieldLayout() const override { return w->fieldLayout(); }
    void saveSettings() override { w->SaveSettings(); }
    void clearLog() override { w->mMoLog->clear(); }
    void log(const QString& text) override { w->AddLog(text); }
    void setInfo(const QString& text) override
    {
        w->lblInfo->setText(text);
        // The dry-run box covers the end of a long text; the hint shows it whole.
        w->lblInfo->setToolTip(text);
    }
    // The bar starts at 1 and its maximum is the line count, so each later step advances it by one
    // line; with 0 lines the maximum is 1.
    void progressBarStart(int lines) override
    {
        w->pBar->setValue(1);
        // A maximum of 0 would turn the bar into a busy indicator.
        w->pBar->setMaximum(std::max(lines, 1));
    }
    // Clamped, so steps past the line count leave the bar full instead of going beyond its
    // maximum.
    void progressBarStep() override { w->pBar->setValue(std::min(w->pBar->value() + 1, w->pBar->maximum())); }
    void progressBarReset() override { w->pBar->setValue(0); }
    void setLineCounter(const QString& text) override { w->lblBar->setText(text); }
    void processMessages() override { QCoreApplication::processEvents(); }
    void message(const QString& text) override { showMessage(w, text); }
    bool confirm(const QString& text) override { return askYesNo(w, text); }
    bool stopRequested() const override { return w->stopRequested(); }
    // Without the check box (tools with no file name) a run is never a dry run.
    bool dryRun() const override { return w->chkDeneme && w->chkDeneme->isChecked(); }
    // btnStartClick clears lastRun before each run, so lastRun holds a summary only when the run
    // got as far as reporting one.
    void runEnded(const RunSummary& summary) override { w->lastRun = summary; }

private:
    ToolWindow* w;
};

} // namespace

// Short date format forced to a four-digit year; the time is added, in the long format without its
// zone, only when it is not exactly 00:00:00, so a midnight stamp shows the date alone.
QString logTimestamp(const QDateTime& now, const QLocale& locale)
{
    QString stamp = locale.toString(now.date(), fourDigitYear(locale.dateFormat(QLocale::ShortFormat)));
    const QTime t = now.time();
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        stamp += QLatin1Char(' ') + locale.toString(t, withoutZone(locale.timeFormat(QLocale::LongFormat)));
    return stamp;
}

// Steps the scroll bar down once per text block plus once more; the slider stops at its maximum,
// so the extra steps cost nothing and the view ends at the last line.
void ScrollLogToEnd(QPlainTextEdit* memo)
{
    const int lines = memo->blockCount();
    QScrollBar* bar = memo->verticalScrollBar();
    for (int i = 0; i <= lines; ++i)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

// Errors raised by work end in the error box instead of leaving the slot: Error with its own
// message, any other std::exception with what() read in the local 8-bit encoding. Other exception
// types are not caught here.
void guarded(QWidget* parent, const std::function<void()>& work)
{
    try {
        work();
    } catch (const Error& e) {
        showError(parent, e.message());
    } catch (const std::exception& e) {
        showError(parent, QString::fromLocal8Bit(e.what()));
    }
}

// All controls are built here, before FormCreate loads the settings into them; the object name is
// "frm" followed by the definition's name.
ToolWindow::ToolWindow(ToolDefinition definition, QWidget* parent) : QDialog(parent), m_definition(std::move(definition))
{
    setObjectName(QStringLiteral("frm") + m_definition.name);
    setWindowTitle(m_definition.caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(m_definition.clientSize);
    buildCommonControls();
}

// Runs the reference-clearing callback only if FormClose has not already run and cleared it.
ToolWindow::~ToolWindow()
{
    if (m_clearReference)
        m_clearReference();
}

QLabel* ToolWindow::makeLabel(const QString& name, const QString& caption) { return boldLabel(name, caption, this); }

// The definition decides which controls exist. The file name edit and dry-run box need a
// fileNameKey, the symbol edits need numberSymbols, the field list and its arrows need a
// layoutFile, the preview needs both file name and list, and lineCounter picks the label over the
// progress bar. Every later method tests these pointers for null.
void ToolWindow::buildCommonControls()
{
    const ToolDefinition& d = m_definition;

    edtConnStr = new ButtonEdit(this);
    edtConnStr->setObjectName(QStringLiteral("edtConnStr"));
    edtConnStr->button()->setObjectName(QStringLiteral("edtConnStrButton"));
    sLabel4 = makeLabel(QStringLiteral("sLabel4"), QStringLiteral("Veri Tabanı"));
    sLabel4->setBuddy(edtConnStr);
    // Wrapped in guarded so that a failure inside the connection editor shows as an error box.
    connect(edtConnStr, &ButtonEdit::buttonClicked, this, [this]() { guarded(this, [this]() { edtConnStrButtonClick(); }); });

    if (!d.fileNameKey.isEmpty()) {
        edtFileName = new ButtonEdit(this);
        edtFileName->setObjectName(QStringLiteral("edtFileName"));
        edtFileName->button()->setObjectName(QStringLiteral("edtFileNameButton"));
        // fileNameLength limits only what is typed; setFileName raises the limit for longer paths
        // set by the program.
        edtFileName->setMaxLength(fileNameLength);
        sLabel3 = makeLabel(QStringLiteral("sLabel3"), QStringLiteral("Dosya Adı"));
        sLabel3->setBuddy(edtFileName);
        // The chosen path goes through setFileName with native separators, so a path longer than
        // the typing limit is kept whole.
        connect(edtFileName, &ButtonEdit::buttonClicked, this, [this]() {
            const QString chosen = QFileDialog::getOpenFileName(this, QString(), edtFileName->text());
            if (!chosen.isEmpty())
                setFileName(QDir::toNativeSeparators(chosen));
        });
    }

    edtUserCode = new QLineEdit(this);
    edtUserCode->setObjectName(QStringLiteral("edtUserCode"));
    sLabel5 = makeLabel(QStringLiteral("sLabel5"), QStringLiteral("Kullanıcı Kodu"));
    sLabel5->setBuddy(edtUserCode);

    if (d.numberSymbols) {
        edtOndalik = new QLineEdit(this);
        edtOndalik->setObjectName(QStringLiteral("edtOndalik"));
        // Wide windows give each symbol label one line; narrow ones break it in two, and
        // layoutControls gives those labels 28 pixels of height.
        sLabel6 = makeLabel(QStringLiteral("sLabel6"), d.editWidth > 0 ? QStringLiteral("Dosyadaki Ondalık Simgesi")
                                                                        : QStringLiteral("Dosyadaki\r\nOndalık Simge"));
        sLabel6->setBuddy(edtOndalik);
        edtBasamak = new QLineEdit(this);
        edtBasamak->setObjectName(QStringLiteral("edtBasamak"));
        sLabel7 = makeLabel(QStringLiteral("sLabel7"), d.editWidth > 0 ? QStringLiteral("Dosyadaki Basamak Simgesi")
                                                                        : QStringLiteral("Dosyadaki\r\nBasamak Simge"));
        sLabel7->setBuddy(edtBasamak);
    }

    lblInfo = makeLabel(QStringLiteral("lblInfo"), QString());
    lblInfo->setStyleSheet(QStringLiteral("color: maroon;"));

    if (!d.layoutFile.isEmpty()) {
        lstFields = new QTreeWidget(this);
        lstFields->setObjectName(QStringLiteral("lstFields"));
        lstFields->setColumnCount(2);
        lstFields->setHeaderLabels({QStringLiteral("Açıklama"), QStringLiteral("Parametre")});
        // layoutControls makes the list captionColumnWidth + 129 wide, room for this column and
        // the 120-pixel parameter column.
        lstFields->setColumnWidth(0, d.captionColumnWidth);
        lstFields->setColumnWidth(1, 120);
        lstFields->setRootIsDecorated(false);
        lstFields->setItemsExpandable(false);
        lstFields->setSortingEnabled(false);
        lstFields->setSelectionMode(QAbstractItemView::SingleSelection);
        lstFields->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::SelectedClicked);
        // The list is the delegate's parent, so the list owns and deletes it.
        lstFields->setItemDelegate(new CaptionOnlyDelegate(lstFields));
        lstFields->header()->setSectionsClickable(true);
        lstFields->header()->setSectionsMovable(false);
        // Clicking any header section toggles the check marks of all rows.
        connect(lstFields->header(), &QHeaderView::sectionClicked, this, &ToolWindow::lstFieldsColumnClick);
        // The default layout is shown at once; LoadSettings replaces it only when the layout file
        // exists.
        setFieldLayout(d.defaultLayout);

        // Without moveCaptions the arrow buttons carry only their glyph.
        const QString upCaption = d.moveCaptions ? QStringLiteral("Yukarı\r\nTaşı") : QString();
        const QString downCaption = d.moveCaptions ? QStringLiteral("Aşağı\r\nTaşı") : QString();
        btnUp = new CaptionButton(upCaption, this);
        btnUp->setObjectName(QStringLiteral("btnUp"));
        btnUp->setGlyphAbove(true);
        btnDown = new CaptionButton(downCaption, this);
        btnDown->setObjectName(QStringLiteral("btnDown"));
        btnDown->setGlyphAbove(true);
        btnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
        btnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        connect(btnUp, &QPushButton::clicked, this, &ToolWindow::btnUpClick);
        connect(btnDown, &QPushButton::clicked, this, &ToolWindow::btnDownClick);
    }

    mMoLog = new QPlainTextEdit(this);
    mMoLog->setObjectName(QStringLiteral("mMoLog"));
    mMoLog->setReadOnly(true);
    mMoLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mMoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnStart = new CaptionButton(d.startCaption, this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnClose = new CaptionButton(QStringLiteral("Kapat"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // autoDefault is turned off so that Enter in an edit does not press Start or Close.
    for (QPushButton* b : {static_cast<QPushButton*>(btnStart), static_cast<QPushButton*>(btnClose)}) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        b->setAutoDefault(false);
    }
    btnStart->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(btnStart, &QPushButton::clicked, this, [this]() { guarded(this, [this]() { btnStartClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &ToolWindow::btnCloseClick);
    // btnUp and btnDown are created in the same branch, so btnDown exists whenever btnUp does.
    if (btnUp) {
        btnUp->setAutoDefault(false);
        btnDown->setAutoDefault(false);
    }
    if (edtFileName && lstFields) {
        btnPreview = new CaptionButton(QStringLiteral("Önizleme"), this);
        btnPreview->setObjectName(QStringLiteral("btnPreview"));
        btnPreview->setToolTip(PreviewDialog::title());
        btnPreview->setAutoDefault(false);
        // In a wide window it stands in the bottom row beside the start and close buttons, bold and with a glyph
        // as they are; in the others it is a small button in the plain font beside the user code.
        if (d.editWidth > 0) {
            QFont bold = btnPreview->font();
            bold.setBold(true);
            btnPreview->setFont(bold);
            btnPreview->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        }
        connect(btnPreview, &QPushButton::clicked, this, [this]() { guarded(this, [this]() { btnPreviewClick(); }); });
    }

    btnStop = new CaptionButton(QStringLiteral("Durdur"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    // Where the stop button takes the preview's place it takes the preview's font too; otherwise
    // it takes Start's.
    btnStop->setFont(btnPreview ? btnPreview->font() : btnStart->font());
    btnStop->setAutoDefault(false);
    btnStop->setEnabled(false);
    // Where it shares the preview button's place, it shows only during a run.
    btnStop->setVisible(!btnPreview);
    connect(btnStop, &QPushButton::clicked, this, &ToolWindow::btnStopClick);

    // Only file-based tools get the dry-run box here.
    if (!d.fileNameKey.isEmpty()) {
        chkDeneme = new QCheckBox(QStringLiteral("Deneme (Yazmadan)"), this);
        chkDeneme->setObjectName(QStringLiteral("chkDeneme"));
        QFont bold = chkDeneme->font();
        bold.setBold(true);
        chkDeneme->setFont(bold);
    }

    // Exactly one of lblBar and pBar exists.
    if (d.lineCounter) {
        lblBar = new QLabel(this);
        lblBar->setObjectName(QStringLiteral("lblBar"));
    } else {
        pBar = new QProgressBar(this);
        pBar->setObjectName(QStringLiteral("pBar"));
        pBar->setTextVisible(false);
        pBar->setRange(0, 100);
        pBar->setValue(0);
    }

    // Absent controls are null in this list; setTabChain skips them, so the same list serves every
    // tool.
    setTabChain({edtConnStr, edtFileName, edtUserCode, edtOndalik, edtBasamak, btnUp, btnDown, lstFields, btnStart,
                 btnClose, mMoLog});
    layoutControls();
}

// Links each non-null widget to the next one in the list; null entries are skipped without
// breaking the chain.
void ToolWindow::setTabChain(const QList<QWidget*>& chain)
{
    QWidget* previous = nullptr;
    for (QWidget* w : chain) {
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    // The preview button comes last, so that the window's own order stays as it was.
    if (btnPreview && previous)
        QWidget::setTabOrder(previous, btnPreview);
}

// The note takes height pixels just above the progress bar, and the buttons, log and list move up
// by the same amount.
void ToolWindow::setBottomNote(QLabel* note, int height)
{
    m_bottomNote = note;
    m_bottomNoteHeight = height;
    layoutControls();
}

// A row is a set of widgets placed at their own left and width; pitch is how far y advances below
// it. The window is laid out again at once.
void ToolWindow::addRow(RowAnchor anchor, QList<Placed> row, int pitch)
{
    (anchor == RowAnchor::AfterFileName ? m_rowsAfterFileName : m_rowsAfterSymbols).append({std::move(row), pitch});
    layoutControls();
}

void ToolWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutControls();
}

// Rows at the top are placed by walking y downward; the buttons, note and bar are anchored to the
// window's height; the list or log fills the gap between. In a narrow window without a file name y
// goes 2, 25 (user code), 50 (symbols), 80 (info label), then 97 where the list or log starts.
void ToolWindow::layoutControls()
{
    const int w = width();
    const int h = height();
    const int labelLeft = 8;
    int y = 2;
    auto placeRows = [&y](const QList<std::pair<QList<Placed>, int>>& rows) {
        for (const auto& [row, pitch] : rows) {
            for (const Placed& p : row)
                p.widget->setGeometry(p.left, y, p.width, p.height);
            y += pitch;
        }
    };

    const bool wide = m_definition.editWidth > 0;
    // Narrow windows use a fixed edit width of 207.
    const int editWidth = wide ? m_definition.editWidth : 207;
    sLabel4->setGeometry(labelLeft, y + 3, 81, 15);
    edtConnStr->setGeometry(89, y, editWidth, 21);
    y += 23;
    if (edtFileName) {
        sLabel3->setGeometry(labelLeft, y + 3, 81, 15);
        edtFileName->setGeometry(89, y, editWidth, 21);
        y += 24;
    }
    placeRows(m_rowsAfterFileName);
    sLabel5->setGeometry(labelLeft, y + 3, 81, 15);
    // In a narrow window the 141-wide user-code edit ends at 230, leaving room for the 62-wide
    // preview or stop button at 89 + 207 - 62 = 234.
    edtUserCode->setGeometry(89, y, wide ? editWidth : 141, 21);
    if (btnPreview && !wide)
        btnPreview->setGeometry(89 + editWidth - 62, y, 62, 21); // in the free end of the row, as the edits end
    y += 25;
    if (edtOndalik && wide) {
        // One row: each one-line label as wide as its text, then its edit; the grouping symbol's edit ends where
        // the edits above end.
        const int decimalLabel = sLabel6->sizeHint().width();
        const int groupingLabel = sLabel7->sizeHint().width();
        // The grouping edit is 40 wide and ends where the edits above end: with editWidth 300 it
        // starts at 349.
        const int groupingLeft = 89 + editWidth - 40;
        sLabel6->setGeometry(labelLeft, y + 3, decimalLabel, 15);
        edtOndalik->setGeometry(labelLeft + decimalLabel + 4, y, 40, 21);
        sLabel7->setGeometry(groupingLeft - 4 - groupingLabel, y + 3, groupingLabel, 15);
        edtBasamak->setGeometry(groupingLeft, y, 40, 21);
        y += 25;
    } else if (edtOndalik) {
        sLabel6->setGeometry(labelLeft, y - 4, 80, 28);
        edtOndalik->setGeometry(89, y, 40, 21);
        sLabel7->setGeometry(170, y - 4, 84, 28);
        edtBasamak->setGeometry(256, y, 40, 21);
        y += 30;
    }
    placeRows(m_rowsAfterSymbols);
    lblInfo->setGeometry(8, y, wide ? 81 + editWidth : 288, 13);
    y += 17;

    const int barHeight = 14;
    // With a height of 400 and no note, the buttons' top is 400 - 14 - 5 - 36 = 345.
    const int buttonsTop = h - barHeight - 5 - 36 - m_bottomNoteHeight;
    if (m_bottomNote)
        m_bottomNote->setGeometry(8, h - barHeight - m_bottomNoteHeight - 2, w - 16, m_bottomNoteHeight);
    btnStart->setGeometry(8, buttonsTop, 137, 36);
    btnClose->setGeometry(159, buttonsTop, 137, 36);
    if (btnPreview && wide)
        btnPreview->setGeometry(89 + editWidth - 137, buttonsTop, 137, 36); // ends where the edits end
    // The stop button shares the preview button's place (the preview waits for the run to end anyway): the end
    // of the user-code row, or the bottom row of a wide window. The check box sits at the right end of the info
    // row, in front of the info label.
    if (btnPreview)
        btnStop->setGeometry(btnPreview->geometry());
    else if (!wide)
        btnStop->setGeometry(89 + editWidth - 62, edtUserCode->y(), 62, 21);
    else
        btnStop->setGeometry(89 + editWidth - 137, buttonsTop, 137, 36);
    // (A deletion window places its own box, in one of its rows.)
    if (chkDeneme && !m_definition.fileNameKey.isEmpty()) {
        // right() is left + width - 1, so adding 1 gives the label's right edge; the box is
        // right-aligned to it.
        const int infoRight = lblInfo->geometry().right() + 1;
        const int boxWidth = chkDeneme->sizeHint().width();
        chkDeneme->setGeometry(infoRight - boxWidth, lblInfo->y() - 2, boxWidth, 17);
        // Opaque, so that a long status text ends cleanly under it rather than showing through.
        chkDeneme->setAutoFillBackground(true);
        chkDeneme->raise();
    }
    if (pBar)
        pBar->setGeometry(0, h - barHeight, w, barHeight);
    if (lblBar)
        lblBar->setGeometry(8, h - barHeight, w - 16, barHeight);

    if (lstFields) {
        // The log is 58 pixels high just above the buttons; the list fills from y down to it. With
        // y 97 and memoTop 287, the list is 190 high, upHeight is 95 (the up button at 96..190)
        // and the down button starts at 190 with 97 pixels.
        const int memoTop = buttonsTop - 58;
        const int listWidth = m_definition.captionColumnWidth + 129;
        lstFields->setGeometry(8, y, listWidth, memoTop - y);
        const int upHeight = (memoTop - y + 1) / 2;
        btnUp->setGeometry(8 + listWidth, y - 1, 40, upHeight);
        btnDown->setGeometry(8 + listWidth, y - 2 + upHeight, 40, memoTop - (y - 2 + upHeight));
        mMoLog->setGeometry(8, memoTop, w - 10, 58);
    } else {
        // Without a field list the log takes the whole space from y down to the buttons.
        mMoLog->setGeometry(8, y, w - 10, buttonsTop - y);
    }
}

// Settings are loaded through guarded, so an unreadable settings or layout file ends in an error
// box.
void ToolWindow::runFormCreate()
{
    guarded(this, [this]() { FormCreate(); });
}

void ToolWindow::FormCreate() { LoadSettings(); }

// The layout file always lies in the executable's folder.
QString ToolWindow::layoutPath() const { return executableFolder() + m_definition.layoutFile; }

void ToolWindow::setFileName(const QString& path)
{
    // The 255 characters limit what is typed: a longer path the program sets (from the settings file, or picked
    // in the dialog) is kept whole, not cut and then saved cut.
    edtFileName->setMaxLength(std::max<int>(fileNameLength, int(path.size())));
    edtFileName->setText(path);
}

// Fills the controls in a fixed order with the two subclass hooks in between. Empty symbols then
// take the first character of the current locale's decimal point and group separator. The field
// layout comes last, from the layout file.
void ToolWindow::LoadSettings()
{
    edtConnStr->setText(ReadSetting(section, QStringLiteral("CONNSTR")));
    edtUserCode->setText(ReadSetting(section, QStringLiteral("USERCODE")));
    if (edtFileName)
        setFileName(ReadSetting(section, m_definition.fileNameKey));
    loadSettingsAfterFileName();
    if (edtOndalik) {
        edtOndalik->setText(ReadSetting(section, QStringLiteral("ONDALIK")));
        edtBasamak->setText(ReadSetting(section, QStringLiteral("BASAMAK")));
    }
    loadSettingsAfterSymbols();
    if (edtOndalik) {
        if (edtOndalik->text().isEmpty())
            edtOndalik->setText(QLocale().decimalPoint().left(1));
        if (edtBasamak->text().isEmpty())
            edtBasamak->setText(QLocale().groupSeparator().left(1));
    }
    if (lstFields)
        LoadFieldLayout(layoutPath());
}

// Mirrors LoadSettings step for step, including both hooks; the run calls it through the host.
void ToolWindow::SaveSettings()
{
    WriteSetting(section, QStringLiteral("CONNSTR"), edtConnStr->text());
    WriteSetting(section, QStringLiteral("USERCODE"), edtUserCode->text());
    if (edtFileName)
        WriteSetting(section, m_definition.fileNameKey, edtFileName->text());
    saveSettingsAfterFileName();
    if (edtOndalik) {
        WriteSetting(section, QStringLiteral("ONDALIK"), edtOndalik->text());
        WriteSetting(section, QStringLiteral("BASAMAK"), edtBasamak->text());
    }
    saveSettingsAfterSymbols();
    if (lstFields)
        SaveFieldLayout(layoutPath());
}

// Each log line is the timestamp, " -> " and the text; logObserver receives the text without the
// stamp.
void ToolWindow::AddLog(const QString& text)
{
    mMoLog->appendPlainText(logTimestamp(QDateTime::currentDateTime(), QLocale()) + QStringLiteral(" -> ") + text);
    ScrollLogToEnd(mMoLog);
    if (logObserver)
        logObserver(text);
}

// The position is clamped to the item count, so any position past the end appends. The check mark
// lives in column 0.
QTreeWidgetItem* ToolWindow::newItem(const LayoutItem& item, int position)
{
    auto* entry = new QTreeWidgetItem();
    entry->setText(0, item.caption);
    entry->setText(1, item.parameter);
    entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable |
                    Qt::ItemNeverHasChildren);
    entry->setCheckState(0, item.checked ? Qt::Checked : Qt::Unchecked);
    lstFields->insertTopLevelItem(std::min(position, lstFields->topLevelItemCount()), entry);
    return entry;
}

// Builds a LayoutItem from the row's caption, parameter and check mark.
LayoutItem ToolWindow::itemAt(int position) const
{
    const QTreeWidgetItem* entry = lstFields->topLevelItem(position);
    return {entry->text(0), entry->text(1), entry->checkState(0) == Qt::Checked};
}

// A tool without a field list yields an empty layout.
FieldLayout ToolWindow::fieldLayout() const
{
    FieldLayout layout;
    if (!lstFields)
        return layout;
    for (int i = 0; i < lstFields->topLevelItemCount(); ++i)
        layout.append(itemAt(i));
    return layout;
}

// The list is cleared first, then filled in the layout's order.
void ToolWindow::setFieldLayout(const FieldLayout& layout)
{
    lstFields->clear();
    for (const LayoutItem& item : layout)
        newItem(item, lstFields->topLevelItemCount());
}

// A missing layout file keeps what the list already holds, which is the default layout from
// construction; a read failure from readLayoutFile is not caught here.
void ToolWindow::LoadFieldLayout(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    lstFields->clear();
    for (const LayoutItem& item : readLayoutFile(path))
        newItem(item, lstFields->topLevelItemCount());
}

void ToolWindow::SaveFieldLayout(const QString& path) { writeLayoutFile(path, fieldLayout()); }

// With no selection or the first row selected, nothing moves. A copy goes in one place up, which
// pushes the original to i + 1, and that is deleted. With A, B, C and C selected: A, C', B, C,
// then A, C', B.
void ToolWindow::btnUpClick()
{
    QTreeWidgetItem* selected = lstFields->selectedItems().value(0);
    if (!selected)
        return;
    const int i = lstFields->indexOfTopLevelItem(selected);
    if (i <= 0)
        return;
    QTreeWidgetItem* moved = newItem(itemAt(i), i - 1);
    delete lstFields->takeTopLevelItem(i + 1);
    lstFields->setCurrentItem(moved);
    moved->setSelected(true);
}

// With A, B, C and A selected: the copy goes to 2 giving A, B, A', C; deleting index 0 leaves B,
// A', C.
void ToolWindow::btnDownClick()
{
    QTreeWidgetItem* selected = lstFields->selectedItems().value(0);
    if (!selected)
        return;
    const int i = lstFields->indexOfTopLevelItem(selected);
    // The copy goes in two places further down (appended when that lies past the end), then the item itself goes:
    // so the last item, moved down, is replaced by its copy and stays last.
    QTreeWidgetItem* moved = newItem(itemAt(i), i + 2);
    delete lstFields->takeTopLevelItem(i);
    lstFields->setCurrentItem(moved);
    moved->setSelected(true);
}

// The flag alternates regardless of which column was clicked or how rows are checked now: the
// first click checks every row, the next unchecks every row.
void ToolWindow::lstFieldsColumnClick(int)
{
    const Qt::CheckState state = m_headerClickFlag == 0 ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < lstFields->topLevelItemCount(); ++i)
        lstFields->topLevelItem(i)->setCheckState(0, state);
    m_headerClickFlag = m_headerClickFlag == 0 ? 1 : 0;
}

void ToolWindow::edtConnStrButtonClick()
{
    // The editor connects and saves nothing: the text reaches the settings file at the next run start.
    edtConnStr->setText(db::editConnectionString(this, edtConnStr->text()));
}

// The preview is built from the values in the edits and list as they stand now, saved or not, and
// the dialog takes ownership of it.
void ToolWindow::btnPreviewClick()
{
    // Like a second start, the preview waits for the run to end.
    if (m_running || !btnPreview)
        return;
    const RunHost& host = runHost();
    auto preview = std::make_unique<InputPreview>();
    // An unreadable file ends here, in the standard error box with the reader's text.
    preview->load(host.fileName(), {host.fieldLayout(), host.groupingSymbol(), host.decimalSymbol(), profile});
    PreviewDialog dialog(std::move(preview), this);
    dialog.exec();
}

// Created on first use and reused for every run and preview.
RunHost& ToolWindow::runHost()
{
    if (!m_runHost)
        m_runHost = std::make_unique<WindowRunHost>(this);
    return *m_runHost;
}

// RunGuard clears the running state when this scope ends, even when start throws into guarded.
void ToolWindow::btnStartClick()
{
    // A second start while a run pumps messages would close the link under it.
    if (m_running)
        return;
    RunGuard running(this, true);
    lastRun.reset();
    ImportRun(profile, runHost(), ConnDB, spDo).start();
}

void ToolWindow::btnCloseClick() { close(); }

// Only sets the flag; the run sees it through the host's stopRequested.
void ToolWindow::btnStopClick()
{
    if (m_running && m_runStoppable)
        m_stopRequested = true;
}

// Clears the reference once so the destructor does not call it again, and marks the window to be
// deleted once it has closed.
void ToolWindow::FormClose()
{
    if (m_clearReference) {
        m_clearReference();
        m_clearReference = nullptr;
    }
    setAttribute(Qt::WA_DeleteOnClose);
}

// Routing Escape through close lets closeEvent hold the window open during a run.
void ToolWindow::reject()
{
    // Escape closes the window the way its close button does.
    close();
}

// During a run the close is refused and remembered. Otherwise FormClose runs and done ends the
// dialog's loop as a rejection.
void ToolWindow::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        // The run goes on unless the technician stops it; the window closes when it has ended.
        if (m_runStoppable && !m_stopRequested &&
            askYesNo(this, QStringLiteral("Çalışan Aktarım Durdurulsun mu?")) && m_running)
            m_stopRequested = true;
        // Set even when the technician answers no, so the window still closes once the run ends.
        // The second m_running test matters because the question pumps events, during which the
        // run may end.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    QDialog::done(QDialog::Rejected);
}

// Marks the window running. The stop button is enabled only for a stoppable run, and where it
// shares the preview's place it replaces the preview.
ToolWindow::RunGuard::RunGuard(ToolWindow* window, bool stoppable) : m_window(window)
{
    window->m_running = true;
    window->m_runStoppable = stoppable;
    window->m_stopRequested = false;
    window->btnStop->setEnabled(stoppable);
    if (window->btnPreview) {
        window->btnPreview->hide();
        window->btnStop->show();
    }
}

// Undoes everything the constructor set and carries out a close that was refused during the run.
ToolWindow::RunGuard::~RunGuard()
{
    if (!m_window)
        return;
    m_window->m_running = false;
    m_window->m_runStoppable = false;
    m_window->m_stopRequested = false;
    m_window->btnStop->setEnabled(false);
    if (m_window->btnPreview) {
        m_window->btnStop->hide();
        m_window->btnPreview->show();
    }
    if (m_window->m_closeRequested) {
        m_window->m_closeRequested = false;
        // Queued rather than called, so the close runs after the run's call stack has unwound and
        // closeEvent sees m_running false.
        QMetaObject::invokeMethod(m_window.data(), &QWidget::close, Qt::QueuedConnection);
    }
}

} // namespace kelvra
