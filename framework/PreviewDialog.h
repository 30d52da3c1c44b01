#pragma once

// The preview window of a tool window's input file: the encoding the reader chose, how many lines are shown,
// and the lines laid out as the run will see them (see InputPreview). It reads nothing itself and saves nothing.

#include "framework/InputPreview.h"

#include <QDialog>
#include <memory>

class QDialogButtonBox;
class QLabel;
class QTableView;

namespace kelvra {

class PreviewDialog : public QDialog
{
    Q_OBJECT
public:
    // Shows the preview, which it takes over.
    explicit PreviewDialog(std::unique_ptr<InputPreview> preview, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    InputPreview* preview() const { return m_preview; }

    QLabel* lblEncoding = nullptr;
    QLabel* lblLines = nullptr;
    QTableView* tblPreview = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    static QString title() { return QStringLiteral("Dosya Önizleme"); }

private:
    InputPreview* m_preview;
};

} // namespace kelvra
