#pragma once
/// \file
/// The wait window shown during long operations: borderless, always on top, centred.
/// Created once by its user and kept hidden between operations; frees itself when closed.

#include <QWidget>

namespace lumetra {

class TfrmAguarde : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAguarde(QWidget* parent = nullptr);
    ~TfrmAguarde() override;

    /// Shows the window centred on the screen and paints it at once: the caller is about to
    /// block the event loop in a module call.
    void showNow();
};

/// The wait window, or nullptr; cleared when the window is freed.
extern TfrmAguarde* frmAguarde;

} // namespace lumetra
