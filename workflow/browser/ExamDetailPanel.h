#pragma once
/// \file
/// The exam browser's detail panel (pnlInfoExame): the selected exam's eye, code, confidence,
/// date, time and doctor, the mini map's place, the orthokeratology values and the two text
/// pages with their describe and save buttons. The texts' rules live in its ExamMemoModel; the
/// panel shows the model and reports the user's requests, and the browser writes.

#include "browser/BrowserData.h"
#include "browser/ExamMemoModel.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace lumetra {

class ExamDetailPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ExamDetailPanel(QWidget* parent = nullptr);

    /// The exam's values on the given page (0 "&Diagnóstico", 1 "&Observações"); ownDoctor: the
    /// filter names the exam's doctor, who alone may describe (shown navy, red otherwise).
    void showExam(const ExamDetail& detail, bool ownDoctor, int page);

    ExamMemoModel& memos() { return m_memos; }
    /// The model onto the memos and their buttons.
    void refreshMemos();

    QLabel* miniMap() const { return m_miniMap; }
    QCheckBox* automatico() const { return m_automatico; }
    QWidget* miniMapBox() const { return m_miniMapBox; }

signals:
    /// "Gravar diagnóstico" (0) / "Gravar observações" (1) with the text to write.
    void saveRequested(int page, const QString& text);
    /// The doctor's name: the patients of that doctor.
    void doctorClicked();

private:
    void describe(int page);

    ExamMemoModel m_memos;
    QLabel* m_olho = nullptr;
    QLabel* m_exameId = nullptr;
    QLabel* m_indice = nullptr;
    QLabel* m_data = nullptr;
    QLabel* m_hora = nullptr;
    QPushButton* m_medico = nullptr;
    QLabel* m_miniMap = nullptr;
    QCheckBox* m_automatico = nullptr;
    QWidget* m_miniMapBox = nullptr;
    QWidget* m_orto = nullptr;
    QLabel* m_div = nullptr;
    QLabel* m_raio = nullptr;
    QLabel* m_sag = nullptr;
    QTabWidget* m_pages = nullptr;
    QPlainTextEdit* m_memo[2] = {nullptr, nullptr};
    QPushButton* m_describe[2] = {nullptr, nullptr};
    QPushButton* m_save[2] = {nullptr, nullptr};
};

} // namespace lumetra
