#include "CompareWindow.h"

#include "ColourBarWidget.h"
#include "DisplayFormat.h"
#include "MapView.h"
#include "StreamIO.h"
#include "WindowFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace lumetra::compare {

namespace {

bool canShowWindows(TLumetraWindow window)
{
    return window && qobject_cast<QApplication*>(QCoreApplication::instance());
}

void autoCloseFromEnvironment(QDialog* dialog)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("LUMETRA_AUTOCLOSE_MS", &ok);
    if (ok && ms > 0)
        QTimer::singleShot(ms, dialog, &QDialog::accept);
}

QString orthoLine(const std::array<double, 3>& o)
{
    auto show = [](double v) {
        return (!std::isfinite(v) || v >= 99.99) ? QStringLiteral("--") : display::number(v, 2);
    };
    return QStringLiteral("Sag: %1   Div: %2   Raio: %3").arg(show(o[0]), show(o[1]), show(o[2]));
}

} // namespace

// ---- selection dialog ---------------------------------------------------------------------------

CompareWizard::CompareWizard(const CompareInfo& info, std::vector<Candidate> candidates, QWidget* parent)
    : QDialog(parent), m_info(info), m_candidates(std::move(candidates))
{
    setObjectName(QStringLiteral("frmWizardComparacao"));
    setProperty("helpContext", kCompareHelpContext);
    setWindowTitle(QString::fromUtf8(info.title) + QStringLiteral(" - Seleção de exames"));
    auto* v = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Marque os exames a comparar:"), this);
    v->addWidget(hint);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstExames"));
    for (const Candidate& c : m_candidates) {
        QString text = c.entry;
        if (c.type == u'O')
            text += QStringLiteral("  (Ortoceratologia)");
        auto* item = new QListWidgetItem(text, m_list);
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
        if (info.kind == CompareKind::MultiOrto && c.type != u'O')
            flags &= ~Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(Qt::Unchecked);
    }
    v->addWidget(m_list, 1);
    m_absolute = new QCheckBox(QStringLiteral("Escala &absoluta"), this);
    m_absolute->setObjectName(QStringLiteral("chkEscalaAbsoluta"));
    v->addWidget(m_absolute);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lblProblema"));
    m_problem->setStyleSheet(QStringLiteral("color: #a00000;"));
    v->addWidget(m_problem);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Comparar"));
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnComparar"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Ca&ncelar"));
    v->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemChanged, this, &CompareWizard::update);
    setChecked(defaultSelection(info, m_candidates));
    resize(420, 360);
}

void CompareWizard::setChecked(const std::vector<int>& rows)
{
    const QSignalBlocker block(m_list);
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(std::find(rows.begin(), rows.end(), i) != rows.end() ? Qt::Checked
                                                                                            : Qt::Unchecked);
    update();
}

QStringList CompareWizard::pickedEntries() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            out << m_candidates[std::size_t(i)].entry;
    return out;
}

bool CompareWizard::absoluteScale() const
{
    return m_absolute->isChecked();
}

void CompareWizard::update()
{
    std::vector<Candidate> picked;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            picked.push_back(m_candidates[std::size_t(i)]);
    const QString problem = selectionProblem(m_info, picked);
    m_problem->setText(problem);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

int32_t runWizard(const CompareInfo& info, TLumetraWindow window, TLumetraStream* candidatos,
                  TLumetraStream* selecao, TLumetraStream* extra)
{
    if (!canShowWindows(window) || !selecao)
        return 0;
    try {
        CompareWizard w(info, parseCandidates(info, maps::readLines(candidatos)),
                        static_cast<QWidget*>(window));
        autoCloseFromEnvironment(&w);
        if (w.exec() != QDialog::Accepted)
            return 0;
        const QStringList picked = w.pickedEntries();
        if (picked.isEmpty())
            return 0;
        maps::writeLines(selecao, picked);
        if (extra)
            maps::writeAll(extra, extraFor(w.absoluteScale()));
        return 1;
    } catch (...) {
        return 0;
    }
}

// ---- comparison window --------------------------------------------------------------------------

CompareWindow::CompareWindow(ComparePresentation presentation, QWidget* parent)
    : QDialog(parent), m_p(std::move(presentation))
{
    setObjectName(QStringLiteral("frmComparacao"));
    setProperty("helpContext", kCompareHelpContext);
    QString title = QString::fromUtf8(m_p.info->title);
    if (!m_p.exams.empty() && !m_p.exams.front().lines.isEmpty())
        title += QStringLiteral(" - ") + m_p.exams.front().lines.front().trimmed();
    setWindowTitle(title);

    auto* root = new QVBoxLayout(this);
    auto* maps = new QHBoxLayout;
    root->addLayout(maps, 1);

    auto* grid = new QGridLayout;
    maps->addLayout(grid, 1);
    const int n = int(m_p.exams.size());
    const int panels = n + (m_p.hasDifference ? 1 : 0);
    const int columns = panels <= 3 ? panels : (panels == 4 ? 2 : 3);
    auto addPanel = [&](int index, const QString& heading, const QStringList& text,
                        const mapdraw::PolarGrid& g, const mapdraw::ColourScale& scale, double mmPerUnit,
                        bool ownBar) {
        auto* box = new QWidget(this);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(2, 2, 2, 2);
        auto* head = new QLabel(QStringLiteral("<b>%1</b>").arg(heading.toHtmlEscaped()), box);
        head->setObjectName(QStringLiteral("lblMapa%1").arg(index));
        v->addWidget(head);
        auto* row = new QHBoxLayout;
        auto* view = new mapdraw::MapView(box);
        view->setObjectName(QStringLiteral("mapView%1").arg(index));
        view->setMinimumSize(160, 160);
        mapdraw::MapOverlay overlay;
        overlay.mmPerUnit = mmPerUnit;
        view->setGrid(g);
        view->setScale(scale);
        view->setOverlay(overlay);
        row->addWidget(view, 1);
        if (ownBar) {
            auto* bar = new mapdraw::ColourBarWidget(box);
            bar->setObjectName(QStringLiteral("colourBarDiferenca"));
            bar->setScale(scale);
            row->addWidget(bar);
        }
        v->addLayout(row, 1);
        auto* lines = new QLabel(text.join(u'\n'), box);
        lines->setObjectName(QStringLiteral("lblSimK%1").arg(index));
        lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(lines);
        grid->addWidget(box, index / columns, index % columns);
        connect(view, &mapdraw::MapView::pointDescribed, this, [this, heading](const QString& t) {
            m_cursor->setText(t.isEmpty() ? QStringLiteral("-") : heading + QStringLiteral(": ") + t);
        });
        m_views << view;
    };
    for (int i = 0; i < n; ++i) {
        const CompareExam& e = m_p.exams[std::size_t(i)];
        QStringList text{simKText(e.map.keratometry)};
        if (e.ortho)
            text << orthoLine(*e.ortho);
        addPanel(i, e.caption(), text, e.map.grid, m_p.scale, e.input.correctionFactor, false);
    }
    if (m_p.hasDifference) {
        QStringList text;
        text << QString::fromUtf8("Diferença (exame mais recente \u2212 anterior), em dioptrias")
             << QStringLiteral("Central (3 mm): %1 D").arg(display::number(m_p.centralChange_D, 2));
        addPanel(n, QStringLiteral("Diferença"), text, m_p.difference, m_p.differenceScale,
                 m_p.exams.front().input.correctionFactor, true);
    }
    auto* bar = new mapdraw::ColourBarWidget(this);
    bar->setObjectName(QStringLiteral("colourBar"));
    bar->setScale(m_p.scale);
    maps->addWidget(bar);

    auto* bottom = new QHBoxLayout;
    auto* summary = new QLabel(m_p.summary.join(u'\n'), this);
    summary->setObjectName(QStringLiteral("lblResumo"));
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bottom->addWidget(summary, 1);
    auto* cursorBox = new QVBoxLayout;
    cursorBox->addWidget(new QLabel(QStringLiteral("Cursor:"), this));
    m_cursor = new QLabel(QStringLiteral("-"), this);
    m_cursor->setObjectName(QStringLiteral("lblCursor"));
    m_cursor->setMinimumWidth(280);
    cursorBox->addWidget(m_cursor);
    bottom->addLayout(cursorBox);
    auto* exportButton = new QPushButton(QStringLiteral("&Exportar PNG..."), this);
    exportButton->setObjectName(QStringLiteral("btnExportar"));
    auto* closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    closeButton->setObjectName(QStringLiteral("btnFechar"));
    bottom->addWidget(exportButton);
    bottom->addWidget(closeButton);
    root->addLayout(bottom);
    connect(exportButton, &QPushButton::clicked, this, &CompareWindow::exportClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Four orthokeratology captures or a series in two rows: at 1280 x 720 the maps shrink and
    // the buttons stay on the screen.
    mapdraw::fitToScreen(this, QSize(columns >= 3 ? 1280 : 1100, panels > 3 ? 860 : 620));
    autoCloseFromEnvironment(this);
}

bool CompareWindow::exportPng(const QString& path)
{
    if (!isVisible())
        ensurePolished();
    return mapdraw::savePng(grab().toImage(), path);
}

void CompareWindow::exportClicked()
{
    mapdraw::exportPngInteractively(this, QStringLiteral("Exportar comparação"),
                                    QStringLiteral("da comparação"), [this] { return grab().toImage(); });
}

void showCompare(ComparePresentation p, TLumetraWindow window)
{
    if (!canShowWindows(window))
        return;
    CompareWindow w(std::move(p), static_cast<QWidget*>(window));
    w.exec();
}

} // namespace lumetra::compare
