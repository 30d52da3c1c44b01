/*
 * Implements the shared controls. ButtonEdit keeps a square tool button inside its right end and
 * stops the text short of it. CaptionButton lets the style paint only the bare button, then draws
 * the glyph and the wrapped caption itself. The date helpers derive a separator and a full-width
 * field order from the locale's short date format, and DateEdit applies them when it is built.
 * boldLabel gives a named label its inherited font in bold.
 */
#include "framework/Controls.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kelvra {

ButtonEdit::ButtonEdit(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this))
{
    m_button->setText(QStringLiteral("..."));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
}

void ButtonEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // The button is square and as tall as the edit less one pixel at top and bottom; at height 24
    // it is 22 by 22 at x = width() - 23, y = 1.
    const int side = height() - 2;
    m_button->setGeometry(width() - side - 1, 1, side, side);
    // A right margin as wide as the button keeps typed text from running under it.
    setTextMargins(0, 0, side, 0);
}

CaptionButton::CaptionButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

QSize CaptionButton::sizeHint() const { return QPushButton::sizeHint(); }

void CaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    const QIcon glyph = option.icon;
    // Caption and icon are cleared so that drawControl paints only the bevel; left in, they would
    // be drawn twice.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    // The caption's line breaks are CR LF; the text wraps within the button.
    QString shown = caption;
    shown.remove(QLatin1Char('\r'));
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -2, -2);
    if (!glyph.isNull()) {
        const QSize size = option.iconSize;
        if (m_glyphAbove || shown.isEmpty()) {
            // Glyph, a 4-pixel gap and the wrapped text are centred as one block: area height 60,
            // glyph 16 and text 14 give top = area.top() + (60 - 16 - 14 - 4) / 2 = +13.
            const int textHeight = shown.isEmpty() ? 0 : fontMetrics().boundingRect(area, Qt::TextWordWrap, shown).height();
            const int top = area.top() + (area.height() - size.height() - textHeight - (textHeight ? 4 : 0)) / 2;
            const QRect iconRect(area.left() + (area.width() - size.width()) / 2, top, size.width(), size.height());
            glyph.paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
            area.setTop(iconRect.bottom() + 4);
            // The text area now starts 4 below the glyph and is exactly as tall as the measured
            // text.
            area.setHeight(textHeight);
        } else {
            // Beside the caption the glyph sits 2 from the left, centred vertically, and the text
            // takes what is right of it after a 4-pixel gap.
            const QRect iconRect(area.left() + 2, area.top() + (area.height() - size.height()) / 2, size.width(),
                                 size.height());
            glyph.paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
            area.setLeft(iconRect.right() + 4);
        }
    }
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), shown,
                         QPalette::ButtonText);
}

namespace {

bool isDateField(QChar c) { return c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'); }

} // namespace

QString dateSeparator(const QLocale& locale)
{
    // A blank is no date separator (the C locale's "d MMM yyyy" has only blanks): "." serves then, as the
    // server reads it.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // Field letters, quoted literals and blanks are skipped: "dd.MM.yyyy" gives "." and "M/d/yy"
    // gives "/".
    for (const QChar c : format) {
        if (!isDateField(c) && c != QLatin1Char('\'') && !c.isSpace())
            return QString(c);
    }
    return QStringLiteral(".");
}

QString DateEdit::displayFormatFor(const QLocale& locale)
{
    // The fields in the locale's order, each at its full width: dd, MM and yyyy.
    QString order;
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        // Only the first occurrence of each field counts, so "M/d/yy" gives the order "Mdy".
        if (isDateField(c) && !order.contains(c))
            order += c;
    }
    // A field the format lacks is appended in day, month, year order.
    for (const QChar c : {QLatin1Char('d'), QLatin1Char('M'), QLatin1Char('y')}) {
        if (!order.contains(c))
            order += c;
    }
    // Quoting makes the separator a literal in the display format.
    const QString separator = QLatin1Char('\'') + dateSeparator(locale) + QLatin1Char('\'');
    QStringList parts;
    for (const QChar c : order)
        parts << (c == QLatin1Char('y') ? QStringLiteral("yyyy") : QString(2, c));
    return parts.join(separator);
}

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent)
{
    // The widget and its calendar use the same default locale the display format is built from.
    setLocale(QLocale());
    setCalendarPopup(true);
    setDisplayFormat(displayFormatFor(QLocale()));
    calendarWidget()->setLocale(QLocale());
}

QLabel* boldLabel(const QString& name, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    // The label's own font is copied with bold set, so family and size stay as inherited.
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace kelvra
