#include "browser/BrowserMapsPanel.h"

#include "Globals.h"
#include "MessageService.h"
#include "ScopeGuards.h"
#include "TextCodec.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lumetra {

namespace {

QString pathText(const char* bytes)
{
    return fromWin1252(bytes);
}

QIcon exampleIcon(int imageIndex)
{
    QPixmap p(48, 48);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(imageIndex == 3 ? QColor(40, 140, 90) : QColor(40, 90, 170));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(6, 6, 36, 36));
    return QIcon(p);
}

} // namespace

BrowserMapsPanel::BrowserMapsPanel(TDMPrincipal& dm, const BrowserMapsWidgets& widgets,
                                   BrowserMapsState state, QObject* parent)
    : QObject(parent), m_dm(dm), m_w(widgets), m_state(std::move(state))
{
    m_display = std::make_unique<BrowserMapDisplay>(dm, pathText(Paths.ExamsDir), pathText(Paths.ExamplesDir),
                                                    pathText(Paths.MapModulesDir));
    if (m_w.miniMap) {
        m_w.miniMap->setToolTip(QStringLiteral("Clique aqui para exibir o mini mapa Axial."));
        m_w.miniMap->setAlignment(Qt::AlignCenter);
        m_w.miniMap->installEventFilter(this);
    }
    if (m_w.automatico) {
        m_w.automatico->setToolTip(QStringLiteral("Exibição automática do mini mapa Axial."));
        connect(m_w.automatico, &QCheckBox::clicked, this, [this] { drawMiniMap(); });
    }
    if (m_w.miniMapBox && m_w.miniMapBox->layout()) {
        m_screening = new QLabel(m_w.miniMapBox);
        m_screening->setObjectName(QStringLiteral("lblTriagemCeratocone"));
        m_screening->setWordWrap(true);
        m_screening->setToolTip(
            QStringLiteral("Triagem de ceratocone pelo índice KISA%: auxílio à decisão, não "
                           "substitui o exame clínico."));
        m_w.miniMapBox->layout()->addWidget(m_screening);
    }
    if (m_w.examplesPage) {
        auto* v = m_w.examplesPage->layout() ? qobject_cast<QVBoxLayout*>(m_w.examplesPage->layout())
                                             : new QVBoxLayout(m_w.examplesPage);
        m_grid = new QTableWidget(int(exampleRows().size()), 2, m_w.examplesPage);
        m_grid->setObjectName(QStringLiteral("GridExemplos"));
        m_grid->horizontalHeader()->hide();
        m_grid->verticalHeader()->hide();
        m_grid->setColumnWidth(0, 12);
        m_grid->setColumnWidth(1, 155);
        m_grid->verticalHeader()->setDefaultSectionSize(20);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setShowGrid(false);
        for (int r = 0; r < exampleRows().size(); ++r) {
            m_grid->setItem(r, 0, new QTableWidgetItem);
            m_grid->setItem(r, 1, new QTableWidgetItem(exampleRows()[r].caption));
        }
        if (v)
            v->addWidget(m_grid);
        connect(m_grid, &QTableWidget::currentCellChanged, this,
                [this](int row, int, int, int) { exampleRowChosen(row); });
    }
}

void BrowserMapsPanel::mapClicked(const MapButton& button)
{
    const QString fileName = button.caption + QStringLiteral(".so");
    QWidget* window = m_w.window;
    const bool examples = m_state.examplesMode && m_state.examplesMode();
    if (button.target == MapClickTarget::SingleMap) {
        QListWidgetItem* item = m_w.examList ? m_w.examList->currentItem() : nullptr;
        const bool selected = item && item->isSelected();
        if (!selected || (!examples && m_state.selectedExamCode() == 0)) {
            showMessage(QStringLiteral("Por favor, selecione um exame para que o mapa possa ser exibido."),
                        QStringLiteral("Informação"));
            return;
        }
        if (examples)
            m_display->showExample(fileName, item->text(), window);
        else
            m_display->showExam(fileName, m_state.selectedExamCode(), window);
        return;
    }
    if (!m_w.examList || m_w.examList->count() < 2) {
        showMessage(QStringLiteral("Não há número suficiente de exames para gerar o mapa desejado."),
                    QStringLiteral("Informação"));
        return;
    }
    if (examples) {
        QStringList captions;
        for (int i = 0; i < m_w.examList->count(); ++i)
            captions << m_w.examList->item(i)->text();
        m_display->compareExamples(fileName, captions, window);
    } else {
        m_display->compareExams(fileName, m_state.examList(), window);
    }
}

void BrowserMapsPanel::clearMiniMap()
{
    m_mini.forget();
    if (m_w.miniMap)
        m_w.miniMap->clear();
    if (m_screening)
        m_screening->clear();
}

void BrowserMapsPanel::forgetMiniMap()
{
    clearMiniMap();
}

void BrowserMapsPanel::detailFilled()
{
    if (m_w.automatico && m_w.automatico->isChecked())
        drawMiniMap();
    else
        clearMiniMap();
}

void BrowserMapsPanel::drawMiniMap()
{
    // "Automático" is a preference: a change is stored at once and kept for the run.
    if (m_w.automatico && (DeviceInfo.AutoMiniMap != 0) != m_w.automatico->isChecked()) {
        DeviceInfo.AutoMiniMap = m_w.automatico->isChecked() ? 1 : 0;
        if (Settings)
            Settings->WriteValue(QStringLiteral("Bool"), QStringLiteral("OPCOES"),
                                 QStringLiteral("AUTOMINIMAPA"), QString(), m_w.automatico->isChecked());
    }
    if (!m_state.detailVisible || !m_state.detailVisible())
        return;
    const int code = m_state.selectedExamCode ? m_state.selectedExamCode() : 0;
    if (code == 0) {
        showMessage(QStringLiteral("Selecione um exame."), QStringLiteral("Informação"), MsgButtons::Ok,
                    MsgIcon::Error);
        return;
    }
    const std::optional<ModuleExam> exam = m_display->moduleExam(code);
    if (!exam) {
        clearMiniMap();
        showMessage(QStringLiteral("Erro ao selecionar o exame."), QStringLiteral("Erro"), MsgButtons::Ok,
                    MsgIcon::Error);
        return;
    }
    MiniMapRequest r;
    r.examCode = code;
    r.prefix = exam->prefix;
    r.mapDir = pathText(Paths.MapModulesDir);
    r.ringCount = exam->ringCount;
    r.coneType = exam->coneType;
    r.window = m_w.window;
    r.imageControl = m_w.miniMap;
    // The map first, the screening line (two more grids) once the map is on screen.
    r.screening = false;
    MiniMapResult result;
    {
        WaitWindowScope wait;
        result = m_mini.draw(r);
    }
    switch (result.status) {
    case MiniMapResult::Unchanged:
        break;
    case MiniMapResult::Drawn: {
        if (m_w.miniMap) {
            m_w.miniMap->setPixmap(QPixmap::fromImage(result.image));
            m_w.miniMap->repaint();
        }
        if (!m_screening)
            break;
        // A file changed since the exam was saved: the mini map says so, naming the file, in
        // place of a screening it could not vouch for (the full map asks before it opens).
        if (const QString changed = m_display->changedFilesWarning(code, exam->prefix); !changed.isEmpty()) {
            m_screening->setText(
                QStringLiteral("<b style=\"color:#b00000\">Atenção</b><br>%1").arg(changed.toHtmlEscaped()));
            break;
        }
        const QString known = m_mini.knownScreening(r);
        if (!known.isEmpty()) {
            showScreening(known);
            break;
        }
        m_screening->clear();
        QTimer::singleShot(0, this, [this, code] {
            // Another exam chosen meanwhile has its own line coming.
            if (m_mini.drawnCode() == code)
                showScreening(m_mini.screening());
        });
        break;
    }
    default:
        // Never leave the previous exam's mini map under this exam.
        clearMiniMap();
        if (!result.message.isEmpty())
            showMessage(result.message, QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Error);
        break;
    }
}

void BrowserMapsPanel::showScreening(const QString& line)
{
    if (!m_screening)
        return;
    if (line.isEmpty()) {
        m_screening->clear();
        return;
    }
    m_screening->setText(QStringLiteral("<b>Triagem de ceratocone</b><br>%1<br><small><i>Auxílio à triagem, "
                                        "não é diagnóstico.</i></small>")
                             .arg(line.toHtmlEscaped()));
}

void BrowserMapsPanel::examplesShown()
{
    clearMiniMap();
    if (!m_grid)
        return;
    if (m_grid->currentRow() == 0)
        exampleRowChosen(0);
    else
        m_grid->setCurrentCell(0, 1);
}

void BrowserMapsPanel::exampleRowChosen(int row)
{
    if (!m_w.examList || row < 0 || row >= exampleRows().size())
        return;
    const ExampleRow& r = exampleRows()[row];
    m_w.examList->clear();
    for (const QString& caption : r.items)
        new QListWidgetItem(exampleIcon(r.imageIndex), caption, m_w.examList);
}

bool BrowserMapsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_w.miniMap && event->type() == QEvent::MouseButtonRelease)
        drawMiniMap();
    return QObject::eventFilter(watched, event);
}

} // namespace lumetra
