#include "UfrmEvolucao.h"

#include "MessageService.h"
#include "ProgressionChart.h"

#include "SafeFile.h"
#include "WindowFit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace lumetra {

namespace {

QString num(double v, int decimals, bool sign = false)
{
    if (!std::isfinite(v))
        return {};
    if (std::abs(v) < 0.5 * std::pow(10.0, -decimals))
        v = 0; // no "-0.00"
    const QString t = QLocale::c().toString(v, 'f', decimals);
    return sign && v > 0 ? QStringLiteral("+") + t : t;
}

} // namespace

TfrmEvolucao::TfrmEvolucao(ProgressionSeries series, const QString& patientName, QWidget* parent,
                           EyeLoader loadEye)
    : QDialog(parent), m_series(std::move(series)), m_loadEye(std::move(loadEye)), m_patientName(patientName)
{
    setObjectName(QStringLiteral("frmEvolucao"));
    setProperty("helpContext", kHelpContext);

    auto* layout = new QVBoxLayout(this);
    auto* eyeRow = new QHBoxLayout;
    auto* eyeLabel = new QLabel(QStringLiteral("&Olho:"), this);
    m_eye = new QComboBox(this);
    m_eye->setObjectName(QStringLiteral("cmbOlho"));
    m_eye->addItem(QStringLiteral("OD (direito)"), QStringLiteral("OD"));
    m_eye->addItem(QStringLiteral("OS (esquerdo)"), QStringLiteral("OS"));
    m_eye->setCurrentIndex(m_series.eye == QLatin1String("OS") ? 1 : 0);
    m_eye->setEnabled(bool(m_loadEye));
    eyeLabel->setBuddy(m_eye);
    eyeRow->addWidget(eyeLabel);
    eyeRow->addWidget(m_eye);
    eyeRow->addStretch();
    layout->addLayout(eyeRow);
    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("lblVeredito"));
    m_verdict->setWordWrap(true);
    QFont bold = m_verdict->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    m_verdict->setFont(bold);
    layout->addWidget(m_verdict);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblNota"));
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    auto* split = new QSplitter(Qt::Vertical, this);
    m_chart = new ProgressionChart(split);
    m_chart->setSeries(&m_series);
    auto* lower = new QWidget(split);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* modeRow = new QHBoxLayout;
    auto* modeLabel = new QLabel(QStringLiteral("&Mostrar na tabela:"), lower);
    m_mode = new QComboBox(lower);
    m_mode->setObjectName(QStringLiteral("cmbTabela"));
    m_mode->addItems({QStringLiteral("valores"), QStringLiteral("variação desde a base"),
                      QStringLiteral("variação desde o exame anterior")});
    modeLabel->setBuddy(m_mode);
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(m_mode);
    modeRow->addStretch();
    lowerLayout->addLayout(modeRow);
    m_table = new QTableWidget(lower);
    m_table->setObjectName(QStringLiteral("tblEvolucao"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    lowerLayout->addWidget(m_table);
    split->addWidget(m_chart);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    auto* csv = new QPushButton(QStringLiteral("Exportar &CSV…"), this);
    csv->setObjectName(QStringLiteral("btnExportarCsv"));
    auto* png = new QPushButton(QStringLiteral("Exportar &PNG…"), this);
    png->setObjectName(QStringLiteral("btnExportarPng"));
    auto* close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("btnFechar"));
    close->setDefault(true);
    buttons->addWidget(csv);
    buttons->addWidget(png);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(csv, &QPushButton::clicked, this, &TfrmEvolucao::btnExportarCsvClick);
    connect(png, &QPushButton::clicked, this, &TfrmEvolucao::btnExportarPngClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int i) { setTableMode(TableMode(i)); });
    connect(m_eye, &QComboBox::currentIndexChanged, this,
            [this](int i) { showEye(m_eye->itemData(i).toString()); });

    showSeries();
    // The whole window and its buttons on a 1280 x 720 screen.
    const QRect avail = (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())
                            ->availableGeometry();
    resize(std::min(1180, avail.width() - 40), std::min(820, avail.height() - 60));
}

TfrmEvolucao::~TfrmEvolucao() = default;

void TfrmEvolucao::showSeries()
{
    setWindowTitle(QStringLiteral("Evolução — %1 — %2").arg(m_patientName, m_series.eye));
    m_verdict->setText(m_series.verdict);
    m_verdict->setStyleSheet(m_series.progression ? QStringLiteral("color: #b00000;") : QString());
    m_note->setText(
        QStringLiteral("Kmax: ponto mais curvo do mapa tangencial nos 3 mm centrais. Progressão: Kmax acima "
                       "do exame de base por mais de %1 D (o maior entre a repetibilidade do instrumento, "
                       "%2 D, e 1.0 D). Exames em cinza ficam fora da avaliação (o motivo aparece ao passar "
                       "o mouse). Este resultado é um %3.")
            .arg(num(m_series.threshold_D, 1), num(m_series.limits[ProgressionIndex::Kmax], 1),
                 ProgressionSeries::decisionAidNote()));
    m_chart->setSeries(&m_series);
    fillTable();
}

bool TfrmEvolucao::showEye(const QString& eye)
{
    if (!m_loadEye)
        return false;
    if (eye != m_series.eye) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_series = m_loadEye(eye);
        QApplication::restoreOverrideCursor();
        showSeries();
    }
    const int i = m_eye->findData(eye);
    if (i >= 0 && m_eye->currentIndex() != i) {
        const QSignalBlocker hold(m_eye);
        m_eye->setCurrentIndex(i);
    }
    return true;
}

void TfrmEvolucao::fillTable()
{
    const TableMode mode = TableMode(m_mode->currentIndex());
    QStringList header{QStringLiteral("Data"), QStringLiteral("Exame"), QStringLiteral("Confiança")};
    for (int k = 0; k < kProgressionIndexCount; ++k) {
        const auto i = ProgressionIndex(k);
        header << QStringLiteral("%1 (%2)").arg(progressionIndexName(i), progressionIndexUnit(i));
    }
    header << QStringLiteral("Situação");
    m_table->clear();
    m_table->setColumnCount(int(header.size()));
    m_table->setHorizontalHeaderLabels(header);
    m_table->setRowCount(int(m_series.exams.size()));
    for (int r = 0; r < m_series.exams.size(); ++r) {
        const ProgressionExam& e = m_series.exams[r];
        QStringList cells{e.row.date.toString(QStringLiteral("dd/MM/yyyy")), QString::number(e.row.code),
                          num(e.row.confidence, 0)};
        for (int k = 0; k < kProgressionIndexCount; ++k) {
            const int decimals = ProgressionIndex(k) == ProgressionIndex::KISA ? 1 : 2;
            switch (mode) {
            case TableMode::Values:
                cells << num(e.value[size_t(k)], decimals);
                break;
            case TableMode::FromBaseline:
                cells << num(e.fromBaseline[size_t(k)], decimals, true);
                break;
            case TableMode::FromPrevious:
                cells << num(e.fromPrevious[size_t(k)], decimals, true);
                break;
            }
        }
        cells << (r == m_series.baseline ? QStringLiteral("base")
                  : !e.included          ? QStringLiteral("fora da avaliação")
                  : e.progressed         ? QStringLiteral("progressão")
                                         : QStringLiteral("estável"));
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 0 || c == cells.size() - 1 ? Qt::AlignLeft | Qt::AlignVCenter
                                                                   : Qt::AlignRight | Qt::AlignVCenter);
            if (!e.included) {
                item->setForeground(QColor(140, 140, 140));
                item->setToolTip(e.exclusion);
            } else if (e.progressed && (c == 3 || c == cells.size() - 1)) {
                item->setForeground(QColor(176, 0, 0));
            }
            m_table->setItem(r, c, item);
        }
    }
    m_table->resizeColumnsToContents();
}

void TfrmEvolucao::setTableMode(TableMode mode)
{
    if (m_mode->currentIndex() != int(mode))
        m_mode->setCurrentIndex(int(mode)); // fills through the signal
    else
        fillTable();
}

bool TfrmEvolucao::exportCsv(const QString& path, QString* error)
{
    return writeFileSafely(path, progressionCsv(m_series), error);
}

bool TfrmEvolucao::exportPng(const QString& path, QString* error)
{
    if (mapdraw::savePng(grab().toImage(), path))
        return true;
    if (error)
        *error = QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(path));
    return false;
}

void TfrmEvolucao::btnExportarCsvClick()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Exportar evolução em CSV"),
        QDir::home().filePath(
            QStringLiteral("evolucao-%1-%2.csv").arg(m_series.patientCode).arg(m_series.eye)),
        QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!exportCsv(path, &error))
        showMessage(error + QStringLiteral("\nEscolha outra pasta ou verifique o espaço livre."),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
}

void TfrmEvolucao::btnExportarPngClick()
{
    // The one "Exportar PNG..." of the map windows: the same dialog, file name rule and message.
    mapdraw::exportPngInteractively(this, QStringLiteral("Exportar evolução em PNG"),
                                    QStringLiteral("da evolução"), [this] { return grab().toImage(); });
}

} // namespace lumetra
