#include "MapWindow.h"

#include "ColourBarWidget.h"
#include "DisplayFormat.h"
#include "MapView.h"
#include "WindowFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace lumetra::maps {

namespace {

QLabel* textLabel(const QStringList& lines, QWidget* parent)
{
    auto* label = new QLabel(lines.join(u'\n'), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QGroupBox* group(const QString& title, QWidget* content, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(content);
    return box;
}

QLabel* imageLabel(const QImage& image, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(
        QPixmap::fromImage(image.scaled(QSize(260, 195), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return label;
}

} // namespace

MapWindow::MapWindow(MapPresentation presentation, QWidget* parent)
    : QDialog(parent), m_p(std::move(presentation))
{
    const bool orto = m_p.result.typeName.startsWith(QLatin1String("Orto"));
    setWindowTitle(QString::fromUtf8(m_p.kind->title) +
                   (orto ? QStringLiteral(" - Ortoceratologia") : QString()) +
                   (m_p.patientLines.isEmpty() ? QString()
                                               : QStringLiteral(" - ") + m_p.patientLines.front().trimmed()));
    buildLayout();
    applyPresentation();
    mapdraw::fitToScreen(this, QSize(1120, 760));
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("LUMETRA_AUTOCLOSE_MS", &ok);
    if (ok && ms > 0)
        closeAfter(ms);
}

void MapWindow::buildLayout()
{
    auto* root = new QHBoxLayout(this);
    m_map = new mapdraw::MapView(this);
    m_map->setObjectName(QStringLiteral("mapView"));
    m_bar = new mapdraw::ColourBarWidget(this);
    m_bar->setObjectName(QStringLiteral("colourBar"));
    root->addWidget(m_map, 1);
    root->addWidget(m_bar);

    auto* side = new QWidget(this);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);

    auto* title =
        new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromUtf8(m_p.kind->title).toHtmlEscaped()), side);
    title->setObjectName(QStringLiteral("lblTitulo"));
    column->addWidget(title);
    if (!m_p.patientText().isEmpty()) {
        auto* patient = textLabel(m_p.patientText(), side);
        patient->setObjectName(QStringLiteral("lblPaciente"));
        column->addWidget(group(QStringLiteral("Paciente"), patient, side));
    }

    QStringList kerato = m_p.keratometryText();
    if (const QString bfs = m_p.bestFitText(); !bfs.isEmpty())
        kerato << bfs;
    auto* keratoLabel = textLabel(kerato, side);
    keratoLabel->setObjectName(QStringLiteral("lblCeratometria"));
    column->addWidget(group(QStringLiteral("Ceratometria"), keratoLabel, side));

    if (const QString indices = m_p.indicesHtml(); !indices.isEmpty()) {
        auto* indicesLabel = new QLabel(indices, side);
        indicesLabel->setObjectName(QStringLiteral("lblIndicesCeratocone"));
        indicesLabel->setTextFormat(Qt::RichText);
        indicesLabel->setWordWrap(true);
        indicesLabel->setToolTip(QStringLiteral("Índices de triagem publicados (I-S, SRAX, KISA%): auxílio à "
                                                "decisão, não substituem o exame clínico."));
        column->addWidget(group(QStringLiteral("Triagem de ceratocone"), indicesLabel, side));
    }

    if (const QStringList ortho = m_p.orthoText(); !ortho.isEmpty()) {
        auto* orthoLabel = textLabel(ortho.mid(1), side);
        orthoLabel->setObjectName(QStringLiteral("lblOrto"));
        column->addWidget(group(ortho.front(), orthoLabel, side));
    }

    m_cursor = new QLabel(QStringLiteral("-"), side);
    m_cursor->setObjectName(QStringLiteral("lblCursor"));
    column->addWidget(group(QStringLiteral("Cursor"), m_cursor, side));

    auto* scaleBox = new QGroupBox(QStringLiteral("Escala"), side);
    auto* form = new QFormLayout(scaleBox);
    m_scaleKind = new QComboBox(scaleBox);
    m_scaleKind->setObjectName(QStringLiteral("cbxEscala"));
    m_scaleKind->addItem(QStringLiteral("Normalizada"));
    m_scaleKind->addItem(QStringLiteral("Absoluta"));
    m_step = new QComboBox(scaleBox);
    m_step->setObjectName(QStringLiteral("cbxIncremento"));
    m_step->addItem(QStringLiteral("Automático"), 0.0);
    const mapdraw::ColourScale probe = mapdraw::ColourScale::absolute(m_p.kind->quantity);
    for (double s : mapdraw::ColourScale::normalisedSteps(m_p.kind->quantity))
        m_step->addItem(QStringLiteral("%1 %2").arg(display::number(s, 2), probe.unit()), s);
    if (m_p.scaleChoice.step > 0 && m_step->findData(m_p.scaleChoice.step) < 0)
        m_step->addItem(QStringLiteral("%1 %2").arg(display::number(m_p.scaleChoice.step, 2), probe.unit()),
                        m_p.scaleChoice.step);
    form->addRow(QStringLiteral("Tipo:"), m_scaleKind);
    form->addRow(QStringLiteral("Incremento:"), m_step);
    m_grid = new QCheckBox(QStringLiteral("Exibir grade"), scaleBox);
    m_grid->setObjectName(QStringLiteral("chkGrade"));
    m_points = new QCheckBox(QStringLiteral("Ceratometria pontual"), scaleBox);
    m_points->setObjectName(QStringLiteral("chkCeratometriaPontual"));
    form->addRow(m_grid);
    form->addRow(m_points);
    m_shifted = new QCheckBox(QStringLiteral("Elevação deslocada (mínimo = 0)"), scaleBox);
    m_shifted->setObjectName(QStringLiteral("chkElevacaoDeslocada"));
    m_shifted->setToolTip(
        QStringLiteral("Mostra a elevação contada a partir do ponto mais baixo, como nas versões "
                       "anteriores, em vez da elevação sobre a esfera de melhor ajuste."));
    m_shifted->setVisible(m_p.kind->quantity == mapdraw::Quantity::Elevation_um);
    form->addRow(m_shifted);
    m_scaleText = new QLabel(scaleBox);
    m_scaleText->setObjectName(QStringLiteral("lblEscala"));
    form->addRow(m_scaleText);
    column->addWidget(scaleBox);

    if (const QImage central = m_p.centralWithRings(); !central.isNull())
        column->addWidget(group(QStringLiteral("Imagem central"), imageLabel(central, side), side));
    if (!m_p.lateral.isNull())
        column->addWidget(group(QStringLiteral("Imagem lateral"), imageLabel(m_p.lateral, side), side));

    if (!m_p.result.messages.isEmpty()) {
        auto* warn = textLabel(m_p.result.messages, side);
        warn->setObjectName(QStringLiteral("lblAvisos"));
        warn->setStyleSheet(QStringLiteral("color: #a00000;"));
        column->addWidget(warn);
    }
    column->addStretch(1);

    // The panels scroll on a small screen; the buttons stay below them, always in view.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(side);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(320);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* right = new QVBoxLayout;
    right->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    auto* exportButton = new QPushButton(QStringLiteral("&Exportar PNG..."), this);
    exportButton->setObjectName(QStringLiteral("btnExportar"));
    auto* closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    closeButton->setObjectName(QStringLiteral("btnFechar"));
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    right->addLayout(buttons);
    root->addLayout(right);

    connect(m_map, &mapdraw::MapView::pointDescribed, this,
            [this](const QString& text) { m_cursor->setText(text.isEmpty() ? QStringLiteral("-") : text); });
    connect(m_scaleKind, &QComboBox::currentIndexChanged, this, &MapWindow::scaleListsChanged);
    connect(m_step, &QComboBox::currentIndexChanged, this, &MapWindow::scaleListsChanged);
    connect(m_grid, &QCheckBox::toggled, this, &MapWindow::overlaysChanged);
    connect(m_points, &QCheckBox::toggled, this, &MapWindow::overlaysChanged);
    connect(m_shifted, &QCheckBox::toggled, this, &MapWindow::scaleListsChanged);
    connect(exportButton, &QPushButton::clicked, this, &MapWindow::exportClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

void MapWindow::applyPresentation()
{
    m_updating = true;
    m_scaleKind->setCurrentIndex(m_p.scaleChoice.absolute ? 1 : 0);
    const int stepIndex = m_step->findData(m_p.scaleChoice.step);
    m_step->setCurrentIndex(stepIndex < 0 ? 0 : stepIndex);
    m_step->setEnabled(!m_p.scaleChoice.absolute);
    m_shifted->setChecked(m_p.scaleChoice.shiftedElevation);
    m_grid->setChecked(m_p.overlay.grid);
    m_points->setChecked(m_p.overlay.pointKeratometry);
    m_updating = false;

    const mapdraw::ColourScale scale = m_p.scale();
    m_map->setGrid(m_p.shownGrid());
    m_map->setScale(scale);
    m_map->setOverlay(m_p.overlay);
    m_bar->setScale(scale);
    m_scaleText->setText(scale.describe());
}

void MapWindow::setScaleChoice(const ScaleChoice& choice)
{
    m_p.scaleChoice = choice;
    applyPresentation();
}

void MapWindow::scaleListsChanged()
{
    if (m_updating)
        return;
    ScaleChoice c;
    c.absolute = m_scaleKind->currentIndex() == 1;
    c.step = m_step->currentData().toDouble();
    c.shiftedElevation = m_shifted->isChecked();
    setScaleChoice(c);
}

void MapWindow::overlaysChanged()
{
    if (m_updating)
        return;
    m_p.overlay.grid = m_grid->isChecked();
    m_p.overlay.pointKeratometry = m_points->isChecked();
    applyPresentation();
}

bool MapWindow::exportPng(const QString& path) const
{
    return mapdraw::savePng(renderSheet(m_p), path);
}

void MapWindow::exportClicked()
{
    mapdraw::exportPngInteractively(this, QStringLiteral("Exportar mapa"), QStringLiteral("do mapa"),
                                    [this] { return renderSheet(m_p); });
}

void MapWindow::closeAfter(int ms)
{
    QTimer::singleShot(ms, this, &QDialog::accept);
}

} // namespace lumetra::maps
