#pragma once
/// \file
/// The about window: the system's version, the capture and processing modules (and their
/// orthokeratology twins), the cone in use and the hardware. Frees itself when closed.

#include "AboutTexts.h"

#include <QDialog>
#include <functional>

class QLabel;

namespace lumetra {

class ModuleInfoSource;

class TfrmSobre : public QDialog
{
    Q_OBJECT
public:
    /// inputs is asked on every showing, so the texts follow the settings in force.
    TfrmSobre(std::function<AboutInputs()> inputs, ModuleInfoSource& modules, QWidget* parent = nullptr);
    ~TfrmSobre() override;

    /// The texts in the labels, as shown.
    AboutTexts shownTexts() const;

protected:
    void showEvent(QShowEvent* event) override;
    /// Escape and the title bar end the window as "Fechar" does: it frees itself.
    void done(int result) override;

private:
    void FormShow();
    void applyTexts(const AboutTexts& texts);

    std::function<AboutInputs()> m_inputs;
    ModuleInfoSource& m_modules;
    QLabel* m_lblVersao;
    QLabel* m_lblDescDigitalizacao;
    QLabel* m_lblVersaoDigitalizacao;
    QLabel* m_lblDescDigitalizacaoOrto;
    QLabel* m_lblVersaoDigitalizacaoOrto;
    QLabel* m_lblDescProcessamento;
    QLabel* m_lblVersaoProcessamento;
    QLabel* m_lblDescProcessamentoOrto;
    QLabel* m_lblVersaoProcessamentoOrto;
    QLabel* m_lblTipoCone;
    QLabel* m_lblNumeroAneis;
    QLabel* m_lblHardware;
};

/// The open about window, or nullptr; cleared when the window is freed.
extern TfrmSobre* frmSobre;

} // namespace lumetra
