#pragma once
/// \file
/// "Evolução": the exams of one eye of a patient over time (ProgressionSeries), as a plot, a
/// verdict and a table, exported as CSV and as a PNG of the window. The window only shows what
/// the series holds; loading and judging live in ProgressionSeries.

#include "ProgressionSeries.h"

#include <QDialog>

#include <functional>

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

    /// Loads the series of the other eye when the user switches eyes (empty: no switch).
    using EyeLoader = std::function<ProgressionSeries(const QString& eye)>;

    TfrmEvolucao(ProgressionSeries series, const QString& patientName, QWidget* parent = nullptr,
                 EyeLoader loadEye = {});
    ~TfrmEvolucao() override;

    const ProgressionSeries& series() const { return m_series; }
    void setTableMode(TableMode mode);
    /// Shows the other eye's series (through the loader); false without a loader.
    bool showEye(const QString& eye);
    QTableWidget* table() const { return m_table; }
    /// The table as CSV, written through a temporary file; false with the reason.
    bool exportCsv(const QString& path, QString* error = nullptr);
    /// A picture of the window, written through a temporary file; false with the reason.
    bool exportPng(const QString& path, QString* error = nullptr);

private:
    void fillTable();
    void showSeries();
    void btnExportarCsvClick();
    void btnExportarPngClick();

    ProgressionSeries m_series;
    ProgressionChart* m_chart = nullptr;
    QLabel* m_verdict = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_eye = nullptr;
    QLabel* m_note = nullptr;
    EyeLoader m_loadEye;
    QTableWidget* m_table = nullptr;
    QString m_patientName;
};

} // namespace lumetra
