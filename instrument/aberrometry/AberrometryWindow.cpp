#include "AberrometryWindow.h"

#include "DisplayFormat.h"
#include "WindowFit.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lumetra::aberrometry {

namespace {

QList<QPointer<AberrometryWindow>>& openWindows()
{
    static QList<QPointer<AberrometryWindow>> windows;
    return windows;
}

void closeAllAtQuit()
{
    // Deleted while the application still runs: after it, nothing of Qt may be touched.
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        const auto windows = openWindows();
        for (const QPointer<AberrometryWindow>& w : windows)
            delete w.data();
        openWindows().clear();
    });
}

QGroupBox* group(const QString& title, QWidget* content, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(content);
    return box;
}

} // namespace

AberrometryWindow::AberrometryWindow(std::unique_ptr<AberrometrySession> session, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(std::move(session))
{
    setObjectName(QStringLiteral("frmAberrometria"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Aberrometria Corneana") +
                   (m_session->patientLines.isEmpty()
                        ? QString()
                        : QStringLiteral(" - ") + m_session->patientLines.front().trimmed()));
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_map = new QLabel(this);
    m_map->setObjectName(QStringLiteral("imgFrenteOnda"));
    m_map->setMinimumSize(520, 430);
    m_map->setAlignment(Qt::AlignCenter);
    left->addWidget(group(QStringLiteral("Frente de onda corneana"), m_map, this), 1);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblResumo"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(group(QStringLiteral("Resumo"), m_summary, this));
    root->addLayout(left, 1);

    auto* side = new QVBoxLayout;
    auto* options = new QGroupBox(QStringLiteral("Opções"), this);
    auto* form = new QFormLayout(options);
    m_pupil = new QComboBox(options);
    m_pupil->setObjectName(QStringLiteral("cbxPupila"));
    for (double d : AberrometrySession::kPupils_mm)
        m_pupil->addItem(QStringLiteral("%1 mm").arg(display::number(d, 0)), d);
    m_pupil->setCurrentIndex(m_pupil->count() - 1);
    m_terms = new QComboBox(options);
    m_terms->setObjectName(QStringLiteral("cbxTermos"));
    m_terms->addItem(QStringLiteral("Alta ordem (n ≥ 3)"));
    m_terms->addItem(QStringLiteral("Total sem pistão e inclinação"));
    form->addRow(QStringLiteral("&Pupila:"), m_pupil);
    form->addRow(QStringLiteral("&Exibir:"), m_terms);
    auto* reference = new QLabel(m_session->referenceText(), options);
    reference->setObjectName(QStringLiteral("lblReferencia"));
    reference->setWordWrap(true);
    form->addRow(reference);
    side->addWidget(options);
    m_psf = new QLabel(this);
    m_psf->setObjectName(QStringLiteral("imgPSF"));
    m_psf->setFixedSize(260, 260);
    side->addWidget(group(QStringLiteral("Função de espalhamento de ponto (PSF)"), m_psf, this));
    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("grdCoeficientes"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("j"), QStringLiteral("n, m"), QStringLiteral("Termo"), QStringLiteral("µm")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    side->addWidget(m_table, 1);
    if (!m_session->messages.isEmpty()) {
        auto* warn = new QLabel(m_session->messages.join(u'\n'), this);
        warn->setObjectName(QStringLiteral("lblAvisos"));
        warn->setWordWrap(true);
        warn->setStyleSheet(QStringLiteral("color: #a00000;"));
        side->addWidget(warn);
    }
    auto* buttons = new QHBoxLayout;
    auto* exportButton = new QPushButton(QStringLiteral("E&xportar PNG..."), this);
    exportButton->setObjectName(QStringLiteral("btnExportar"));
    auto* close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("btnFechar"));
    buttons->addWidget(exportButton);
    buttons->addWidget(close);
    side->addLayout(buttons);
    auto* sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(380);
    root->addWidget(sideWidget);

    connect(m_pupil, &QComboBox::currentIndexChanged, this, [this] {
        m_session->setPupil(m_pupil->currentData().toDouble());
        refresh();
    });
    connect(m_terms, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_session->setTerms(i == 0 ? Terms::HigherOrder : Terms::AllButPistonTilt);
        refresh();
    });
    connect(exportButton, &QPushButton::clicked, this, &AberrometryWindow::exportClicked);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
    refresh();
    mapdraw::fitToScreen(this, QSize(1000, 760));
    openWindows().append(this);
    closeAllAtQuit();
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("LUMETRA_AUTOCLOSE_MS", &ok);
    if (ok && ms > 0)
        QTimer::singleShot(ms, this, &QWidget::close);
}

AberrometryWindow::~AberrometryWindow()
{
    openWindows().removeAll(QPointer<AberrometryWindow>(this));
    openWindows().removeAll(QPointer<AberrometryWindow>());
}

int AberrometryWindow::openCount()
{
    int n = 0;
    for (const QPointer<AberrometryWindow>& w : openWindows())
        n += w ? 1 : 0;
    return n;
}

void AberrometryWindow::refresh()
{
    m_map->setPixmap(QPixmap::fromImage(m_session->wavefrontImage(QSize(520, 430))));
    m_psf->setPixmap(QPixmap::fromImage(m_session->psfImage(260)));
    m_summary->setText(m_session->summaryText().join(u'\n'));
    const QList<QStringList> rows = m_session->coefficientRows();
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            if (c != 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c, item);
        }
    m_table->resizeColumnsToContents();
}

bool AberrometryWindow::exportPng(const QString& path) const
{
    return mapdraw::savePng(m_session->sheet(), path);
}

void AberrometryWindow::exportClicked()
{
    mapdraw::exportPngInteractively(this, QStringLiteral("Exportar aberrometria"),
                                    QStringLiteral("da aberrometria"), [this] { return m_session->sheet(); });
}

} // namespace lumetra::aberrometry
