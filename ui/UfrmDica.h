#pragma once
/// \file
/// The search tips window of the exam browser. Frees itself when closed.

#include <QDialog>

class QLineEdit;

namespace lumetra {

class TfrmDica : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDica(QWidget* parent = nullptr);
    ~TfrmDica() override;

    /// The three paragraphs, in order.
    static QStringList paragraphs();

protected:
    void showEvent(QShowEvent* event) override;
    /// Escape and the title bar end the window as "Fechar" does: it frees itself.
    void done(int result) override;

private:
    QLineEdit* m_focusSink;
};

/// The open tips window, or nullptr; cleared when the window is freed.
extern TfrmDica* frmDica;

} // namespace lumetra
