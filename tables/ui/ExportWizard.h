#pragma once

#include "tables/core/ExportTable.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;
class TframeTable;

// "به اکسل": asks for a file name and writes the table as an Excel 97-2003 workbook, or as an
// .xlsx when the user picks that filter (shown first for a table longer than one .xls sheet).
void ExportExcel(TframeTable* frame);
// "به سایر برنامه ها": the export wizard on the frame's table.
void ExportWizard(TframeTable* frame);

// Combos the two wizards share: the CSV separator (";" first) and the text encoding.
QComboBox* newDelimiterCombo(QWidget* parent);
QComboBox* newEncodingCombo(QWidget* parent, bool withAuto);

// The export wizard: the format, the file and the fields (all ticked at first), CSV options;
// progress while it writes.
class ExportWizardDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportWizardDialog)

public:
    explicit ExportWizardDialog(TframeTable* frame, QWidget* parent = nullptr);

    QComboBox* cbFormat = nullptr;
    QLineEdit* edtFileName = nullptr;
    QPushButton* btnBrowse = nullptr;
    QListWidget* FieldList = nullptr;   // titles, checkable; the field name in Qt::UserRole
    QComboBox* cbDelimiter = nullptr;
    QComboBox* cbEncoding = nullptr;
    QCheckBox* cbHeaderRow = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* btnExport = nullptr;

    SheetFormat chosenFormat() const;
    // Writes the file; shows the outcome. True when written.
    bool runExport();

private:
    TframeTable* FFrame;
};
