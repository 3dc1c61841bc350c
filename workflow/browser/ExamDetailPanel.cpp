#include "browser/ExamDetailPanel.h"

#include "DisplayFormat.h"
#include "browser/BrowserWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumetra {

using browser::caption;

namespace {

QLabel* value(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

ExamDetailPanel::ExamDetailPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlInfoExame"));
    setFixedWidth(330);
    auto* v = new QVBoxLayout(this);
    m_olho = caption(QString(), this, true);
    m_olho->setObjectName(QStringLiteral("lblOlho"));
    v->addWidget(m_olho);

    auto* g = new QGridLayout;
    // The confidence index is named as in every other window.
    const struct
    {
        QString caption;
        const char* name;
        QLabel** label;
    } rows[] = {{QStringLiteral("Exame ID:"), "lblExameID", &m_exameId},
                {display::confidenceLabel() + QLatin1Char(':'), "lblIndice", &m_indice},
                {QStringLiteral("Data:"), "lblData", &m_data},
                {QStringLiteral("Hora:"), "lblHora", &m_hora}};
    int r = 0;
    for (const auto& row : rows) {
        g->addWidget(caption(row.caption, this), r, 0);
        *row.label = value(row.name, this);
        g->addWidget(*row.label, r++, 1);
    }
    g->addWidget(caption(QStringLiteral("Responsável pelo Exame:"), this), r++, 0, 1, 2);
    m_medico = new QPushButton(this);
    m_medico->setObjectName(QStringLiteral("lblNomeMedico"));
    m_medico->setFlat(true);
    m_medico->setCursor(Qt::PointingHandCursor);
    m_medico->setToolTip(QStringLiteral("Pacientes deste médico"));
    connect(m_medico, &QPushButton::clicked, this, &ExamDetailPanel::doctorClicked);
    g->addWidget(m_medico, r, 0, 1, 2);
    v->addLayout(g);

    auto* mini = new QGroupBox(QStringLiteral("Mini mapa"), this);
    m_miniMapBox = mini;
    auto* mv = new QVBoxLayout(mini);
    m_miniMap = value("imgMiniMapa", mini);
    m_miniMap->setFixedSize(150, 150);
    m_miniMap->setFrameShape(QFrame::Box);
    m_automatico = new QCheckBox(QStringLiteral("&Automático"), mini);
    m_automatico->setObjectName(QStringLiteral("cbAutomatico"));
    mv->addWidget(m_miniMap, 0, Qt::AlignHCenter);
    mv->addWidget(m_automatico);
    v->addWidget(mini);

    auto* orto = new QGroupBox(QStringLiteral("Ortoceratologia"), this);
    m_orto = orto;
    m_orto->setObjectName(QStringLiteral("gbOrto"));
    auto* og = new QGridLayout(orto);
    const struct
    {
        const char* caption;
        const char* name;
        QLabel** label;
    } ortoRows[] = {{"DIV:", "lblDiv", &m_div}, {"Raio:", "lblRaio", &m_raio}, {"SAG:", "lblSag", &m_sag}};
    int c = 0;
    for (const auto& row : ortoRows) {
        og->addWidget(caption(QString::fromUtf8(row.caption), orto), 0, c++);
        *row.label = value(row.name, orto);
        og->addWidget(*row.label, 0, c++);
    }
    v->addWidget(orto);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcDetalhe"));
    const struct
    {
        const char* page;
        const char* describe;
        const char* save;
        const char* memoName;
        const char* describeName;
        const char* saveName;
    } pages[2] = {
        {"&Diagnóstico", "Descrever diagnóstico", "Gravar diagnóstico", "memDiag", "spbEDD", "spbGRD"},
        {"&Observações", "Informar observações", "Gravar observações", "memObs", "SpeedButton5",
         "SpeedButton4"}};
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget(m_pages);
        auto* pv = new QVBoxLayout(page);
        m_memo[i] = new QPlainTextEdit(page);
        m_memo[i]->setObjectName(QString::fromLatin1(pages[i].memoName));
        m_memo[i]->setReadOnly(true);
        connect(m_memo[i], &QPlainTextEdit::textChanged, this, [this, i] {
            const QString typed = m_memo[i]->toPlainText();
            if (m_memos.edit(i, typed) != typed) {
                const QSignalBlocker block(m_memo[i]);
                m_memo[i]->setPlainText(m_memos.text(i));
                m_memo[i]->moveCursor(QTextCursor::End);
            }
        });
        pv->addWidget(m_memo[i]);
        auto* bh = new QHBoxLayout;
        m_describe[i] = new QPushButton(QString::fromUtf8(pages[i].describe), page);
        m_describe[i]->setObjectName(QString::fromLatin1(pages[i].describeName));
        m_describe[i]->setToolTip(m_describe[i]->text());
        m_save[i] = new QPushButton(QString::fromUtf8(pages[i].save), page);
        m_save[i]->setObjectName(QString::fromLatin1(pages[i].saveName));
        m_save[i]->setToolTip(m_save[i]->text());
        m_save[i]->setEnabled(false);
        connect(m_describe[i], &QPushButton::clicked, this, [this, i] { describe(i); });
        connect(m_save[i], &QPushButton::clicked, this,
                [this, i] { emit saveRequested(i, m_memos.text(i)); });
        bh->addWidget(m_describe[i]);
        bh->addWidget(m_save[i]);
        pv->addLayout(bh);
        m_pages->addTab(page, QString::fromUtf8(pages[i].page));
    }
    v->addWidget(m_pages, 1);
    hide();
}

void ExamDetailPanel::showExam(const ExamDetail& d, bool ownDoctor, int page)
{
    m_memos.load(d.diag, d.observacao, ownDoctor);
    m_pages->setCurrentIndex(page == 1 ? 1 : 0);
    m_medico->setStyleSheet(ownDoctor ? QStringLiteral("color: navy;") : QStringLiteral("color: red;"));
    m_olho->setText(d.item.eye == QLatin1String("OD") ? QStringLiteral("Olho Direito")
                                                      : QStringLiteral("Olho Esquerdo"));
    m_exameId->setText(QStringLiteral("%1").arg(d.item.code, 4, 10, QLatin1Char('0')));
    m_data->setText(display::date(d.item.date));
    m_hora->setText(display::time(d.item.time));
    m_medico->setText(d.doctorName);
    m_indice->setText(display::confidenceValue(d.indConf));
    m_orto->setVisible(d.orto);
    if (d.orto) {
        m_div->setText(display::number(d.div, 2));
        m_raio->setText(display::number(d.raio, 2));
        m_sag->setText(display::number(d.sag, 2));
    }
    refreshMemos();
}

void ExamDetailPanel::refreshMemos()
{
    for (int i = 0; i < 2; ++i) {
        const MemoControls c = m_memos.controls(i);
        if (m_memo[i]->toPlainText() != m_memos.text(i)) {
            const QSignalBlocker block(m_memo[i]);
            m_memo[i]->setPlainText(m_memos.text(i));
        }
        m_memo[i]->setReadOnly(c.readOnly);
        m_describe[i]->setEnabled(c.describeEnabled);
        m_save[i]->setEnabled(c.saveEnabled);
    }
}

void ExamDetailPanel::describe(int page)
{
    if (!m_memos.describe(page))
        return;
    refreshMemos();
    m_memo[page == 1 ? 1 : 0]->setFocus();
}

} // namespace lumetra
