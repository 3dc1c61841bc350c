#pragma once
/// \file
/// "Evolução": the exams of one eye of a patient over time (ProgressionSeries), as a plot, a
/// verdict and a table, exported as CSV and as a PNG of the window. The window only shows what
/// the series holds; loading and judging live in ProgressionSeries.

#include "ProgressionSeries.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace lumetra {

class ProgressionChart;

class TfrmEvolucao : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHelpContext = 31;
    enum class TableMode { Values = 0, FromBaseline = 1, FromPrevious = 2 };

    TfrmEvolucao(ProgressionSeries series, const QString& patientName, QWidget* parent = nullptr);
    ~TfrmEvolucao() override;

    const ProgressionSeries& series() const { return m_series; }
    void setTableMode(TableMode mode);
    QTableWidget* table() const { return m_table; }
    /// The table as CSV, written through a temporary file; false with the reason.
    bool exportCsv(const QString& path, QString* error = nullptr);
    /// A picture of the window, written through a temporary file; false with the reason.
    bool exportPng(const QString& path, QString* error = nullptr);

private:
    void fillTable();
    void btnExportarCsvClick();
    void btnExportarPngClick();

    ProgressionSeries m_series;
    ProgressionChart* m_chart = nullptr;
    QLabel* m_verdict = nullptr;
    QComboBox* m_mode = nullptr;
    QTableWidget* m_table = nullptr;
    QString m_patientName;
};

} // namespace lumetra
