#include "LensWindow.h"

#include <QSaveFile>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lumetra::lens {

/// The picture, redrawn when the lens changes or the widget is resized; reports the point
/// under the mouse in mm from the vertex.
class FluoresceinView : public QWidget
{
    Q_OBJECT
public:
    explicit FluoresceinView(LensSession& session, QWidget* parent) : QWidget(parent), m_session(session)
    {
        setMouseTracking(true);
        setMinimumSize(360, 360);
    }
    QSize sizeHint() const override { return {560, 560}; }
    void invalidate()
    {
        m_cache = QImage();
        update();
    }

signals:
    void pointDescribed(const QString& text);

protected:
    int side() const { return std::min(width(), height()); }
    QPoint origin() const { return {(width() - side()) / 2, (height() - side()) / 2}; }
    void paintEvent(QPaintEvent*) override
    {
        if (m_cache.isNull() || m_cache.width() != side())
            m_cache = m_session.fluoresceinImage(side());
        QPainter p(this);
        p.fillRect(rect(), QColor(12, 12, 16));
        p.drawImage(origin(), m_cache);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const double scale = side() / kPictureField_mm;
        const QPointF at = e->position() - QPointF(origin()) - QPointF(side() / 2.0, side() / 2.0);
        emit pointDescribed(m_session.cursorText(at.x() / scale, -at.y() / scale));
    }
    void leaveEvent(QEvent*) override { emit pointDescribed(QString()); }

private:
    LensSession& m_session;
    QImage m_cache;
};

namespace {

QDoubleSpinBox* spin(const char* name, double lo, double hi, double step, int decimals, QWidget* parent)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setDecimals(decimals);
    s->setSuffix(QStringLiteral(" mm"));
    s->setLocale(QLocale::c());
    s->setKeyboardTracking(true);
    return s;
}

QGroupBox* group(const QString& title, QWidget* content, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(content);
    return box;
}

QLabel* text(const QStringList& lines, const char* name, QWidget* parent)
{
    auto* l = new QLabel(lines.join(u'\n'), parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

LensWindow::LensWindow(std::unique_ptr<LensSession> session, QWidget* parent)
    : QDialog(parent), m_session(std::move(session))
{
    setObjectName(QStringLiteral("frmLenteRigida"));
    setWindowTitle(QStringLiteral("Lente de Contato Rígida") +
                   (m_session->patientLines.isEmpty()
                        ? QString()
                        : QStringLiteral(" - ") + m_session->patientLines.front().trimmed()));
    auto* root = new QHBoxLayout(this);
    m_view = new FluoresceinView(*m_session, this);
    m_view->setObjectName(QStringLiteral("imgFluoresceina"));
    root->addWidget(m_view, 1);

    auto* side = new QWidget(this);
    side->setFixedWidth(330);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    if (!m_session->patientLines.isEmpty())
        column->addWidget(group(
            QStringLiteral("Paciente"),
            text(m_session->patientLines.mid(0, 1) + m_session->patientLines.mid(3, 3), "lblPaciente", side),
            side));
    column->addWidget(group(QStringLiteral("Ceratometria"),
                            text(m_session->keratometryText(), "lblCeratometria", side), side));

    auto* lensBox = new QGroupBox(QStringLiteral("Lente"), side);
    auto* form = new QFormLayout(lensBox);
    m_baseCurve = spin("edtCurvaBase", 6.00, 9.50, 0.05, 2, lensBox);
    m_diameter = spin("edtDiametro", 7.0, 11.5, 0.1, 1, lensBox);
    m_opticZone = spin("edtZonaOptica", 5.0, 11.5, 0.1, 1, lensBox);
    form->addRow(QStringLiteral("Curva &base:"), m_baseCurve);
    form->addRow(QStringLiteral("&Diâmetro:"), m_diameter);
    form->addRow(QStringLiteral("&Zona óptica:"), m_opticZone);
    auto* rule = text({m_session->suggestionRule()}, "lblRegra", lensBox);
    rule->setStyleSheet(QStringLiteral("color: #404060;"));
    form->addRow(rule);
    auto* suggested = new QPushButton(QStringLiteral("Lente &sugerida"), lensBox);
    suggested->setObjectName(QStringLiteral("btnSugerida"));
    form->addRow(suggested);
    column->addWidget(lensBox);

    m_readouts = text({}, "lblEspessuras", side);
    column->addWidget(group(QStringLiteral("Filme lacrimal"), m_readouts, side));
    m_cursor = text({QStringLiteral("-")}, "lblCursor", side);
    column->addWidget(group(QStringLiteral("Cursor"), m_cursor, side));
    if (!m_session->central.isNull()) {
        auto* image = new QLabel(side);
        image->setObjectName(QStringLiteral("imgCentral"));
        image->setAlignment(Qt::AlignCenter);
        image->setPixmap(QPixmap::fromImage(
            m_session->central.scaled(QSize(300, 225), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        column->addWidget(group(QStringLiteral("Imagem central"), image, side));
    }
    if (!m_session->messages.isEmpty()) {
        auto* warn = text(m_session->messages, "lblAvisos", side);
        warn->setStyleSheet(QStringLiteral("color: #a00000;"));
        column->addWidget(warn);
    }
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* exportButton = new QPushButton(QStringLiteral("&Exportar PNG..."), side);
    exportButton->setObjectName(QStringLiteral("btnExportar"));
    auto* close = new QPushButton(QStringLiteral("&Fechar"), side);
    close->setObjectName(QStringLiteral("btnFechar"));
    buttons->addWidget(exportButton);
    buttons->addWidget(close);
    column->addLayout(buttons);
    root->addWidget(side);

    refresh();
    connect(m_baseCurve, &QDoubleSpinBox::valueChanged, this, &LensWindow::designEdited);
    connect(m_diameter, &QDoubleSpinBox::valueChanged, this, &LensWindow::designEdited);
    connect(m_opticZone, &QDoubleSpinBox::valueChanged, this, &LensWindow::designEdited);
    connect(suggested, &QPushButton::clicked, this, &LensWindow::useSuggested);
    connect(exportButton, &QPushButton::clicked, this, &LensWindow::exportClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_view, &FluoresceinView::pointDescribed, this,
            [this](const QString& t) { m_cursor->setText(t.isEmpty() ? QStringLiteral("-") : t); });
    resize(960, 680);
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("LUMETRA_AUTOCLOSE_MS", &ok);
    if (ok && ms > 0)
        QTimer::singleShot(ms, this, &QDialog::accept);
}

LensWindow::~LensWindow() = default;

void LensWindow::refresh()
{
    m_updating = true;
    const optics::LensDesign& d = m_session->design();
    m_baseCurve->setValue(d.baseCurve_mm);
    m_diameter->setValue(d.diameter_mm);
    m_opticZone->setValue(d.opticZone_mm);
    m_updating = false;
    m_readouts->setText(m_session->readoutText().join(u'\n'));
    m_view->invalidate();
}

void LensWindow::designEdited()
{
    if (m_updating)
        return;
    optics::LensDesign d = m_session->design();
    d.baseCurve_mm = m_baseCurve->value();
    d.diameter_mm = m_diameter->value();
    d.opticZone_mm = m_opticZone->value();
    m_session->setDesign(d);
    refresh();
}

void LensWindow::useSuggested()
{
    m_session->setDesign(m_session->suggested());
    refresh();
}

bool LensWindow::exportPng(const QString& path) const
{
    // Through a temporary renamed into place: an export cut short never leaves a truncated PNG
    // where the previous one was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && m_session->sheet().save(&file, "PNG") && file.commit();
}

void LensWindow::exportClicked()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar imagem"), QString(),
                                                QStringLiteral("Imagem PNG (*.png)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    if (!exportPng(path))
        QMessageBox::critical(this, QStringLiteral("Erro"),
                              QStringLiteral("Não foi possível gravar a imagem em:\n%1").arg(path));
}

} // namespace lumetra::lens

#include "LensWindow.moc"
